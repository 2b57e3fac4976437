/*
 * Decodes a byte string into host settings and a series of plug-in calls, makes them on one or two
 * in-process hosts and reports a Violation when an answer breaks a rule. Run reads the header,
 * loads the hosts, then alternates Apply and CheckAll until the input, the step limit or a cost
 * budget ends the loop, and finally unloads and compares the live blocks with the starting count.
 * Calls that may allocate go through OnEach, which arms a failure chosen by an earlier step;
 * Process has its own path, with cost limits and output checks. Twin hosts get the same arguments
 * throughout, so any difference between them is an error.
 */
#include "call_sequence.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/work_budget.h"
#include "support/test_allocator.h"
#include "support/in_process_host.h"
#include "host/plugin.h"
#include "invariants.h"
#include "sequence_codec.h"
#include "sequence_signal.h"

namespace reliability {

using test_support::HostValues;
using test_support::InProcessHost;
using test_support::TestAllocator;

namespace {

constexpr int64_t kMaxBufferValues = 1 << 23;  // the most a host here hands over at once
// The longest host buffer, in seconds of audio, this host hands over while the plug-in would
// process it: the work budget bounds a Process by the audio it holds, so this bounds every
// input's time without looking at the settings.
constexpr double kMaxProcessSeconds = 0.1;
// What one sequence may cost in all: the operations of its Process calls, and the pairs of
// microphones whose storage its setting changes build (500 microphones are 124750 pairs, each
// with storage of its own). Beyond either a run ends early, so that every input stays quick.
constexpr double kMaxSequenceWork = 2e7;
constexpr int64_t kMaxSequencePairs = 250000;

// Indexed by the numeric value of Op, so the order here must follow the enum; the assertion below
// compares only the counts.
const char* const kOpNames[] = {"SetProperty",         "GetProperty",  "SampleRateChanged",
                                "BufferLengthChanged", "Reset",        "RegisterProperties",
                                "GetPinName",          "GetPinFormat", "Process",
                                "FailAllocation",      "OtherEntry",   "AdoptPinFormats"};
static_assert(sizeof kOpNames / sizeof kOpNames[0] == static_cast<size_t>(Op::Count));

// Operations one Process costs by the plug-in's own estimate; 0 when it returns at once.
double ProcessWork(const InProcessHost& host) {
  // Reads the plug-in's own state through the effect pointer, so the host must be loaded.
  const EffectState& e = static_cast<const PlugIn*>(host.effect())->state;
  if (e.settings.frameSizeWarning != 0 || e.storageIncomplete || e.workOverBudget) return 0.0;
  return BlockWork(e.settings) * e.settings.framesPerBuffer;
}

// Seconds of audio one host buffer holds, at the lowest rate the work budget assumes.
double BufferSeconds(const HostValues& values) {
  // Zero, negative and very low rates count as kLowestBudgetedRate, which keeps the division
  // valid. A buffer length of zero or less holds no audio and gives 0.
  const double rate =
      values.sampleRate > kLowestBudgetedRate ? values.sampleRate : kLowestBudgetedRate;
  return values.bufferLength > 0 ? values.bufferLength / rate : 0.0;
}

// Serves for one run: Run uses up the reader and relies on the initial values of the fields.
class SequenceRun {
 public:
  SequenceRun(const uint8_t* data, size_t size) : in_(data, size) {}

  SequenceSummary Run() {
    // Both counts are taken before any host exists, so the final comparison covers everything the
    // hosts took, and the summary includes failures provoked during loading.
    const int64_t blocksBefore = TestAllocator::liveBlocks();
    const int64_t failedBefore = TestAllocator::failedRequests();
    const uint8_t flags = in_.Byte();
    HostValues values;
    values.bufferLength = in_.Int();
    values.sampleRate = in_.Int();
    values.sampleScale = in_.Byte();
    const uint8_t loadFailure = in_.Byte();

    costly_ = (flags & kCostlyCalls) != 0;
    // The low four bits choose twins and bit 4 lifts the quick limits, independently: 0x01 is a
    // quick twin run, 0x10 a costly single one, 0x11 both.
    const int count = (flags & 0x0F) == kTwinObjects ? 2 : 1;
    for (int i = 0; i < count; ++i) hosts_.push_back(std::make_unique<InProcessHost>(values));
    // The failing load comes first and is undone again, so the normal load below also shows that
    // the same host can still load after a refusal.
    if (loadFailure != 0) LoadFailing(loadFailure);
    for (auto& host : hosts_) {
      if (!host->Load()) Violation("LoadEffect answered null without an allocation failure");
      host->AdoptPinFormats(4, 6);  // the counts QVKARBDefProps gives
    }
    SetViolationContext("after loading");
    CheckAll();
    for (step_ = 1; step_ <= kMaxOperations && !in_.empty(); ++step_) {
      // The remainder makes every byte a valid operation: with 12 operations, byte 20 selects
      // number 8, "Process".
      const Op op = static_cast<Op>(in_.Byte() % static_cast<uint8_t>(Op::Count));
      SetViolationContext("at step " + std::to_string(step_) + " (" +
                          kOpNames[static_cast<int>(op)] + ")");
      Note(kOpNames[static_cast<int>(op)]);
      Apply(op);
      CheckAll();
      ++summary_.operations;
      const int32_t pairs =
          static_cast<const PlugIn*>(hosts_[0]->effect())->state.settings.pairCount;
      // Only a change of the pair count is charged, with the full new count. Going from 500
      // microphones to 4 and back costs 124750 + 6 + 124750 = 249506 pairs, still within the
      // limit; a third visit to 500 ends the run.
      if (pairs != lastPairs_) pairsBuilt_ += pairs;
      lastPairs_ = pairs;
      // Tested after the step has been applied and checked, so the step that crosses a budget
      // still counts, and the unloading check below still runs.
      if (pairsBuilt_ > kMaxSequencePairs || work_ > kMaxSequenceWork) break;
    }
    SetViolationContext("after unloading");
    // The hosts must be destroyed before live blocks are counted, or their storage would look like
    // a leak.
    hosts_.clear();
    if (TestAllocator::liveBlocks() != blocksBefore)
      Violation(std::to_string(TestAllocator::liveBlocks() - blocksBefore) +
                " blocks left after unloading");
    summary_.allocationFailures = static_cast<int>(TestAllocator::failedRequests() - failedBefore);
    return summary_;
  }

 private:
  // The k-th allocation of LoadEffect fails: the object is refused and nothing stays behind.
  void LoadFailing(int64_t k) {
    // Taken before the load, because a refused or unloaded object must bring the count back to
    // exactly this value.
    const int64_t blocks = TestAllocator::liveBlocks();
    TestAllocator::FailRequestFromNow(k);
    InProcessHost& host = *hosts_[0];
    const int64_t failedBefore = TestAllocator::failedRequests();
    const bool loaded = host.Load();
    // If loading makes fewer than k requests, nothing fails and a loaded object is the right
    // answer; hence the test for a real failure before judging `loaded`.
    const bool failed = TestAllocator::failedRequests() != failedBefore;
    TestAllocator::FailNothing();
    if (failed && loaded)
      Violation("LoadEffect answered an object although allocation " + std::to_string(k) +
                " failed");
    host.Unload();
    if (TestAllocator::liveBlocks() != blocks)
      Violation("LoadEffect with allocation " + std::to_string(k) + " failing left blocks behind");
  }

  // Runs `call` on every object, with the pending allocation failure armed around each.
  template <typename Call>
  void OnEach(Call call) {
    for (auto& host : hosts_) {
      // Armed afresh for each host, so that twins fail at the same request and stay comparable.
      // FailNothing follows at once, because a call with fewer requests than the chosen number
      // would leave the failure waiting for a later, unrelated one.
      if (pendingFailure_ != 0) TestAllocator::FailRequestFromNow(pendingFailure_);
      call(*host);
      TestAllocator::FailNothing();
    }
    // Cleared after all hosts have had it, so one FailAllocation step affects a single later
    // operation.
    pendingFailure_ = 0;
  }

  // Compares the number of requests, not of live blocks, so memory taken and given back within the
  // call is noticed too.
  template <typename Call>
  void WithoutAllocation(const char* what, Call call) {
    const int64_t before = TestAllocator::requests();
    call();
    if (TestAllocator::requests() != before)
      Violation(std::string(what) + " allocated " +
                std::to_string(TestAllocator::requests() - before) + " blocks");
  }

  void Apply(Op op) {
    switch (op) {
      case Op::SetProperty: {
        const int32_t id = in_.PropertyId();
        SetProperty(id);
        break;
      }
      case Op::GetProperty: {
        const int32_t id = in_.PropertyId();
        OnEach([&](InProcessHost& h) {
          std::vector<uint8_t> result(1024);
          h.table().getProperty(h.effect(), id, result.data());
        });
        break;
      }
      case Op::SampleRateChanged: {
        const int32_t rate = in_.Int(), selector = in_.Selector();
        Note("rate " + std::to_string(rate) + " selector " + std::to_string(selector));
        // The skip comes after both arguments have been read, so the bytes that follow decode the
        // same way whether or not the call is made. A pending allocation failure then waits for
        // the next operation that reaches OnEach.
        if (!costly_ && QuickHostSkipsRate(rate)) break;
        OnEach([&](InProcessHost& h) { h.ChangeSampleRate(rate, selector); });
        break;
      }
      case Op::BufferLengthChanged: {
        const int32_t length = in_.Int(), selector = in_.Selector();
        Note("length " + std::to_string(length) + " selector " + std::to_string(selector));
        OnEach([&](InProcessHost& h) { h.ChangeBufferLength(length, selector); });
        break;
      }
      case Op::Reset:
        OnEach([&](InProcessHost& h) {
          WithoutAllocation("Reset", [&] { h.table().reset(h.effect()); });
        });
        break;
      case Op::RegisterProperties:
        OnEach([&](InProcessHost& h) {
          h.table().registerProperties(h.effect());
          if (h.badDescriptors() != 0)
            Violation("a property descriptor's text is not zero-terminated");
        });
        break;
      case Op::GetPinName: {
        const int32_t index = in_.Int(), direction = in_.Int();
        OnEach([&](InProcessHost& h) {
          // The filler shows whether anything was written: a first character still '#' is accepted
          // as an untouched buffer, otherwise a zero must appear within the 64 bytes.
          std::vector<char> text(64, '#');
          if (h.table().getPinName(h.effect(), index, direction, text.data()) != 1)
            Violation("GetPinName answered false");
          if (text[0] != '#' && std::memchr(text.data(), 0, text.size()) == nullptr)
            Violation("pin name not zero-terminated");
        });
        break;
      }
      case Op::GetPinFormat: {
        const int32_t index = in_.Int(), direction = in_.Int();
        OnEach([&](InProcessHost& h) {
          auto record = std::make_unique<QVPinFormat>();
          const int32_t answer = h.table().getPinFormat(h.effect(), index, direction, record.get());
          if (answer != 0 && answer != 1 && answer != -1)
            Violation("GetPinFormat answered " + std::to_string(answer));
        });
        break;
      }
      case Op::Process: Process(ReadSignal(in_)); break;
      case Op::FailAllocation:
        // Gives 1 to 64, since 0 means that no failure is pending: byte 0 fails the first request,
        // byte 63 the 64th.
        pendingFailure_ = in_.Byte() % 64 + 1;
        Note("allocation " + std::to_string(pendingFailure_) + " of the next operation");
        return;
      case Op::OtherEntry: OtherEntry(in_.Byte()); break;
      case Op::AdoptPinFormats:
        // Inputs answer for any index, so the host asks for as many as it has; outputs end with -1.
        OnEach([&](InProcessHost& h) { h.AdoptPinFormats(h.inputCount(), h.outputCount() + 1); });
        break;
      case Op::Count: break;
    }
  }

  // The value goes in a heap block of exactly its property's size.
  void SetProperty(int32_t id) {
    std::vector<uint8_t> value;
    auto put = [&](const auto& v) {
      value.resize(sizeof v);
      std::memcpy(value.data(), &v, sizeof v);
    };
    switch (ValueTypeOf(id)) {
      case ValueType::Int: put(in_.Int()); break;
      case ValueType::Double: put(in_.Double()); break;
      case ValueType::Byte: put(in_.Byte()); break;
      case ValueType::Text: value.assign(1024, 0); break;
      case ValueType::Unregistered: value.assign(1, in_.Byte()); break;
    }
    double number = 0.0;
    // The size tells which type was stored: 4 bytes an int, 8 a double, 1 a byte. Text stays at
    // 0.0. The number serves the trace and the quick limits only; the plug-in receives the bytes
    // themselves.
    if (value.size() == 4) number = *reinterpret_cast<const int32_t*>(value.data());
    if (value.size() == 8) number = *reinterpret_cast<const double*>(value.data());
    if (value.size() == 1) number = value[0];
    Note("id " + std::to_string(id) + " value " + std::to_string(number));
    // For example, 20 for property 0 is above the quick limit of 16 and is left out, while a
    // costly sequence passes it on.
    if (!costly_ && QuickHostSkips(id, number)) return;
    OnEach([&](InProcessHost& h) {
      // Each host gets its own copy, so a write into the value by one object cannot change what
      // its twin receives.
      std::vector<uint8_t> copy = value;
      h.table().setProperty(h.effect(), id, copy.data(), static_cast<int32_t>(step_));
    });
  }

  void OtherEntry(uint8_t which) {
    // Read before the switch and outside OnEach, so the arguments are consumed once, whichever
    // entry is chosen, and twins see the same ones.
    const int32_t a = in_.Int(), b = in_.Int();
    OnEach([&](InProcessHost& h) {
      const QVEffectTable& t = h.table();
      QVEffect* e = h.effect();
      switch (which % 8) {
        case 0: {
          // Exactly 11 letters and the terminating zero; the comparison covers all 12 bytes, so a
          // missing terminator is noticed as well.
          std::vector<char> name(12, '#');
          t.getName(e, name.data());
          if (std::memcmp(name.data(), "Bearingscan\0", 12) != 0)
            Violation("GetName wrote another name");
          break;
        }
        case 1: t.changeInputPinCount(e, a, b); break;
        case 2: t.changeOutputPinCount(e, a, b); break;
        case 3:
          t.hookA(e);
          t.hookF(e);
          t.hookG(e);
          break;
        case 4:
          t.hookB(e);
          t.hookC(e, a);
          t.hookE(e, a, b);
          break;
        case 5:
          t.hookD(e, a, b, a, b, a, b, a);
          t.hookH(e, a, b, a);
          break;
        case 6:
          t.hookI(e, a, b, a);
          t.hookJ(e, a, b, a, b, a, b, a, b, a, b, a);
          t.hookK(e, a, b, a, b);
          break;
        default:
          t.sendCode129(e);
          t.sendCode130(e);
          break;
      }
    });
  }

  void Process(const Signal& signal) {
    pendingFailure_ = 0;  // Process allocates nothing, so there is nothing to fail
    // The first host stands for both, as twins have the same settings. The signal has already been
    // read by the caller, so a skipped Process still consumes its bytes.
    const double work = ProcessWork(*hosts_[0]);
    if (hosts_[0]->TotalBufferValues() > kMaxBufferValues ||
        (work > 0.0 && BufferSeconds(hosts_[0]->values()) > kMaxProcessSeconds) ||
        (!costly_ && work > kQuickProcessWork)) {
      ++summary_.processSkipped;
      return;
    }
    // Buffer values are charged too, so calls that return at once are not free: at 8388608 values
    // each, the third such call passes kMaxSequenceWork.
    work_ += work + static_cast<double>(hosts_[0]->TotalBufferValues());
    ++summary_.processCalls;
    Note("signal kind " + std::to_string(static_cast<int>(signal.kind)) + " amplitude " +
         std::to_string(signal.amplitude) + " special " + std::to_string(signal.special) +
         " drop " + std::to_string(signal.dropMask));
    std::vector<const std::vector<double>*> firstOutputs;
    for (size_t n = 0; n < hosts_.size(); ++n) {
      InProcessHost& h = *hosts_[n];
      // Buffers are set up first, then filled, then possibly dropped. The same marker value goes
      // to CheckOutputs, which needs it to match what the buffers held before the call.
      h.PrepareBuffers(kUntouched);
      Fill(h, signal);
      // Bit 7 switches dropping on and is also the bit of output 7: 0x85 drops outputs 0, 2 and 7,
      // while 0x05 drops none.
      for (int32_t i = 0; i < 8 && i < h.outputCount(); ++i)
        if ((signal.dropMask & 0x80) != 0 && (signal.dropMask >> i & 1) != 0) h.DropOutputBuffer(i);
      WithoutAllocation("Process", [&] { h.Process(); });
      CheckOutputs(h, CheckProperties(h), kUntouched);
      if (n > 0) CompareOutputs(*hosts_[0], h);
    }
    // Advances after the loop, so twins get the same stretch of signal and the next Process
    // continues where this one ended. A skipped call leaves the time as it was.
    time_ += hosts_[0]->values().bufferLength > 0 ? hosts_[0]->values().bufferLength : 0;
  }

  void Fill(InProcessHost& h, const Signal& signal) {
    const int64_t length = h.values().bufferLength > 0 ? h.values().bufferLength : 0;
    for (int32_t i = 0; i < h.inputCount(); ++i) {
      std::vector<double>& buffer = h.inputBuffer(i);
      const bool oneChannel = h.input(i).dataType == QVPinOneChannel;
      for (size_t j = 0; j < buffer.size(); ++j) {
        // A pin with one channel belongs to microphone i. Otherwise the channels lie end to end:
        // with length 512, value 1300 is microphone 2 at time 276. A length of 0 takes the first
        // branch, which avoids dividing by it.
        const int64_t mic = oneChannel || length == 0 ? i : static_cast<int64_t>(j) / length;
        const int64_t t =
            oneChannel || length == 0 ? static_cast<int64_t>(j) : static_cast<int64_t>(j) % length;
        buffer[j] = Sample(signal, mic, time_ + t);
      }
    }
  }

  static void CompareOutputs(InProcessHost& a, InProcessHost& b) {
    for (int32_t i = 0; i < a.outputCount(); ++i) {
      const std::vector<double>& x = a.outputBuffer(i);
      const std::vector<double>& y = b.outputBuffer(i);
      // Comparing bytes treats equal NaN patterns as equal and tells 0.0 from -0.0, which == would
      // not. Empty buffers are left out because their data pointer may be null.
      if (x.size() != y.size() ||
          (!x.empty() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) != 0))
        Violation("twin objects wrote different values to output pin " + std::to_string(i));
    }
  }

  // With BS_TRACE_SEQUENCE set in the environment, every step is printed with its arguments.
  void Note(const std::string& arguments) const {
    // The environment is read once per process, at the first call.
    static const bool trace = std::getenv("BS_TRACE_SEQUENCE") != nullptr;
    if (trace) std::fprintf(stderr, "step %d %s\n", step_, arguments.c_str());
  }

  void CheckAll() {
    // No request beyond the storage budget: a configuration too large is refused before asking.
    constexpr size_t kStorageBudget = size_t{512} << 20;
    if (TestAllocator::largestRequest() > kStorageBudget)
      Violation("a request of " + std::to_string(TestAllocator::largestRequest()) + " bytes");
    std::vector<PropertySnapshot> snapshots;
    for (auto& host : hosts_) {
      snapshots.push_back(CheckProperties(*host));
      CheckPins(*host, snapshots.back());
    }
    // Each further host is compared with the first; with a single host the loop does nothing.
    for (size_t n = 1; n < snapshots.size(); ++n)
      if (!(snapshots[n] == snapshots[0])) Violation("twin objects report different properties");
  }

  SequenceReader in_;
  std::vector<std::unique_ptr<InProcessHost>> hosts_;
  // Number of the request to fail in the next operation that goes through OnEach; 0 for none.
  int64_t pendingFailure_ = 0;
  // Samples processed so far, used as the start time of the next signal.
  int64_t time_ = 0;
  int step_ = 0;
  SequenceSummary summary_;
  double work_ = 0.0;
  bool costly_ = false;
  int64_t pairsBuilt_ = 0;
  // Starts at the pair count of 4 microphones, 4 * 3 / 2 = 6, so a run that stays there is charged
  // nothing.
  int32_t lastPairs_ = 6;
};

}  // namespace

// A new SequenceRun for each call keeps budgets, time and pending failures from passing from one
// input to the next.
SequenceSummary RunCallSequence(const uint8_t* data, size_t size) {
  return SequenceRun(data, size).Run();
}

}  // namespace reliability
