/*
 * Decodes a byte string into host calls and makes them on an object of a loaded plug-in library,
 * checking after each step what the object reports. Run reads the host's answers from the first
 * bytes, creates the object, then repeats Apply and Check until the input ends or a budget is
 * spent, and finally unloads. Process fills the inputs with a generated signal, marks the outputs
 * and has CheckOutputs compare the two. Everything is judged through the object's entry points and
 * buffers; a warning in the direction text is the sign that the plug-in refuses to run. Operands
 * are read even for calls that are then skipped, so the meaning of later bytes doesn't depend on
 * the skip.
 */
#include "loaded_call_sequence.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "call_sequence.h"
#include "invariants.h"
#include "sequence_codec.h"
#include "sequence_signal.h"

namespace reliability {

namespace {

// The longest host buffer, in seconds of audio at no less than 8 kHz, and the most values,
// this host hands over: the plug-in's work budget bounds a Process by the audio it holds.
constexpr double kMaxProcessSeconds = 0.1;
// Counts inputs and outputs together: 4194304 doubles, which is 32 MiB.
constexpr int64_t kMaxBufferValues = 1 << 22;
constexpr int32_t kLowestRate = 8000;
constexpr int kMaxOperations = 48;
// What one sequence may cost in all, so that every input stays quick: the seconds of audio of
// its Process calls, and the microphone pairs whose storage its changes build (500 microphones
// are 124750 pairs, each with storage of its own).
constexpr double kMaxSequenceSeconds = 0.3;
constexpr int64_t kMaxSequencePairs = 250000;
constexpr char kWarning[] = "WARNING: ";

// qvhost gives every pin the plug-in announces a buffer of its own, so this host keeps its
// buffer length within what it can afford for 500 microphones; the in-process runner covers
// longer ones.
constexpr int32_t kLongestHostBuffer = 16384;
// Folds a longer length into 0..16384 by remainder: 16385 becomes 0 and 48000 becomes 15230.
// Shorter lengths, negative ones included, pass unchanged.
int32_t AffordableLength(int32_t length) {
  return length > kLongestHostBuffer ? length % (kLongestHostBuffer + 1) : length;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// A NaN fails every comparison here and an infinity fails one of the limits, so neither passes as
// a direction.
bool IsDirection(double v) { return v == 999.0 || (v >= -90.0 && v <= 90.0); }

// What Read collects in one go. Apart from the layout byte, the numbers start at 0, which Check
// rejects, so a getter that writes nothing doesn't go unnoticed.
struct Seen {
  int32_t numMics = 0, numSources = 0, currentSource = 0, blockLength = 0;
  uint8_t serial = 0;
  std::string text;
};

// Serves one sequence only: the reader, the stream time and the spent budgets all move forward and
// are never set back.
class LoadedRun {
 public:
  LoadedRun(const qvhost::Library& library, const uint8_t* data, size_t size)
      : library_(library), in_(data, size) {}

  // The opening fields are read in a fixed order: flags, buffer length, sample rate, sample scale,
  // load-failure index. Changing that order would give every stored input another meaning.
  LoadedSummary Run() {
    costly_ = (in_.Byte() & kCostlyCalls) != 0;  // its twin flag is the in-process runner's
    qvhost::HostAnswers answers;
    answers.bufferLength = AffordableLength(in_.Int());
    answers.sampleRate = in_.Int();
    answers.sampleScale = in_.Byte() == 2 ? 2 : 0;
    // The byte is still consumed, so the operations start at the same place in the input.
    in_.Byte();  // the load-failure index: the loaded library's allocator is its own
    p_ = library_.Create(answers);
    if (p_ == nullptr) Violation("LoadEffect answered null");
    p_->AdoptPinFormats(4, 6);  // the counts QVKARBDefProps gives
    SetViolationContext("after loading");
    Check();
    for (int step = 1; step <= kMaxOperations && !in_.empty(); ++step) {
      // The remainder turns any byte into an operation and can never yield Op::Count itself.
      const Op op = static_cast<Op>(in_.Byte() % static_cast<uint8_t>(Op::Count));
      SetViolationContext("at step " + std::to_string(step) + " (operation " +
                          std::to_string(static_cast<int>(op)) + ") through the loaded library");
      Apply(op);
      Check();
      ++summary_.operations;
      int32_t mics = 0;
      p_->GetInt(0, &mics);
      // Pairs are charged only when the microphone count has changed. Going to 500 adds 500 * 499
      // / 2 = 124750, so two such changes (249500) stay within the limit and a third passes it.
      if (mics != lastMics_) pairsBuilt_ += int64_t{mics} * (mics - 1) / 2;
      lastMics_ = mics;
      // The budgets are tested after the operation, so the last one may overshoot its limit before
      // the sequence ends.
      if (pairsBuilt_ > kMaxSequencePairs || seconds_ > kMaxSequenceSeconds) break;
    }
    SetViolationContext("unloading the loaded library's object");
    if (p_->UnLoad() == 0) Violation("UnLoadEffect answered 0");
    return summary_;
  }

 private:
  void Apply(Op op) {
    switch (op) {
      case Op::SetProperty: SetProperty(in_.PropertyId()); break;
      case Op::GetProperty: {
        std::vector<uint8_t> result(1024);
        p_->GetProperty(in_.PropertyId(), result.data());
        break;
      }
      case Op::SampleRateChanged: {
        const int32_t rate = in_.Int(), selector = in_.Selector();
        // Both operands have been read by now, so leaving the call out doesn't shift the bytes of
        // the next operation.
        if (!costly_ && QuickHostSkipsRate(rate)) break;
        // With selector 1 the host's own answer changes before the plug-in is told, so a query
        // made during the call gets the new rate.
        if (selector == 1) p_->answers().sampleRate = rate;
        p_->SampleRateChanged(rate, selector);
        break;
      }
      case Op::BufferLengthChanged: {
        // The folded length is used both for the host's answer and for the call, so the two agree.
        const int32_t length = AffordableLength(in_.Int()), selector = in_.Selector();
        if (selector == 1) p_->answers().bufferLength = length;
        p_->BufferLengthChanged(length, selector);
        break;
      }
      case Op::Reset: p_->Reset(); break;
      case Op::RegisterProperties: p_->RegisterProperties(); break;
      case Op::GetPinName: {
        const int32_t index = in_.Int(), direction = in_.Int();
        int32_t result = 0;
        p_->PinName(index, direction, &result);
        if (result != 1) Violation("GetPinName answered " + std::to_string(result));
        break;
      }
      case Op::GetPinFormat: {
        const int32_t index = in_.Int(), direction = in_.Int();
        qvhost::PinFormat record{};
        const int32_t answer = p_->GetPinFormat(index, direction, &record);
        // Index and direction come unfiltered from the input, so a refusal with -1 is as
        // acceptable as 0 or 1; any other answer is a violation.
        if (answer != 0 && answer != 1 && answer != -1)
          Violation("GetPinFormat answered " + std::to_string(answer));
        break;
      }
      case Op::Process: Process(ReadSignal(in_)); break;
      // Allocation failures can't be injected into the loaded library, so only the operand is
      // consumed.
      case Op::FailAllocation: in_.Byte(); break;
      case Op::OtherEntry: OtherEntry(in_.Byte()); break;
      case Op::AdoptPinFormats: Adopt(); break;
      case Op::Count: break;
    }
  }

  // The identifier's value type decides how many bytes are taken from the input and which setter
  // is called. The value is read before the skip test, so skipped and applied settings consume the
  // same input.
  void SetProperty(int32_t id) {
    switch (ValueTypeOf(id)) {
      case ValueType::Int: {
        const int32_t v = in_.Int();
        if (costly_ || !QuickHostSkips(id, v)) p_->SetInt(id, v);
        break;
      }
      case ValueType::Double: {
        const double v = in_.Double();
        if (costly_ || !QuickHostSkips(id, v)) p_->SetDouble(id, v);
        break;
      }
      case ValueType::Byte: p_->SetByte(id, in_.Byte()); break;
      case ValueType::Text: {
        std::vector<char> text(1024, 0);
        p_->SetProperty(id, text.data());
        break;
      }
      // An unregistered identifier is handed the address of a single byte, so the plug-in may read
      // no more than that from it.
      case ValueType::Unregistered: {
        const uint8_t byte = in_.Byte();
        p_->SetProperty(id, &byte);
        break;
      }
    }
  }

  // Both integers are read whichever entry is chosen, so each case consumes the same operands. The
  // remainder picks the entry: 7 % 6 is 1, a change of the input pin count.
  void OtherEntry(uint8_t which) {
    const int32_t a = in_.Int(), b = in_.Int();
    switch (which % 6) {
      case 0: {
        char name[12];
        p_->GetName(name);
        // Twelve bytes are the eleven letters and the terminator, so a missing terminator fails
        // too.
        if (std::memcmp(name, "Bearingscan\0", 12) != 0) Violation("GetName wrote another name");
        break;
      }
      case 1: p_->ChangeInputPinCount(a, b); break;
      case 2: p_->ChangeOutputPinCount(a, b); break;
      case 3:
        p_->HookA();
        p_->HookF();
        p_->HookG();
        break;
      case 4:
        p_->HookB();
        p_->HookC(a);
        p_->HookE(a, b);
        break;
      default:
        p_->SendCode129();
        p_->SendCode130();
        break;
    }
  }

  // The host asks again for the format of every pin it was told of.
  void Adopt() {
    const qvhost::PinList& pins = p_->pins();
    if (pins.inputCount > 0 || pins.outputCount > 0) {
      p_->AdoptPinFormats(pins.inputCount, pins.outputCount);
    } else {
      // With no pins announced in the list, the counts used after loading serve again.
      p_->AdoptPinFormats(4, 6);
    }
  }

  int64_t BufferValues() const {
    int64_t total = 0;
    for (int32_t i = 0; i < p_->inputBufferCount(); ++i)
      total += static_cast<int64_t>(p_->input(i).size());
    for (int32_t i = 0; i < p_->outputBufferCount(); ++i)
      total += static_cast<int64_t>(p_->output(i).size());
    return total;
  }

  // Adopts the current pins, applies the limits, fills the inputs, marks the outputs, calls the
  // plug-in and checks. Adopting has to come first, because the limits and the filling work on the
  // buffers it leaves behind.
  void Process(const Signal& signal) {
    Adopt();
    const qvhost::HostAnswers& a = p_->answers();
    // Rates below 8000, zero and negative ones included, count as 8000, which also keeps the
    // divisions sound. At that rate 800 values are exactly 0.1 s and run, while 801 are skipped.
    const double rate = a.sampleRate > kLowestRate ? a.sampleRate : kLowestRate;
    if (a.bufferLength / rate > kMaxProcessSeconds || BufferValues() > kMaxBufferValues) {
      ++summary_.processSkipped;
      return;
    }
    const Seen seen = Read();
    const int64_t length = a.bufferLength > 0 ? a.bufferLength : 0;
    for (int32_t i = 0; i < p_->inputBufferCount(); ++i) {
      std::vector<double>& buffer = p_->input(i);
      for (size_t j = 0; j < buffer.size(); ++j) {
        // A serial buffer holds one microphone's whole stretch after another: with length 1024,
        // value 2500 belongs to microphone 2 at time 452. A length of 0 takes the other branch,
        // since it can't be divided by.
        const bool oneChannel = seen.serial == 0 || length == 0;
        const int64_t mic = oneChannel ? i : static_cast<int64_t>(j) / length;
        const int64_t t = oneChannel ? static_cast<int64_t>(j) : static_cast<int64_t>(j) % length;
        buffer[j] = Sample(signal, mic, time_ + t);
      }
    }
    // The marker has to be in place before the call, because CheckOutputs recognises a written pin
    // by values that differ from it.
    for (int32_t i = 0; i < p_->outputBufferCount(); ++i)
      for (double& v : p_->output(i)) v = kUntouched;
    p_->Process();
    ++summary_.processCalls;
    // Moves the signal on, so the next Process continues it where this buffer ended.
    time_ += length;
    seconds_ += length / rate;
    // The properties are read afresh, because the direction text after the call decides whether
    // the pins should have been written.
    CheckOutputs(Read());
  }

  Seen Read() {
    Seen s;
    p_->GetInt(0, &s.numMics);
    p_->GetInt(8, &s.numSources);
    p_->GetInt(13, &s.currentSource);
    p_->GetInt(9, &s.blockLength);
    p_->GetByte(2, &s.serial);
    int32_t result = 0;
    s.text = p_->GetText(10, &result);
    if (result != 1) Violation("GetProperty(10) answered " + std::to_string(result));
    return s;
  }

  // Every property within its limits and the direction text well formed.
  void Check() {
    const Seen s = Read();
    // These start outside their permitted ranges, so a getter that leaves its variable alone is
    // reported.
    double spacing = -1.0, smoothing = -1.0;
    int32_t interval = 0;
    p_->GetDouble(3, &spacing);
    p_->GetDouble(6, &smoothing);
    p_->GetInt(11, &interval);
    if (s.numMics < 2 || s.numMics > 500) Violation("Num Mic " + std::to_string(s.numMics));
    if (!(spacing >= 0.0 && spacing <= 100.0)) Violation("Mic Distance outside 0..100");
    if (!(smoothing >= 0.0 && smoothing <= 1.0)) Violation("Smoothing outside 0..1");
    if (interval < 1 || interval > 200) Violation("update interval " + std::to_string(interval));
    if (s.numSources < 1 || s.numSources > 4)
      Violation("Num. Sources " + std::to_string(s.numSources));
    if (s.currentSource < 1 || s.currentSource > s.numSources)
      Violation("Current Source " + std::to_string(s.currentSource));
    if (s.blockLength < 1 || (s.blockLength & (s.blockLength - 1)) != 0)
      Violation("Signal Length " + std::to_string(s.blockLength));
    if (s.serial > 1) Violation("I/O structure byte " + std::to_string(s.serial));
    // A warning replaces the list of directions, so there are no fields to parse or count.
    if (s.text.rfind(kWarning, 0) == 0) return;
    int32_t count = 0;
    size_t start = 0;
    while (true) {
      const size_t bar = s.text.find(" | ", start);
      const std::string field =
          s.text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      char* end = nullptr;
      const double v = std::strtod(field.c_str(), &end);
      if (field.empty() || end != field.c_str() + field.size() || !IsDirection(v))
        Violation("direction text \"" + s.text + "\"");
      ++count;
      if (bar == std::string::npos) break;
      start = bar + 3;
    }
    if (count != s.numSources) Violation("direction text \"" + s.text + "\" for a wrong count");
  }

  // Each pin wholly untouched or wholly written; copies repeat their inputs, directions are
  // angles or 999 as the source count says, and the chosen source repeats the last frame.
  void CheckOutputs(const Seen& s) {
    // Any text that begins with the warning prefix counts as a refusal, and then no output pin may
    // differ from the marker.
    const bool refused = s.text.rfind(kWarning, 0) == 0;
    const int32_t copies = s.serial != 0 ? 1 : s.numMics;
    auto written = [](const std::vector<double>& buffer) {
      for (double v : buffer)
        if (!SameBits(v, kUntouched)) return true;
      return false;
    };
    if (refused) {
      for (int32_t i = 0; i < p_->outputBufferCount(); ++i)
        if (written(p_->output(i))) Violation("a pin written while the plug-in refuses to run");
      return;
    }
    if (p_->outputBufferCount() < copies + 2 || p_->inputBufferCount() < (s.serial ? 1 : copies))
      return;  // the host holds fewer pins than the settings announce: nothing to compare
    for (int32_t i = 0; i < copies; ++i) {
      const std::vector<double>& out = p_->output(i);
      const std::vector<double>& in = p_->input(i);
      // An untouched copy pin is fine if it has no values or the host's buffer length isn't
      // positive.
      if (!written(out)) {
        if (!out.empty() && p_->answers().bufferLength > 0)
          Violation("copy pin " + std::to_string(i) + " not written");
        continue;
      }
      if (out.size() > in.size() ||
          std::memcmp(out.data(), in.data(), out.size() * sizeof(double)) != 0)
        Violation("copy pin " + std::to_string(i) + " differs from its input");
    }
    const std::vector<double>& doa = p_->output(copies);
    // An untouched DOA pin means there is no frame to compare with, so "Source Direction" isn't
    // examined either.
    if (!written(doa)) return;
    for (size_t k = 0; k < doa.size(); ++k) {
      const int32_t slot = static_cast<int32_t>(k % 4);
      if (slot < s.numSources ? !IsDirection(doa[k]) : doa[k] != 999.0)
        Violation("DOA pin value " + std::to_string(k) + " is " + std::to_string(doa[k]));
    }
    const std::vector<double>& chosen = p_->output(copies + 1);
    // At least four values are required before subtracting 4, because the unsigned size would wrap
    // around otherwise. With 12 values and current source 3 the index is 12 - 4 + 2 = 10.
    if (!chosen.empty() && doa.size() >= 4 &&
        !SameBits(chosen[0], doa[doa.size() - 4 + static_cast<size_t>(s.currentSource - 1)]))
      Violation("Source Direction differs from the last frame");
  }

  // Held by reference, so the library has to outlive the run.
  const qvhost::Library& library_;
  SequenceReader in_;
  std::unique_ptr<qvhost::Instance> p_;
  LoadedSummary summary_;
  // Position in the signal, in samples per channel, summed over the Process calls made.
  int64_t time_ = 0;
  double seconds_ = 0.0;
  int64_t pairsBuilt_ = 0;
  // Starts at 4, so an object that still has 4 microphones after the first step is charged nothing
  // for them.
  int32_t lastMics_ = 4;
  bool costly_ = false;
};

}  // namespace

// Each call builds a new run, so stream time and budgets start from zero for every sequence.
LoadedSummary RunLoadedCallSequence(const qvhost::Library& library, const uint8_t* data,
                                    size_t size) {
  return LoadedRun(library, data, size).Run();
}

}  // namespace reliability
