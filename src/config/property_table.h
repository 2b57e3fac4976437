// The properties in one table: identifier, label, value type, the kind of choice the host
// offers, the limits a value is held to and the value a new effect starts with. Registration,
// the limiting of applied values and the construction defaults all read it.
#pragma once

#include <cstdint>

#include "abi/qv_interface.h"
#include "config/settings.h"

// Property identifiers.
enum PropertyId : int32_t {
  PropertyNumMics = 0,
  PropertyIoStructure = 2,
  PropertyMicDistance = 3,
  PropertyAlgorithm = 4,
  PropertyCepstralPrefilter = 5,
  PropertySmoothing = 6,
  PropertyNumSources = 8,
  PropertyBlockLength = 9,
  PropertyDirectionText = 10,
  PropertyUpdateInterval = 11,  // accepted but not registered
  PropertyPreWhitening = 12,
  PropertyCurrentSource = 13,
};

// What registration sends with a property's descriptor.
enum class PropertyChoice {
  Unregistered,  // not registered at all; the host may still set it by identifier
  Free,          // no kind record: any value, limited when applied
  Range,         // a range record of [lowest, highest]
  TwoTexts,      // a two-texts record: textForOne, textForZero
  Options,       // the option list of the tracking algorithms (kAlgorithmOptions)
  Display,       // shown, not editable: enabled 0, display 1, registered with a = 0
};

struct PropertyEntry {
  PropertyId id;
  const char* label;
  int32_t valueType;  // QVValueType
  int32_t valueSize;  // bytes
  PropertyChoice choice;
  // The limits an applied value is held to (a Range record sends them); where a setting bounds
  // it further (a block no longer than the host buffer, a current source no higher than
  // numSources), its handler applies that too. Both 0 where the value is not limited.
  double lowest = 0.0;
  double highest = 0.0;
  double initial = 0.0;              // the value a new effect starts with
  const char* textForOne = nullptr;  // TwoTexts only
  const char* textForZero = nullptr;
};

// In the order of registration; the unregistered property last.
inline constexpr PropertyEntry kPropertyTable[] = {
    {.id = PropertyCurrentSource,
     .label = "Current Source in Pin DOA Output",
     .valueType = QVValueInteger,
     .valueSize = 4,
     .choice = PropertyChoice::Range,
     .lowest = 1.0,
     .highest = kDirectionSlots,
     .initial = 1.0},
    {.id = PropertyDirectionText,
     .label = "Sorces Direction of Arrival [deg]",
     .valueType = QVValueText,
     .valueSize = kQVDirectionTextSize,
     .choice = PropertyChoice::Display},
    {.id = PropertySmoothing,
     .label = "Smoothing",
     .valueType = QVValueDouble,
     .valueSize = 8,
     .choice = PropertyChoice::Range,
     .lowest = 0.0,
     .highest = 1.0,
     .initial = 0.95},
    {.id = PropertyPreWhitening,
     .label = "Input Pre Whitening",
     .valueType = QVValueBoolean,
     .valueSize = 1,
     .choice = PropertyChoice::TwoTexts,
     .initial = 0.0,
     .textForOne = "Enable",
     .textForZero = "Disable"},
    {.id = PropertyAlgorithm,
     .label = "Tracking Algorithm",
     .valueType = QVValueInteger,
     .valueSize = 4,
     .choice = PropertyChoice::Options,
     .initial = AlgorithmCrossCorrelation},
    {.id = PropertyCepstralPrefilter,
     .label = "Cepstral Pre Filtering",
     .valueType = QVValueBoolean,
     .valueSize = 1,
     .choice = PropertyChoice::TwoTexts,
     .initial = 0.0,
     .textForOne = "Enable",
     .textForZero = "Disable"},
    {.id = PropertyNumSources,
     .label = "Num. Sources",
     .valueType = QVValueInteger,
     .valueSize = 4,
     .choice = PropertyChoice::Free,
     .lowest = 1.0,
     .highest = kDirectionSlots,
     .initial = 1.0},
    // Raised to 16 at least, then lowered to the host buffer; then rounded up to a power of two.
    {.id = PropertyBlockLength,
     .label = "Signal Length",
     .valueType = QVValueInteger,
     .valueSize = 4,
     .choice = PropertyChoice::Free,
     .lowest = 16.0,
     .initial = 1024.0},
    {.id = PropertyMicDistance,
     .label = "Mic Distance [m]",
     .valueType = QVValueDouble,
     .valueSize = 8,
     .choice = PropertyChoice::Free,
     .lowest = 0.0,
     .highest = 100.0,
     .initial = 0.01},
    {.id = PropertyNumMics,
     .label = "Num Mic",
     .valueType = QVValueInteger,
     .valueSize = 4,
     .choice = PropertyChoice::Free,
     .lowest = 2.0,
     .highest = 500.0,
     .initial = 4.0},
    {.id = PropertyIoStructure,
     .label = "I/O structure",
     .valueType = QVValueBoolean,
     .valueSize = 1,
     .choice = PropertyChoice::TwoTexts,
     .initial = 0.0,
     .textForOne = "Serial",
     .textForZero = "Parallel"},
    {.id = PropertyUpdateInterval,
     .label = nullptr,
     .valueType = QVValueInteger,
     .valueSize = 4,
     .choice = PropertyChoice::Unregistered,
     .lowest = 1.0,
     .highest = 200.0,
     .initial = 1.0},
};

// True when each identifier has exactly one entry.
constexpr bool ListsEveryPropertyOnce() {
  constexpr PropertyId ids[] = {
      PropertyNumMics,      PropertyIoStructure,       PropertyMicDistance,
      PropertyAlgorithm,    PropertyCepstralPrefilter, PropertySmoothing,
      PropertyNumSources,   PropertyBlockLength,       PropertyDirectionText,
      PropertyPreWhitening, PropertyUpdateInterval,    PropertyCurrentSource};
  for (PropertyId id : ids) {
    int entries = 0;
    for (const PropertyEntry& p : kPropertyTable) entries += p.id == id ? 1 : 0;
    if (entries != 1) return false;
  }
  return sizeof kPropertyTable / sizeof kPropertyTable[0] == sizeof ids / sizeof ids[0];
}
static_assert(ListsEveryPropertyOnce());

// The entry of a property.
constexpr const PropertyEntry& PropertyEntryOf(PropertyId id) {
  for (const PropertyEntry& p : kPropertyTable)
    if (p.id == id) return p;
  return kPropertyTable[0];  // not reached: every identifier has its entry
}

// The limits and the start value in the property's own type.
template <typename T>
constexpr T LowestOf(PropertyId id) {
  return static_cast<T>(PropertyEntryOf(id).lowest);
}
template <typename T>
constexpr T HighestOf(PropertyId id) {
  return static_cast<T>(PropertyEntryOf(id).highest);
}
template <typename T>
constexpr T InitialOf(PropertyId id) {
  return static_cast<T>(PropertyEntryOf(id).initial);
}

// The options of "Tracking Algorithm" in the order the host lists them, each with the index
// of its code in Settings::algorithmCodes (kAlgorithmCodes).
struct AlgorithmOption {
  const char* text;
  int32_t codeIndex;
};
inline constexpr AlgorithmOption kAlgorithmOptions[] = {
    {"Minimum Entropy Method", 5},
    {"Multichannel Cross-Correlation Coefficient", 3},
    {"Multichannel Time Delay Estimate Based Method", 4},
    {"Eckart Filter Transorm", 6},
    {"Phase Transorm", 2},
    {"Smoothed Coherence Transform", 1},
    {"Generalized Cross-Correlation", 0},
};
inline constexpr int32_t kAlgorithmOptionCount =
    static_cast<int32_t>(sizeof kAlgorithmOptions / sizeof kAlgorithmOptions[0]);
static_assert(kAlgorithmOptionCount == kAlgorithmCount, "one option per method code");
