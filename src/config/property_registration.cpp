// RegisterProperties: the eleven property descriptors of the property table and their kind
// records, built on the stack for the duration of each code-27 request and zero-filled before
// use.
#include <cstring>

#include "abi/host_call.h"
#include "config/property_handlers.h"

namespace {

// Text of kQVLabelSize bytes or more is cut to kQVLabelSize - 1, and no terminator is written, so
// the field must already be zero-filled for the text to end. source must not be null, because
// strlen reads it.
void CopyLabel(const char* source, char* field) {
  const size_t length = std::strlen(source);
  std::memcpy(field, source, length < kQVLabelSize ? length : kQVLabelSize - 1);
}

QVPropertyDescriptor Descriptor(const char* label, int32_t valueType, int32_t valueSize,
                                int32_t id) {
  QVPropertyDescriptor d;
  std::memset(&d, 0, sizeof d);
  CopyLabel(label, d.label);
  d.enabled = 1;
  d.valueType = valueType;
  d.valueSize = valueSize;
  d.identifier = id;
  return d;
}

QVRangeRecord Range(double minimum, double maximum) {
  QVRangeRecord r;
  std::memset(&r, 0, sizeof r);
  r.kind = QVKindRange;
  r.size = static_cast<int32_t>(sizeof r);
  r.flag = 1;
  r.maximum = maximum;
  r.minimum = minimum;
  return r;
}

QVTwoTexts TwoTexts(const char* textForOne, const char* textForZero) {
  QVTwoTexts t;
  std::memset(&t, 0, sizeof t);
  t.kind = QVKindTwoTexts;
  t.size = static_cast<int32_t>(sizeof t);
  CopyLabel(textForOne, t.textForOne);
  CopyLabel(textForZero, t.textForZero);
  return t;
}

// Links the record to the descriptor just before sending; a null record is stored as zero. The
// host receives addresses of the callers' locals, so descriptor and record must both live until
// CallHost returns.
void Add(QVEffect* host, int32_t a, QVPropertyDescriptor& d, const void* kindRecord) {
  d.kindRecord = reinterpret_cast<intptr_t>(kindRecord);
  CallHost(host, QVCodeAddProperty, a, reinterpret_cast<intptr_t>(&d));
}

// The algorithm's option list: each entry refers to its code in the effect's settings.
void AddAlgorithmOptions(EffectState& e, QVEffect* host, QVPropertyDescriptor& d) {
  QVOptionEntry entries[kAlgorithmOptionCount];
  std::memset(entries, 0, sizeof entries);
  for (int32_t k = 0; k < kAlgorithmOptionCount; ++k) {
    CopyLabel(kAlgorithmOptions[k].text, entries[k].text);
    // Unlike the entries, which are gone on return, this address points into e. The host is given
    // the place of the code, not the code: "Minimum Entropy Method" has codeIndex 5, so its entry
    // refers to algorithmCodes[5].
    entries[k].value =
        reinterpret_cast<intptr_t>(&e.settings.algorithmCodes[kAlgorithmOptions[k].codeIndex]);
  }
  QVOptionList options;
  std::memset(&options, 0, sizeof options);
  options.kind = QVKindOptionList;
  options.size = static_cast<int32_t>(sizeof options);
  options.count = kAlgorithmOptionCount;
  options.entries = reinterpret_cast<intptr_t>(entries);
  Add(host, 1, d, &options);
}

// One property's registration, with the kind record its choice calls for.
void Register(EffectState& e, QVEffect* host, const PropertyEntry& p) {
  // This has to come before Descriptor: the unregistered entry has a null label, which CopyLabel
  // cannot take.
  if (p.choice == PropertyChoice::Unregistered) return;
  QVPropertyDescriptor d = Descriptor(p.label, p.valueType, p.valueSize, p.id);
  switch (p.choice) {
    case PropertyChoice::Unregistered: break;  // returned above
    // The table's limits are not sent for this choice: "Num Mic" goes out without its 2 to 500.
    case PropertyChoice::Free: Add(host, 1, d, nullptr); break;
    case PropertyChoice::Range: {
      QVRangeRecord range = Range(p.lowest, p.highest);
      Add(host, 1, d, &range);
      break;
    }
    case PropertyChoice::TwoTexts: {
      QVTwoTexts texts = TwoTexts(p.textForOne, p.textForZero);
      Add(host, 1, d, &texts);
      break;
    }
    case PropertyChoice::Options: AddAlgorithmOptions(e, host, d); break;
    case PropertyChoice::Display:
      // Overrides the 1 that Descriptor sets for every property.
      d.enabled = 0;
      d.display = 1;
      Add(host, 0, d, nullptr);
      break;
  }
}

}  // namespace

void RegisterProperties(EffectState& e, QVEffect* host) {
  // Table order is the order the host receives; the twelve entries give eleven requests.
  for (const PropertyEntry& p : kPropertyTable) Register(e, host, p);
}
