/*
 * Reads a plug-in object's properties, pins and buffers back through the host and aborts at the
 * first value that contradicts the settings. CheckProperties takes a PropertySnapshot, and
 * CheckPins and CheckOutputs judge the pins by that snapshot instead of reading the settings
 * again. The snapshot has to come first, because CheckPins divides by the block length that
 * CheckProperties has shown to be a power of two. Two flags read directly from the object's state
 * tell the checks when the plug-in may refuse to run. The one piece of shared state is the context
 * text, which Violation prints in front of its message.
 */
#include "invariants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/plugin.h"

namespace reliability {

using test_support::InProcessHost;
using test_support::KnownPin;

namespace {

constexpr char kWarningText[] = "WARNING: FrameSize must be pot2!!!!";
// Size of the buffers for the direction text and for the replies to unknown identifiers.
constexpr int32_t kTextBytes = 1024;

// A fixed field rather than a string: setting it allocates nothing, so a run's allocations
// balance and the fuzzer has no reason to suspect a leak.
char violationContext[160] = "";

// Comparing bytes makes a NaN equal to itself and tells 0.0 from -0.0, both unlike ==.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A slot below numSources holds an angle, or 999 until a block has given it one (a slot that
// joins when "Num. Sources" is raised keeps the 999 of an empty slot).
bool IsAngle(double v) { return std::isfinite(v) && v >= -90.0 && v <= 90.0; }
// 999 has to match exactly; a NaN or an infinity fails both tests.
bool IsDirection(double v) { return v == 999.0 || IsAngle(v); }

// Seventeen significant digits identify a double uniquely, so a value just past a limit doesn't
// print as the limit itself.
std::string Describe(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// GetProperty into a heap block of exactly the property's size, so that a longer write meets
// the address checker.
template <typename T>
T Get(InProcessHost& host, int32_t id) {
  // The block starts zeroed, so a call that answers 1 without writing yields 0 here, not leftover
  // memory.
  auto block = std::make_unique<T>();
  const int32_t answer = host.table().getProperty(host.effect(), id, block.get());
  if (answer != 1)
    Violation("GetProperty(" + std::to_string(id) + ") answered " + std::to_string(answer));
  return *block;
}

// The test is written as a negated "inside", so a NaN, for which every comparison is false, counts
// as outside.
void Within(const char* name, double v, double low, double high) {
  if (!(v >= low && v <= high))
    Violation(std::string(name) + " = " + Describe(v) + " outside " + Describe(low) + ".." +
              Describe(high));
}

std::string ReadText(InProcessHost& host) {
  // The '#' filling means that a zero found below was written by the plug-in. Searching with
  // memchr before building the string keeps the read inside the buffer when there is no
  // terminator.
  std::vector<char> text(kTextBytes, '#');
  const int32_t answer = host.table().getProperty(host.effect(), 10, text.data());
  if (answer != 1) Violation("GetProperty(10) answered " + std::to_string(answer));
  const void* end = std::memchr(text.data(), 0, text.size());
  if (end == nullptr) Violation("direction text not zero-terminated within 1024 bytes");
  return std::string(text.data());
}

// Splits the text at " | " and requires each field to be a whole number in range. For "10 | 999"
// the bar is found at 2, the field is "10" and the next start is 5; "999" then has no bar after
// it, so the count ends at 2 and must equal numSources.
void CheckText(const std::string& text, int32_t numSources, bool incomplete) {
  if (text == kWarningText) return;
  // While storage is missing the text may say so instead of showing stale directions.
  if (incomplete && text.rfind("WARNING: ", 0) == 0) return;
  int32_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find(" | ", start);
    const std::string field =
        text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    // strtod has to consume the whole field, so "12x" fails. The empty field needs its own test,
    // because there the end pointer equals the field's end although nothing was parsed.
    if (field.empty() || end != field.c_str() + field.size() || !IsDirection(v))
      Violation("direction text \"" + text + "\" holds \"" + field + "\"");
    ++count;
    if (bar == std::string::npos) break;
    start = bar + 3;
  }
  if (count != numSources)
    Violation("direction text \"" + text + "\" has " + std::to_string(count) + " values for " +
              std::to_string(numSources) + " sources");
}

// Every byte is preset to 0x5A, so a byte changed to another value anywhere in the 1024 shows that
// the call wrote despite answering 0.
void CheckUnknownIdentifier(InProcessHost& host, int32_t id) {
  std::vector<uint8_t> result(kTextBytes, 0x5A);
  const int32_t answer = host.table().getProperty(host.effect(), id, result.data());
  if (answer != 0)
    Violation("GetProperty(" + std::to_string(id) + ") of an unknown identifier answered 1");
  for (uint8_t b : result)
    if (b != 0x5A)
      Violation("GetProperty(" + std::to_string(id) + ") of an unknown identifier wrote");
}

// v & (v - 1) clears the lowest set bit: 512 & 511 is 0, but 768 & 767 leaves 512. Testing v > 0
// first rejects zero and keeps v - 1 from overflowing at the smallest integer.
bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

int64_t NonNegative(int64_t v) { return v < 0 ? 0 : v; }

}  // namespace

// Text longer than 159 characters is cut off to fit the fixed field, and the terminator is kept.
void SetViolationContext(const std::string& where) {
  std::snprintf(violationContext, sizeof violationContext, "%s", where.c_str());
}

// Doesn't return, so callers may go on as if their condition held, for example by using a pointer
// they have just tested. The flush comes before abort, which need not flush open streams.
void Violation(const std::string& what) {
  std::fprintf(stderr, "invariant broken %s: %s\n", violationContext, what.c_str());
  std::fflush(stderr);
  std::abort();
}

bool PropertySnapshot::operator==(const PropertySnapshot& o) const {
  return numMics == o.numMics && algorithm == o.algorithm && numSources == o.numSources &&
         blockLength == o.blockLength && updateInterval == o.updateInterval &&
         currentSource == o.currentSource && SameBits(micDistance, o.micDistance) &&
         SameBits(smoothing, o.smoothing) && ioStructure == o.ioStructure &&
         cepstralPrefilter == o.cepstralPrefilter && preWhitening == o.preWhitening &&
         text == o.text;
}

// All properties are read before any is judged against its limits, so the snapshot shows one state
// of the object. The first broken rule ends the program, so later checks may rely on earlier ones.
PropertySnapshot CheckProperties(InProcessHost& host) {
  PropertySnapshot p{};
  p.numMics = Get<int32_t>(host, 0);
  p.ioStructure = Get<uint8_t>(host, 2);
  p.micDistance = Get<double>(host, 3);
  p.algorithm = Get<int32_t>(host, 4);
  p.cepstralPrefilter = Get<uint8_t>(host, 5);
  p.smoothing = Get<double>(host, 6);
  p.numSources = Get<int32_t>(host, 8);
  p.blockLength = Get<int32_t>(host, 9);
  p.updateInterval = Get<int32_t>(host, 11);
  p.preWhitening = Get<uint8_t>(host, 12);
  p.currentSource = Get<int32_t>(host, 13);
  p.text = ReadText(host);

  Within("Num Mic", p.numMics, 2, 500);
  Within("Mic Distance", p.micDistance, 0.0, 100.0);
  Within("Smoothing", p.smoothing, 0.0, 1.0);
  Within("Num. Sources", p.numSources, 1, 4);
  Within("update interval", p.updateInterval, 1, 200);
  // The upper limit is the source count itself, whose own range was checked two lines above.
  Within("Current Source", p.currentSource, 1, p.numSources);
  if (!IsPowerOfTwo(p.blockLength))
    Violation("Signal Length " + std::to_string(p.blockLength) + " not a power of two");
  CheckText(p.text, p.numSources, StorageIncomplete(host) || OverWorkBudget(host));
  // These lie in the gaps between the known identifiers (1, 7), just after the last of them (14),
  // below zero, and far beyond.
  for (int32_t id : {1, 7, 14, -1, 255, 1 << 20}) CheckUnknownIdentifier(host, id);
  return p;
}

// Works out the expected pin list from the snapshot and the host's buffer length, then compares it
// with both the list the host was told and the answers given now. The layout is taken from the
// type of input pin 0 and then held against the I/O structure property.
void CheckPins(InProcessHost& host, const PropertySnapshot& p) {
  if (StorageIncomplete(host)) return;  // a failed change may have ended before announcing
  const int64_t length = NonNegative(host.values().bufferLength);
  // Only whole blocks count as frames: a buffer of 1000 values with blocks of 512 gives 1 frame,
  // and a buffer shorter than one block gives 0.
  const int64_t frames = length / p.blockLength;
  const bool serial = host.input(0).dataType == QVPinVector;
  const int32_t copies = serial ? 1 : p.numMics;
  // The product is formed in 64 bits and capped at the largest 32-bit count: 500 microphones times
  // 16777216 values would be 8388608000.
  const int64_t micValues = std::min<int64_t>(serial ? p.numMics * length : length, INT32_MAX);
  const std::string layout = serial ? "serial" : "parallel";

  if (p.ioStructure == 0 && serial) Violation("serial pins with I/O structure 0");
  if (p.ioStructure == 1 && !serial) Violation("parallel pins with I/O structure 1");
  // The two extra outputs are the DOA pin and "Source Direction". Four microphones give 4 inputs
  // and 6 outputs in parallel, or 1 and 3 in serial layout.
  if (host.inputCount() != copies || host.outputCount() != copies + 2)
    Violation(layout + " pins: " + std::to_string(host.inputCount()) + " inputs and " +
              std::to_string(host.outputCount()) + " outputs for " + std::to_string(p.numMics) +
              " microphones");

  // Holds one pin to its expected type and count twice: as the host was told it, and as
  // GetPinFormat answers now. A change the plug-in made without announcing it shows up as a
  // difference between the two.
  auto expect = [&](const char* what, int32_t index, KnownPin told, int32_t direction, int32_t type,
                    int64_t count) {
    const std::string pin = std::string(what) + " pin " + std::to_string(index);
    if (told.dataType != type) Violation(pin + " told type " + std::to_string(told.dataType));
    // One-channel pins hold the host's own buffer length; the count told for them is not used.
    if (type != QVPinOneChannel && told.count != count)
      Violation(pin + " told " + std::to_string(told.count) + " values, expected " +
                std::to_string(count));
    QVPinFormat now{};
    const int32_t answer = host.table().getPinFormat(host.effect(), index, direction, &now);
    if (answer < 0 || now.dataType != type || now.valueCount != now.valueCount2 ||
        (type != QVPinOneChannel && now.valueCount != count))
      Violation(pin + ": GetPinFormat disagrees with the pin list");
  };
  for (int32_t i = 0; i < copies; ++i) {
    expect("input", i, host.input(i), 0, serial ? QVPinVector : QVPinOneChannel, micValues);
    expect("output", i, host.output(i), 1, serial ? QVPinVector : QVPinOneChannel, micValues);
  }
  // Each frame takes four values whatever the source count, so 2 frames make a pin of 8 values.
  expect("output", copies, host.output(copies), 1, QVPinVector,
         std::min<int64_t>(frames * 4, INT32_MAX));
  expect("output", copies + 1, host.output(copies + 1), 1, QVPinSingleValue, 1);
  QVPinFormat beyond{};
  // Indices run from 0 to copies + 1, so copies + 2 is the first one past the end.
  if (host.table().getPinFormat(host.effect(), copies + 2, 1, &beyond) != -1)
    Violation("GetPinFormat answers for an output pin beyond the list");

  char name[64];
  // Zeroed first, so whatever part of the field the call leaves alone reads as the end of the
  // string.
  std::memset(name, 0, sizeof name);
  host.table().getPinName(host.effect(), copies, 1, name);
  const std::string expected = "DOA (4 sources X " + std::to_string(frames) + " frames)";
  if (expected != name)
    Violation(std::string("DOA pin named \"") + name + "\", expected \"" + expected + "\"");
  std::memset(name, 0, sizeof name);
  host.table().getPinName(host.effect(), 0, 0, name);
  if ((std::string(name) == "All Mic") != serial)
    Violation(std::string("input pin 0 named \"") + name + "\"");
}

void CheckOutputs(InProcessHost& host, const PropertySnapshot& p, double untouched) {
  const bool serial = host.input(0).dataType == QVPinVector;
  const int32_t copies = serial ? 1 : p.numMics;
  const bool warning = p.text == kWarningText;
  // Settings beyond the work budget are refused as incomplete storage is: Process returns at once.
  const bool incomplete = StorageIncomplete(host) || OverWorkBudget(host);
  // One changed value is enough to call a pin written. A half-filled pin therefore goes on to the
  // content checks, where the remaining markers fail: they match neither an input sample nor a
  // direction.
  auto written = [&](const std::vector<double>& buffer) {
    for (double v : buffer)
      if (!SameBits(v, untouched)) return true;
    return false;
  };

  // Process returns at once while it cannot or may not run: no pin is touched.
  if (incomplete) {
    for (int32_t i = 0; i < host.outputCount(); ++i)
      if (host.HasOutputBuffer(i) && written(host.outputBuffer(i)))
        Violation("output pin " + std::to_string(i) + " written while Process may not run");
    return;
  }

  for (int32_t i = 0; i < copies && i < host.outputCount(); ++i) {
    if (!host.HasOutputBuffer(i)) continue;
    const std::vector<double>& out = host.outputBuffer(i);
    const std::vector<double>& in = host.inputBuffer(i);
    if (!written(out)) {
      // An untouched copy pin is accepted only while the text shows the frame-size warning or when
      // the pin holds no values.
      if (!warning && !incomplete && !out.empty())
        Violation("copy pin " + std::to_string(i) + " not written");
      continue;
    }
    // The size is compared first, so that memcmp can't read past the end of the input buffer.
    if (out.size() > in.size() ||
        std::memcmp(out.data(), in.data(), out.size() * sizeof(double)) != 0)
      Violation("copy pin " + std::to_string(i) + " differs from its input");
  }

  const int32_t doaPin = copies, sourcePin = copies + 1;
  // Stays null unless the DOA pin was written; the checks of "Source Direction" below depend on
  // it.
  const std::vector<double>* frames = nullptr;
  if (doaPin < host.outputCount() && host.HasOutputBuffer(doaPin)) {
    const std::vector<double>& doa = host.outputBuffer(doaPin);
    if (written(doa)) {
      frames = &doa;
      for (size_t k = 0; k < doa.size(); ++k) {
        // Values lie frame after frame, four slots each, so value 6 is slot 2 of the second frame.
        // With 2 sources that slot must hold exactly 999.
        const int32_t slot = static_cast<int32_t>(k % 4);
        if (slot < p.numSources ? !IsDirection(doa[k]) : doa[k] != 999.0)
          Violation("DOA pin value " + std::to_string(k) + " = " + Describe(doa[k]) + " with " +
                    std::to_string(p.numSources) + " sources");
      }
    } else if (!warning && !incomplete && !doa.empty()) {
      Violation("DOA pin not written");
    }
  }
  if (sourcePin < host.outputCount() && host.HasOutputBuffer(sourcePin) &&
      !host.outputBuffer(sourcePin).empty()) {
    const double v = host.outputBuffer(sourcePin)[0];
    if (!SameBits(v, untouched)) {
      if (!IsDirection(v)) Violation("Source Direction = " + Describe(v));
      // The last frame starts four values before the end, and currentSource counts from 1. With 8
      // values and source 2 the index is 8 - 4 + 1 = 5.
      if (frames != nullptr && !frames->empty() &&
          !SameBits(v, (*frames)[frames->size() - 4 + static_cast<size_t>(p.currentSource - 1)]))
        Violation("Source Direction differs from the last frame's slot " +
                  std::to_string(p.currentSource - 1));
    } else if (frames != nullptr && !frames->empty()) {
      // Leaving this pin untouched is an error only if the DOA pin received at least one frame in
      // the same call.
      Violation("Source Direction not written");
    }
  }
}

// Looks into the object's own state through its concrete type, so it needs an effect built from
// the same PlugIn definition as this program.
bool StorageIncomplete(const InProcessHost& host) {
  return static_cast<const PlugIn*>(host.effect())->state.storageIncomplete;
}

bool OverWorkBudget(const test_support::InProcessHost& host) {
  return static_cast<const PlugIn*>(host.effect())->state.workOverBudget;
}

}  // namespace reliability
