// The host interface as the plug-in sees it: the base part of the effect object, the table of
// operations the host calls by position, the host callback and its codes, and the records the
// plug-in hands to the host. This is a leaf header: any folder of the plug-in may include it.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#  define QV_THISCALL __attribute__((thiscall))
// thiscall on functions that are not class members is a GCC extension, which -Wpedantic
// reports; it is exactly the convention the host calls with, so that report is silenced.
#  pragma GCC diagnostic ignored "-Wattributes"
#else
#  define QV_THISCALL
#endif

#if defined(_WIN32)
#  define QV_EXPORT extern "C"
#else
#  define QV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

struct QVEffect;
struct QVPinFormat;

// The host's callback, C convention: b carries the record or descriptor where a code has one.
using QVHostCallback = int32_t (*)(QVEffect* effect, int32_t code, int32_t a, intptr_t b);

// Codes the plug-in sends through the callback.
enum QVHostCode : int32_t {
  QVCodeInputPinCount = 2,     // a: input pin count
  QVCodeOutputPinCount = 3,    // a: output pin count
  QVCodeInputPinFormat = 6,    // a: input pin index, b: pin-format record
  QVCodeOutputPinFormat = 7,   // a: output pin index, b: pin-format record
  QVCodeQueryPinFormat = 9,    // a: pin index, b: record the host fills in
  QVCodeHostValue = 11,        // a 0: buffer length, a 1: sampling rate (b 1)
  QVCodeReferenceLevel = 17,   // a 1, b 0: answer 2 selects the 32-bit reference level
  QVCodeAddProperty = 27,      // a 1 (0 for the direction text), b: property descriptor
  QVCodePropertyChanged = 29,  // a: property identifier
  QVCodePropertyEnabled = 30,  // a 2, b: descriptor with only enabled flag and identifier set
  QVCode129 = 129,
  QVCode130 = 130,
};

// A pin as the host hands it to Process: its first field is its sample buffer (may be null on
// an output pin); the rest of the host's pin record is the host's.
struct QVPin {
  double* samples;
};

inline constexpr int kQVNameSize = 12;    // GetName and QVKARBDefProps text field
inline constexpr int kQVLabelSize = 280;  // property label and option texts
inline constexpr int kQVDirectionTextSize = 1024;

enum QVPinDataType : int32_t {
  QVPinOneChannel = 2,
  QVPinVector = 65,
  QVPinSingleValue = 320,
};

// Pin-format record, 60 bytes, zero-filled before use.
struct QVPinFormat {
  int32_t hostValue;  // 0: the host's
  int32_t dataType;   // 4: QVPinDataType
  uint8_t isInput;    // 8: 1 input pin, 0 output pin
  uint8_t pad0[3];
  int32_t valueCount;   // 12: values per host buffer
  int32_t valueCount2;  // 16: the same, written twice
  uint8_t zero[40];     // 20..59
};

enum QVValueType : int32_t {
  QVValueInteger = 4,
  QVValueDouble = 7,
  QVValueText = 8,
  QVValueBoolean = 9,
};

enum QVKind : int32_t {
  QVKindRange = 1,
  QVKindOptionList = 2,
  QVKindTwoTexts = 4,
};

// Property descriptor, 300 bytes on the 32-bit build (304 native).
struct QVPropertyDescriptor {
  char label[kQVLabelSize];  // 0: zero-terminated
  uint8_t enabled;           // 280: 1 editable, 0 not
  uint8_t display;           // 281: 1 only for the direction text
  uint8_t pad0[2];
  int32_t valueType;    // 284: QVValueType
  int32_t valueSize;    // 288: bytes (4, 8, 1024, 1)
  int32_t identifier;   // 292
  intptr_t kindRecord;  // 296: reference to a kind record, or 0
};

// Range kind record, 32 bytes.
struct QVRangeRecord {
  int32_t kind;  // QVKindRange
  int32_t size;  // 32
  uint8_t flag;  // 8: 1
  uint8_t pad0[3];
  int32_t zero;    // 12
  double maximum;  // 16
  double minimum;  // 24
};

// One entry of an option list, 288 bytes on the 32-bit build (296 native).
struct QVOptionEntry {
  char text[kQVLabelSize];  // 0: zero-terminated
  intptr_t value;           // 280: reference to the option's 32-bit value
  uint8_t spare[4];         // left as they are
};

// Option-list kind record, 16 bytes on the 32-bit build (24 native).
struct QVOptionList {
  int32_t kind;      // QVKindOptionList
  int32_t size;      // the record's size on the build that wrote it
  int32_t count;     // 8
  intptr_t entries;  // 12 (native 16): reference to count QVOptionEntry
};

// Two-texts kind record, 572 bytes.
struct QVTwoTexts {
  int32_t kind;                    // QVKindTwoTexts
  int32_t size;                    // 572
  char textForOne[kQVLabelSize];   // 8
  char textForZero[kQVLabelSize];  // 288
  int32_t zero;                    // 568
};

// The entries of QVKARBDefProps' counts, by position. The third is the host's and is left as it
// is; the plug-in only supplies the fixed values of the fourth and fifth, whose use is the host's.
enum QVDefPropsEntry : int {
  QVDefInputPins = 0,
  QVDefOutputPins = 1,
  QVDefHostEntry = 2,
  QVDefFourthEntry = 3,
  QVDefFifthEntry = 4,
};

// The table of operations, called by position; every entry takes the effect object first.
// Each slot carries the contract of the plug-in's entry there (its own or the inherited base):
//   [processing] allocates nothing and never calls the host: fit for the processing thread
//   [storage]    may obtain or release working storage (and may fail to; nothing is reported)
//   [releases]   gives storage back, obtains none
//   [host]       calls back into the host, on the calling thread
//   [plain]      none of these: reads the object, writes the object or the caller's record
struct QVEffectTable {
  // [releases] Frees self when bit 0 of flags is set.
  /*  1 */ QVEffect*(QV_THISCALL* destroy)(QVEffect* self, int32_t flags);
  // [plain] Fills a 12-byte field.
  /*  2 */ void(QV_THISCALL* getName)(QVEffect* self, char* text);
  // [processing] Called between buffers.
  /*  3 */ void(QV_THISCALL* reset)(QVEffect* self);
  // [processing]
  /*  4 */ int32_t(QV_THISCALL* process)(QVEffect* self, QVPin** inputs, QVPin** outputs,
                                         int32_t unused);
  // [plain]
  /*  5 */ void(QV_THISCALL* hookA)(QVEffect* self);
  // [plain]
  /*  6 */ int32_t(QV_THISCALL* getPinName)(QVEffect* self, int32_t index, int32_t direction,
                                            char* text);
  // [host]
  /*  7 */ int32_t(QV_THISCALL* sendCode129)(QVEffect* self);
  // [host]
  /*  8 */ int32_t(QV_THISCALL* sendCode130)(QVEffect* self);
  // [host]
  /*  9 */ int32_t(QV_THISCALL* changeInputPinCount)(QVEffect* self, int32_t count, int32_t extra);
  // [host]
  /* 10 */ int32_t(QV_THISCALL* changeOutputPinCount)(QVEffect* self, int32_t count, int32_t extra);
  // [storage] [host]
  /* 11 */ void(QV_THISCALL* setProperty)(QVEffect* self, int32_t id, const void* value,
                                          int32_t extra);
  // [plain]
  /* 12 */ int32_t(QV_THISCALL* getProperty)(QVEffect* self, int32_t id, void* result);
  // [plain]
  /* 13 */ int32_t(QV_THISCALL* getPinFormat)(QVEffect* self, int32_t index, int32_t direction,
                                              QVPinFormat* record);
  // [plain]
  /* 14 */ int32_t(QV_THISCALL* hookB)(QVEffect* self);
  // [plain]
  /* 15 */ int32_t(QV_THISCALL* hookC)(QVEffect* self, int32_t a);
  // [plain]
  /* 16 */ int32_t(QV_THISCALL* hookD)(QVEffect* self, int32_t a, int32_t b, int32_t c, int32_t d,
                                       int32_t e, int32_t f, int32_t g);
  // [plain]
  /* 17 */ int32_t(QV_THISCALL* hookE)(QVEffect* self, int32_t a, int32_t b);
  // [plain]
  /* 18 */ void(QV_THISCALL* hookF)(QVEffect* self);
  // [plain]
  /* 19 */ void(QV_THISCALL* hookG)(QVEffect* self);
  // [storage]
  /* 20 */ void(QV_THISCALL* sampleRateChanged)(QVEffect* self, int32_t rate, int32_t selector);
  // [storage] [host]
  /* 21 */ void(QV_THISCALL* bufferLengthChanged)(QVEffect* self, int32_t length, int32_t selector);
  // [plain]
  /* 22 */ void(QV_THISCALL* hookH)(QVEffect* self, int32_t a, int32_t b, int32_t c);
  // [plain]
  /* 23 */ int32_t(QV_THISCALL* hookI)(QVEffect* self, int32_t a, int32_t b, int32_t c);
  // [plain]
  /* 24 */ int32_t(QV_THISCALL* hookJ)(QVEffect* self, int32_t a, int32_t b, int32_t c, int32_t d,
                                       int32_t e, int32_t f, int32_t g, int32_t h, int32_t i,
                                       int32_t j, int32_t k);
  // [plain]
  /* 25 */ int32_t(QV_THISCALL* hookK)(QVEffect* self, int32_t a, int32_t b, int32_t c, int32_t d);
  // [host] The descriptors and their records live on the stack for the call.
  /* 26 */ void(QV_THISCALL* registerProperties)(QVEffect* self);
};

// The base part of the effect object; the host may read it directly.
struct QVEffect {
  const QVEffectTable* table;   // 0
  QVHostCallback hostCallback;  // 4 (native 8)
  int32_t unusedWords[3];       // neither set nor read by the plug-in
  uint8_t flagByte;             // 20 (native 28): 0
  int32_t creationValueB;       // 24 (native 32)
  int32_t zeroWords[2];         // 28, 32: 0 and 0
  int32_t creationValueC;       // 36 (native 44)
  int32_t lastWord;             // 40 (native 48): 2
};

#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(QVEffect, table) == 0, "the host reads the base part directly");
static_assert(offsetof(QVEffect, hostCallback) == 4);
static_assert(offsetof(QVEffect, unusedWords) == 8);
static_assert(offsetof(QVEffect, flagByte) == 20);
static_assert(offsetof(QVEffect, creationValueB) == 24);
static_assert(offsetof(QVEffect, zeroWords) == 28);
static_assert(offsetof(QVEffect, creationValueC) == 36);
static_assert(offsetof(QVEffect, lastWord) == 40);
static_assert(sizeof(QVEffect) == 44);
static_assert(sizeof(QVPropertyDescriptor) == 300);
static_assert(offsetof(QVPropertyDescriptor, kindRecord) == 296);
static_assert(sizeof(QVOptionEntry) == 288);
static_assert(sizeof(QVOptionList) == 16);
static_assert(offsetof(QVOptionList, entries) == 12);
static_assert(sizeof(QVEffectTable) == 26 * 4);
#else
static_assert(offsetof(QVEffect, hostCallback) == 8);
static_assert(offsetof(QVEffect, flagByte) == 28);
static_assert(offsetof(QVEffect, creationValueB) == 32);
static_assert(offsetof(QVEffect, creationValueC) == 44);
static_assert(offsetof(QVEffect, lastWord) == 48);
static_assert(sizeof(QVPropertyDescriptor) == 304);
static_assert(sizeof(QVOptionEntry) == 296);
static_assert(sizeof(QVOptionList) == 24);
static_assert(sizeof(QVEffectTable) == 26 * sizeof(void*));
#endif
static_assert(sizeof(QVPinFormat) == 60);
static_assert(offsetof(QVPinFormat, dataType) == 4 && offsetof(QVPinFormat, isInput) == 8);
static_assert(offsetof(QVPinFormat, valueCount) == 12 && offsetof(QVPinFormat, valueCount2) == 16);
static_assert(offsetof(QVOptionEntry, value) == 280);
static_assert(offsetof(QVOptionList, count) == 8);
static_assert(offsetof(QVRangeRecord, flag) == 8 && offsetof(QVRangeRecord, zero) == 12);
static_assert(offsetof(QVRangeRecord, minimum) == 24);
static_assert(offsetof(QVTwoTexts, textForOne) == 8 && offsetof(QVTwoTexts, zero) == 568);
static_assert(offsetof(QVPropertyDescriptor, display) == 281 &&
              offsetof(QVPropertyDescriptor, valueSize) == 288);
static_assert(offsetof(QVPropertyDescriptor, kindRecord) == 296);
static_assert(offsetof(QVPropertyDescriptor, enabled) == 280);
static_assert(offsetof(QVPropertyDescriptor, valueType) == 284);
static_assert(offsetof(QVPropertyDescriptor, identifier) == 292);
static_assert(sizeof(QVRangeRecord) == 32);
static_assert(offsetof(QVRangeRecord, maximum) == 16);
static_assert(sizeof(QVTwoTexts) == 572);
static_assert(offsetof(QVTwoTexts, textForZero) == 288);
