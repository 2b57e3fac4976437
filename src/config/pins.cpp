/*
 * Works out the pin list from the settings on each call, so nothing about pins is stored and a
 * changed layout, microphone count or buffer length shows up at once. The outputs are ordered as
 * the microphone copies, then the direction frames, then the chosen source. Naming, format queries
 * and the announcement share CopyPinCount and the count helpers, so an index means the same pin in
 * the three of them.
 */
#include "config/pins.h"

#include <cstdio>
#include <cstring>

#include "abi/host_call.h"

namespace {

constexpr size_t kPinNameSize =
    40;  // the longest name, "DOA (4 sources X 2147483647 frames)", fits

// Values per host buffer, computed wide: a serial pin of 500 microphones with a long host
// buffer must not overflow, and no count is ever negative.
int32_t ValueCount(int64_t values) {
  if (values < 0) return 0;
  // 500 microphones with 8388608 samples each give 4194304000 values, reported as 2147483647.
  return values > INT32_MAX ? INT32_MAX : static_cast<int32_t>(values);
}

bool IsSerial(const Settings& s) { return s.ioStructure == 1; }

// The microphone pins: one channel each in parallel, all channels one after another in serial.
int32_t MicrophonePinType(const Settings& s) { return IsSerial(s) ? QVPinVector : QVPinOneChannel; }

int32_t MicrophonePinCount(const Settings& s) {
  // The 64-bit channel count makes the product below 64-bit too. Eight microphones at 1024 samples
  // give 8192 values in serial and 1024 per pin in parallel.
  const int64_t channels = IsSerial(s) ? s.numMics : 1;
  return ValueCount(channels * s.hostBufferLength);
}

int32_t DirectionPinCount(const Settings& s) {
  return ValueCount(int64_t{s.framesPerBuffer} * kDirectionSlots);
}

// Output pins before the direction pin: the microphone copies.
int32_t CopyPinCount(const Settings& s) { return IsSerial(s) ? 1 : s.numMics; }

// Touches just these four fields; a caller that needs the rest of the record blank must zero it
// first.
void SetFormat(QVPinFormat* record, int32_t type, uint8_t isInput, int32_t count) {
  record->dataType = type;
  record->isInput = isInput;
  record->valueCount = count;
  record->valueCount2 = count;
}

void Tell(QVEffect* host, int32_t code, int32_t index, QVPinFormat* record) {
  CallHost(host, code, index, reinterpret_cast<intptr_t>(record));
}

}  // namespace

int32_t GetPinName(const EffectState& e, int32_t index, int32_t direction, char* text) {
  const Settings& s = e.settings;
  char name[kPinNameSize] = {};
  const int32_t copies = CopyPinCount(s);
  // With 4 microphones in parallel, outputs 0 to 3 are copies, 4 is the direction pin and 5 the
  // chosen source; in serial these are 0, 1 and 2.
  if (direction == kPinInput || (direction == kPinOutput && index >= 0 && index < copies)) {
    if (IsSerial(s))
      std::snprintf(name, sizeof name, "All Mic");
    else
      std::snprintf(name, sizeof name, "Mic[%d]", index);
  } else if (direction == kPinOutput && index == copies) {
    std::snprintf(name, sizeof name, "DOA (%d sources X %d frames)", kDirectionSlots,
                  s.framesPerBuffer);
  } else if (direction == kPinOutput && index == copies + 1) {
    std::snprintf(name, sizeof name, "Source Direction");
  } else {
    return 1;
  }
  // Copies the name and its zero, not the whole 40-byte buffer.
  std::memcpy(text, name, std::strlen(name) + 1);
  return 1;
}

int32_t GetPinFormat(const EffectState& e, int32_t index, int32_t direction, QVPinFormat* record) {
  const Settings& s = e.settings;
  if (direction == kPinInput) {
    SetFormat(record, MicrophonePinType(s), 1, MicrophonePinCount(s));
    return 0;
  }
  if (direction != kPinOutput) return -1;
  const int32_t copies = CopyPinCount(s);
  if (index >= 0 && index < copies) {
    SetFormat(record, MicrophonePinType(s), 0, MicrophonePinCount(s));
  } else if (index == copies) {
    SetFormat(record, QVPinVector, 0, DirectionPinCount(s));
  } else if (index == copies + 1) {
    SetFormat(record, QVPinSingleValue, 0, 1);
  } else {
    return -1;
  }
  return 1;
}

void AnnouncePins(const EffectState& e, QVEffect* host) {
  const Settings& s = e.settings;
  const int32_t copies = CopyPinCount(s);
  CallHost(host, QVCodeInputPinCount, copies, 0);
  // The two extra outputs are the direction frames and the chosen source: 4 parallel microphones
  // give 4 inputs and 6 outputs.
  CallHost(host, QVCodeOutputPinCount, copies + 2, 0);

  QVPinFormat record{};
  for (int32_t i = 0; i < copies; ++i) {
    SetFormat(&record, MicrophonePinType(s), 1, MicrophonePinCount(s));
    Tell(host, QVCodeInputPinFormat, i, &record);
    // The output copy has the input's type and length, so the record is reused with the direction
    // flipped; SetFormat turns it back on the next pass.
    record.isInput = 0;
    Tell(host, QVCodeOutputPinFormat, i, &record);
  }
  // Zeroed again so that nothing left from the microphone pins goes out with this one.
  record = QVPinFormat{};
  SetFormat(&record, QVPinVector, 0, DirectionPinCount(s));
  Tell(host, QVCodeOutputPinFormat, copies, &record);
  record = QVPinFormat{};
  SetFormat(&record, QVPinSingleValue, 0, 1);
  Tell(host, QVCodeOutputPinFormat, copies + 1, &record);
}
