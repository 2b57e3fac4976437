// RegisterProperties: the eleven property descriptors and their kind records, built on the
// stack for the duration of each code-27 request and zero-filled before use.
#include <cstring>

#include "abi/host_call.h"
#include "config/property_handlers.h"

namespace {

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

void Add(QVEffect* host, int32_t a, QVPropertyDescriptor& d, const void* kindRecord) {
  d.kindRecord = reinterpret_cast<intptr_t>(kindRecord);
  CallHost(host, QVCodeAddProperty, a, reinterpret_cast<intptr_t>(&d));
}

// The options of "Tracking Algorithm" in the order the host lists them, each with the index
// of its code in algorithmCodes (1, 2, 4, 8, 16, 32, 64).
struct AlgorithmOption {
  const char* text;
  int32_t codeIndex;
};
constexpr AlgorithmOption kAlgorithmOptions[] = {
    {"Minimum Entropy Method", 5},
    {"Multichannel Cross-Correlation Coefficient", 3},
    {"Multichannel Time Delay Estimate Based Method", 4},
    {"Eckart Filter Transorm", 6},
    {"Phase Transorm", 2},
    {"Smoothed Coherence Transform", 1},
    {"Generalized Cross-Correlation", 0},
};
constexpr int32_t kAlgorithmOptionCount =
    static_cast<int32_t>(sizeof kAlgorithmOptions / sizeof kAlgorithmOptions[0]);

}  // namespace

void RegisterProperties(EffectState& e, QVEffect* host) {
  {
    QVPropertyDescriptor d =
        Descriptor("Current Source in Pin DOA Output", QVValueInteger, 4, PropertyCurrentSource);
    QVRangeRecord range = Range(1.0, 4.0);
    Add(host, 1, d, &range);
  }
  {
    QVPropertyDescriptor d = Descriptor("Sorces Direction of Arrival [deg]", QVValueText,
                                        kQVDirectionTextSize, PropertyDirectionText);
    d.enabled = 0;
    d.display = 1;
    Add(host, 0, d, nullptr);
  }
  {
    QVPropertyDescriptor d = Descriptor("Smoothing", QVValueDouble, 8, PropertySmoothing);
    QVRangeRecord range = Range(0.0, 1.0);
    Add(host, 1, d, &range);
  }
  {
    QVPropertyDescriptor d =
        Descriptor("Input Pre Whitening", QVValueBoolean, 1, PropertyPreWhitening);
    QVTwoTexts texts = TwoTexts("Enable", "Disable");
    Add(host, 1, d, &texts);
  }
  {
    QVPropertyDescriptor d = Descriptor("Tracking Algorithm", QVValueInteger, 4, PropertyAlgorithm);
    QVOptionEntry entries[kAlgorithmOptionCount];
    std::memset(entries, 0, sizeof entries);
    for (int32_t k = 0; k < kAlgorithmOptionCount; ++k) {
      CopyLabel(kAlgorithmOptions[k].text, entries[k].text);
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
  {
    QVPropertyDescriptor d =
        Descriptor("Cepstral Pre Filtering", QVValueBoolean, 1, PropertyCepstralPrefilter);
    QVTwoTexts texts = TwoTexts("Enable", "Disable");
    Add(host, 1, d, &texts);
  }
  {
    QVPropertyDescriptor d = Descriptor("Num. Sources", QVValueInteger, 4, PropertyNumSources);
    Add(host, 1, d, nullptr);
  }
  {
    QVPropertyDescriptor d = Descriptor("Signal Length", QVValueInteger, 4, PropertyBlockLength);
    Add(host, 1, d, nullptr);
  }
  {
    QVPropertyDescriptor d = Descriptor("Mic Distance [m]", QVValueDouble, 8, PropertyMicDistance);
    Add(host, 1, d, nullptr);
  }
  {
    QVPropertyDescriptor d = Descriptor("Num Mic", QVValueInteger, 4, PropertyNumMics);
    Add(host, 1, d, nullptr);
  }
  {
    QVPropertyDescriptor d = Descriptor("I/O structure", QVValueBoolean, 1, PropertyIoStructure);
    QVTwoTexts texts = TwoTexts("Serial", "Parallel");
    Add(host, 1, d, &texts);
  }
}
