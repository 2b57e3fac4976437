/*
 * Carries a changed property, sample rate or buffer length through to everything that depends on
 * it. SetProperty picks a handler by identifier. A handler that resizes storage releases the
 * groups concerned, stores the new value, recomputes the counts derived from it, rebuilds, and
 * passes the outcome to SettleStorage before it reports the property as changed. SampleRateChanged
 * and BufferLengthChanged follow the same pattern for changes that come from the host, and
 * GetProperty copies the stored values back out.
 */
#include "config/property_handlers.h"

#include <cmath>
#include <cstring>

#include "abi/host_call.h"
#include "config/direction_text.h"
#include "config/geometry.h"
#include "config/pins.h"
#include "config/storage_for_settings.h"
#include "storage/storage_groups.h"

namespace {

// The longest block a 32-bit count can hold as a power of two.
constexpr int64_t kLongestBlock = int64_t{1} << 30;

// The call carries the identifier but not the value, which may differ from the requested one after
// limiting or rounding.
void TellChanged(QVEffect* host, int32_t id) { CallHost(host, QVCodePropertyChanged, id, 0); }

template <typename T>
T ReadValue(const void* value) {
  T v;
  // Copying bytes avoids any alignment demand on the host's pointer. T must match the property's
  // type, as sizeof(T) bytes are read.
  std::memcpy(&v, value, sizeof v);
  return v;
}

template <typename T>
void WriteValue(void* result, T v) {
  // T is deduced from the settings field, so the field's type decides how many bytes the caller
  // must have room for.
  std::memcpy(result, &v, sizeof v);
}

template <typename T>
T Limit(T v, T lowest, T highest) {
  // A NaN fails both comparisons and comes back unchanged, so handlers of double values must
  // reject it before they get here.
  return v < lowest ? lowest : (v > highest ? highest : v);
}

// v held to the limits of the property table.
template <typename T>
T LimitTo(PropertyId id, T v) {
  return Limit(v, LowestOf<T>(id), HighestOf<T>(id));
}

// A pin count that a 32-bit field can carry: never negative, saturated above.
int32_t PinCount(int64_t count) {
  return static_cast<int32_t>(Limit<int64_t>(count, 0, INT32_MAX));
}

// Asks the host for the format of pin `pin` into a zeroed record, sets both counts and sends
// the record back with each of the codes given.
void ResendPinFormat(QVEffect* host, int32_t pin, int64_t count, const int32_t* codes,
                     int32_t codeCount) {
  QVPinFormat record;
  std::memset(&record, 0, sizeof record);
  // Asking first keeps the type and direction the host holds for this pin; the lines below replace
  // just the counts.
  CallHost(host, QVCodeQueryPinFormat, pin, reinterpret_cast<intptr_t>(&record));
  record.valueCount = PinCount(count);
  record.valueCount2 = PinCount(count);
  for (int32_t k = 0; k < codeCount; ++k)
    CallHost(host, codes[k], pin, reinterpret_cast<intptr_t>(&record));
}

void ReannounceDoaPin(const Settings& s, QVEffect* host) {
  // The direction pin follows the microphone copies: index 1 in serial, numMics in parallel. This
  // must match CopyPinCount in the pin code.
  const int32_t pin = s.ioStructure == 1 ? 1 : s.numMics;
  const int32_t codes[] = {QVCodeOutputPinFormat};
  ResendPinFormat(host, pin, int64_t{s.framesPerBuffer} * kDirectionSlots, codes, 1);
}

// Code 30: a descriptor with only the enabled flag and the identifier set.
void SendEnabledState(QVEffect* host, int32_t id, uint8_t enabled) {
  QVPropertyDescriptor d;
  std::memset(&d, 0, sizeof d);
  d.enabled = enabled;
  d.identifier = id;
  CallHost(host, QVCodePropertyEnabled, 2, reinterpret_cast<intptr_t>(&d));
}

void ApplyNumMics(EffectState& e, QVEffect* host, int32_t value) {
  Settings& s = e.settings;
  // The raw request is compared, before limiting, so an out-of-range request goes through the full
  // rebuild even if it ends on the value already stored.
  if (value == s.numMics) return;
  // Both groups go before the new ones are built, so the old and new sizes are never held
  // together.
  ReleasePairGroup(e.storage);
  ReleaseLagGroup(e.storage);
  s.numMics = LimitTo(PropertyNumMics, value);
  RecomputeGeometry(s);
  const StorageShape shape = ShapeOf(s);
  // The pair group is not attempted once the lag group has failed; either failure reaches
  // SettleStorage as false.
  const bool built = BuildLagGroup(e.storage, shape) && BuildPairGroup(e.storage, shape);
  SettleStorage(e, built);
  // In parallel the number of pins and the index of the direction pin follow numMics; in serial
  // the length of the one microphone pin does. Hence the whole list is sent again.
  AnnouncePins(e, host);
  TellChanged(host, PropertyNumMics);
}

void ApplyIoStructure(EffectState& e, QVEffect* host, uint8_t requested) {
  // Any byte but 0 asks for the serial layout; it is stored as 1 so that the pins, Process and
  // the host's reading of the property all agree on the layout.
  const uint8_t value = requested != 0 ? 1 : 0;
  // Compared after the reduction to 0 or 1, so a request of 7 while already serial changes
  // nothing.
  if (value == e.settings.ioStructure) return;
  e.settings.ioStructure = value;
  SettleStorage(e, true);
  TellChanged(host, PropertyIoStructure);
  AnnouncePins(e, host);
}

void ApplyMicDistance(EffectState& e, QVEffect* host, double value) {
  Settings& s = e.settings;
  // NaN is unequal to everything and would pass the limits unchanged, so it needs its own test.
  if (std::isnan(value) || value == s.micDistance) return;
  ReleaseLagGroup(e.storage);
  s.micDistance = LimitTo(PropertyMicDistance, value);
  RecomputeGeometry(s);
  const StorageShape shape = ShapeOf(s);
  // The spacing does not affect pairCount, so the pair group stays in place and just its baselines
  // are computed anew.
  BuildPairBaselines(e.storage, shape);
  SettleStorage(e, BuildLagGroup(e.storage, shape));
  TellChanged(host, PropertyMicDistance);
}

void ApplyAlgorithm(EffectState& e, QVEffect* host, int32_t value) {
  if (value == e.settings.algorithm) return;
  // Stored without limiting. The branches are chosen by bit tests, so a code that combines a
  // matrix bit with others also enables the two properties below.
  e.settings.algorithm = value;
  // Only the matrix methods use the update interval and the pre-whitening.
  const uint8_t matrixMethod =
      (value & (AlgorithmCorrelationCoefficient | AlgorithmMinimumEntropy)) != 0 ? 1 : 0;
  SendEnabledState(host, PropertyUpdateInterval, matrixMethod);
  SendEnabledState(host, PropertyPreWhitening, matrixMethod);
  // The early return above keeps a repeated request for the current method from reaching this
  // call.
  ClearMethodState(e.storage, ShapeOf(e.settings));
  SettleStorage(e, true);
  TellChanged(host, PropertyAlgorithm);
}

void ApplyCepstralPrefilter(EffectState& e, QVEffect* host, uint8_t value) {
  e.settings.cepstralPrefilter = value;
  SettleStorage(e, true);
  TellChanged(host, PropertyCepstralPrefilter);
  // There is no test for an equal value here, so writing 1 again while the prefilter is on clears
  // the cepstra again.
  if (value == 1) ClearCepstra(e.storage, ShapeOf(e.settings));
}

void ApplySmoothing(EffectState& e, QVEffect* host, double value) {
  if (std::isnan(value) || value == e.settings.smoothing) return;
  e.settings.smoothing = LimitTo(PropertySmoothing, value);
  SettleStorage(e, true);
  TellChanged(host, PropertySmoothing);
}

void ApplyNumSources(EffectState& e, QVEffect* host, int32_t value) {
  Settings& s = e.settings;
  if (value == s.numSources) return;
  s.numSources = LimitTo(PropertyNumSources, value);
  SettleStorage(e, true);
  // The chosen source may not exceed the source count: going from 4 sources to 2 with source 4
  // chosen moves it to 2, and the host is told of this second property as well.
  if (s.currentSource > s.numSources) {
    s.currentSource = s.numSources;
    TellChanged(host, PropertyCurrentSource);
  }
  // Going from 1 source to 3 zeroes doaPrevious in slots 0 to 2, slot 0 included, and leaves their
  // doaOutput alone; the slots from 3 on are marked empty.
  for (int32_t i = 0; i < kDirectionSlots; ++i) {
    if (i < s.numSources) {
      e.processing.doaPrevious[i] = 0.0;
    } else {
      e.processing.doaOutput[i] = kEmptySlotValue;
    }
  }
  TellChanged(host, PropertyNumSources);
}

// The steps of a new block length, for a requested value of any size.
void ApplyBlockLength(EffectState& e, QVEffect* host, int64_t requested) {
  Settings& s = e.settings;
  const int64_t shortest = LowestOf<int64_t>(PropertyBlockLength);
  if (requested < shortest) requested = shortest;
  // Applied after the lower limit, so the host buffer wins when the two conflict. A buffer length
  // of 0 still gives a block of 1, because the search starts there.
  if (requested > s.hostBufferLength) requested = s.hostBufferLength;
  // Rounds up to a power of two: 300 becomes 512, while 512 stays. The cap ends the loop at 2^30,
  // which still fits 32 bits.
  int64_t block = 1;
  while (block < requested && block < kLongestBlock) block <<= 1;

  ReleaseBlockGroup(e.storage);
  s.blockLength = static_cast<int32_t>(block);
  s.framesPerBuffer = FramesPerBuffer(s.hostBufferLength, s.blockLength);
  // Re-evaluated here too, so that a block short enough for the host buffer clears the warning.
  s.frameSizeWarning = FrameSizeTest(s.hostBufferLength, s.blockLength);
  // Must follow the new framesPerBuffer, which sets the length of the direction pin.
  ReannounceDoaPin(s, host);
  e.processing.updateCounter = 0;
  // The starting energy grows with the block length, so the old estimate does not carry over. At
  // reference level 1024 and 256 samples it is 536870912, with a floor of 8388608.
  StartNoiseEstimate(e.processing, s.noiseReferenceLevel, s.blockLength);
  SettleStorage(e, BuildBlockGroup(e.storage, ShapeOf(s)));
  TellChanged(host, PropertyBlockLength);
}

void ApplyUpdateInterval(EffectState& e, QVEffect* host, int32_t value) {
  if (value == e.settings.updateInterval) return;
  e.settings.updateInterval = LimitTo(PropertyUpdateInterval, value);
  SettleStorage(e, true);
  TellChanged(host, PropertyUpdateInterval);
}

void ApplyPreWhitening(EffectState& e, QVEffect* host, uint8_t value) {
  e.settings.preWhitening = value;
  SettleStorage(e, true);
  TellChanged(host, PropertyPreWhitening);
}

void ApplyCurrentSource(EffectState& e, QVEffect* host, int32_t value) {
  Settings& s = e.settings;
  if (value == s.currentSource) return;
  // The upper limit is the current numSources, not a table value.
  s.currentSource = Limit(value, LowestOf<int32_t>(PropertyCurrentSource), s.numSources);
  SettleStorage(e, true);
  TellChanged(host, PropertyCurrentSource);
}

}  // namespace

void SetProperty(EffectState& e, QVEffect* host, int32_t id, const void* value) {
  if (value == nullptr) return;
  switch (id) {
    case PropertyNumMics: ApplyNumMics(e, host, ReadValue<int32_t>(value)); break;
    case PropertyIoStructure: ApplyIoStructure(e, host, ReadValue<uint8_t>(value)); break;
    case PropertyMicDistance: ApplyMicDistance(e, host, ReadValue<double>(value)); break;
    case PropertyAlgorithm: ApplyAlgorithm(e, host, ReadValue<int32_t>(value)); break;
    case PropertyCepstralPrefilter:
      ApplyCepstralPrefilter(e, host, ReadValue<uint8_t>(value));
      break;
    case PropertySmoothing: ApplySmoothing(e, host, ReadValue<double>(value)); break;
    case PropertyNumSources: ApplyNumSources(e, host, ReadValue<int32_t>(value)); break;
    case PropertyBlockLength: {
      const int32_t requested = ReadValue<int32_t>(value);
      // The equality test sits here, so ApplyBlockLength itself rebuilds on every call, also when
      // rounding ends on the same block: 300 requested while 512 is set.
      if (requested != e.settings.blockLength) ApplyBlockLength(e, host, requested);
      break;
    }
    case PropertyUpdateInterval: ApplyUpdateInterval(e, host, ReadValue<int32_t>(value)); break;
    case PropertyPreWhitening: ApplyPreWhitening(e, host, ReadValue<uint8_t>(value)); break;
    case PropertyCurrentSource: ApplyCurrentSource(e, host, ReadValue<int32_t>(value)); break;
    default: break;  // the direction text and unknown identifiers are read-only or ignored
  }
}

int32_t GetProperty(EffectState& e, int32_t id, void* result) {
  // A return of 0 means that result was not written. For the direction text it must point to
  // kQVDirectionTextSize bytes.
  if (result == nullptr) return 0;
  const Settings& s = e.settings;
  switch (id) {
    case PropertyNumMics: WriteValue(result, s.numMics); return 1;
    case PropertyIoStructure: WriteValue(result, s.ioStructure); return 1;
    case PropertyMicDistance: WriteValue(result, s.micDistance); return 1;
    case PropertyAlgorithm: WriteValue(result, s.algorithm); return 1;
    case PropertyCepstralPrefilter: WriteValue(result, s.cepstralPrefilter); return 1;
    case PropertySmoothing: WriteValue(result, s.smoothing); return 1;
    case PropertyNumSources: WriteValue(result, s.numSources); return 1;
    case PropertyBlockLength: WriteValue(result, s.blockLength); return 1;
    case PropertyDirectionText: FormatDirectionText(e, static_cast<char*>(result)); return 1;
    case PropertyUpdateInterval: WriteValue(result, s.updateInterval); return 1;
    case PropertyPreWhitening: WriteValue(result, s.preWhitening); return 1;
    case PropertyCurrentSource: WriteValue(result, s.currentSource); return 1;
    default: return 0;
  }
}

void SampleRateChanged(EffectState& e, QVEffect* /*host*/, int32_t rate, int32_t selector) {
  Settings& s = e.settings;
  if (selector != 1 || rate == s.sampleRate) return;
  ReleaseLagGroup(e.storage);
  s.sampleRate = rate;
  // At a spacing of 0.1, a rate of 48000 gives maxLag 14 and lagCount 29, while 16000 gives 5 and
  // 11; this is why the lag group is rebuilt. The pair group does not depend on the rate.
  RecomputeGeometry(s);
  SettleStorage(e, BuildLagGroup(e.storage, ShapeOf(s)));
}

void BufferLengthChanged(EffectState& e, QVEffect* host, int32_t length, int32_t selector) {
  Settings& s = e.settings;
  if (selector != 1 || length == s.hostBufferLength) return;
  s.hostBufferLength = length;
  s.framesPerBuffer = FramesPerBuffer(s.hostBufferLength, s.blockLength);
  ReannounceDoaPin(s, host);
  // Rounding up brings a request of length - 1 back to a full buffer when length is a power of
  // two: with a block of 1024 and a new length of 512, 511 becomes 512. The subtraction is 64-bit
  // so that no length can overflow it.
  if (s.blockLength > length) ApplyBlockLength(e, host, int64_t{length} - 1);
  // Needed even when the block is kept: a change from 1024 to 1000 raises the warning, since 1000
  // is no power of two.
  s.frameSizeWarning = FrameSizeTest(s.hostBufferLength, s.blockLength);
  if (s.ioStructure == 1) {
    // In serial, index 0 is both the single input and its output copy, so one record goes out
    // under both codes; 8 microphones at 512 samples make 4096 values.
    const int32_t codes[] = {QVCodeInputPinFormat, QVCodeOutputPinFormat};
    ResendPinFormat(host, 0, int64_t{s.numMics} * s.hostBufferLength, codes, 2);
  }
  SettleStorage(e, true);
}
