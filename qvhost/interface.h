// The host interface as the stand-in host sees it, declared from the written contract and
// independently of the plug-in's own declaration: a mismatch between the two shows up as a
// failing test instead of the same mistake on both sides.
//
// "int" values are 32 bits; references are pointer-sized (32 bits on the 32-bit Windows
// build, 64 bits natively), and records use natural alignment.
#pragma once

#include <cstddef>
#include <cstdint>

// The table entries are member functions of the host's class on 32-bit Windows.
#if defined(_WIN32) && defined(__i386__)
#  define QVHOST_THISCALL __attribute__((thiscall))
// thiscall on functions that are not class members is a GCC extension, which -Wpedantic
// reports; it is exactly the convention the host calls with, so that report is silenced.
#  pragma GCC diagnostic ignored "-Wattributes"
#else
#  define QVHOST_THISCALL
#endif

namespace qvhost {

struct Effect;
struct PinFormat;

// The host's callback (C convention). b carries a record's address where the code has one.
using Callback = int32_t (*)(Effect* effect, int32_t code, int32_t a, intptr_t b);

// The three exports (C convention, undecorated names).
using DefPropsFunction = void (*)(char* name12, int32_t* value, int32_t* counts5);
using LoadEffectFunction = Effect* (*)(Callback callback, int32_t b, int32_t c);
using UnLoadEffectFunction = int32_t (*)(Effect* effect);

inline constexpr const char* kDefPropsName = "QVKARBDefProps";
inline constexpr const char* kLoadEffectName = "LoadEffect";
inline constexpr const char* kUnLoadEffectName = "UnLoadEffect";

// Callback codes.
namespace code {
inline constexpr int32_t kInputPinCount = 2;     // a: count
inline constexpr int32_t kOutputPinCount = 3;    // a: count
inline constexpr int32_t kInputPinFormat = 6;    // a: pin index, b: PinFormat
inline constexpr int32_t kOutputPinFormat = 7;   // a: pin index, b: PinFormat
inline constexpr int32_t kPinFormatQuery = 9;    // a: pin index, b: PinFormat the host fills in
inline constexpr int32_t kHostValue = 11;        // (0, 1): buffer length; (1, 1): sampling rate
inline constexpr int32_t kSampleScale = 17;      // (1, 0)
inline constexpr int32_t kAddProperty = 27;      // a: 1 (0 for the direction text), b: descriptor
inline constexpr int32_t kPropertyChanged = 29;  // a: property identifier
inline constexpr int32_t kPropertyEnabled = 30;  // a: 2, b: descriptor (enabled, identifier)
inline constexpr int32_t k129 = 129;
inline constexpr int32_t k130 = 130;
}  // namespace code

// Pin data types.
inline constexpr int32_t kPinOneChannel = 2;
inline constexpr int32_t kPinVector = 65;
inline constexpr int32_t kPinSingleValue = 320;

// Property value types.
inline constexpr int32_t kValueInteger = 4;
inline constexpr int32_t kValueDouble = 7;
inline constexpr int32_t kValueText = 8;
inline constexpr int32_t kValueBoolean = 9;

// Kind records.
inline constexpr int32_t kKindRange = 1;
inline constexpr int32_t kKindOptions = 2;
inline constexpr int32_t kKindTwoTexts = 4;

inline constexpr size_t kNameBytes = 12;
inline constexpr size_t kLabelBytes = 280;

// A pin as Process receives it: the sample buffer first; the rest is the host's own.
struct Pin {
  double* samples;
};

// 60 bytes.
struct PinFormat {
  int32_t hostWord;  // 0
  int32_t dataType;  // 4
  uint8_t input;     // 8: 1 input, 0 output
  uint8_t gap[3];
  int32_t values;       // 12: values per host buffer
  int32_t valuesAgain;  // 16
  uint8_t tail[40];     // 20..59
};

// 300 bytes on the 32-bit build, 304 natively.
struct PropertyDescriptor {
  char label[kLabelBytes];  // 0
  uint8_t enabled;          // 280
  uint8_t display;          // 281
  uint8_t gap[2];
  int32_t valueType;   // 284
  int32_t valueBytes;  // 288
  int32_t id;          // 292
  intptr_t kind;       // 296: address of a kind record, or 0
};

// Kind 1, 32 bytes.
struct RangeKind {
  int32_t kind;
  int32_t bytes;
  uint8_t one;  // 8
  uint8_t gap[3];
  int32_t zero;    // 12
  double maximum;  // 16
  double minimum;  // 24
};

// One option, 288 bytes on the 32-bit build, 296 natively.
struct OptionEntry {
  char text[kLabelBytes];  // 0
  intptr_t value;          // 280: address of the option's 32-bit value
  uint8_t spare[4];
};

// Kind 2, 16 bytes on the 32-bit build, 24 natively.
struct OptionsKind {
  int32_t kind;
  int32_t bytes;
  int32_t count;     // 8
  intptr_t entries;  // 12 (16 natively): address of count OptionEntry
};

// Kind 4, 572 bytes.
struct TwoTextsKind {
  int32_t kind;
  int32_t bytes;
  char forOne[kLabelBytes];   // 8
  char forZero[kLabelBytes];  // 288
  int32_t zero;               // 568
};

// The table of operations, called by position; the effect object comes first.
struct Table {
  /*  1 */ Effect*(QVHOST_THISCALL* destroy)(Effect*, int32_t flags);
  /*  2 */ void(QVHOST_THISCALL* getName)(Effect*, char* text12);
  /*  3 */ void(QVHOST_THISCALL* reset)(Effect*);
  /*  4 */ int32_t(QVHOST_THISCALL* process)(Effect*, Pin** inputs, Pin** outputs, int32_t unused);
  /*  5 */ void(QVHOST_THISCALL* hookA)(Effect*);
  /*  6 */ int32_t(QVHOST_THISCALL* getPinName)(Effect*, int32_t index, int32_t direction,
                                                char* text);
  /*  7 */ int32_t(QVHOST_THISCALL* sendCode129)(Effect*);
  /*  8 */ int32_t(QVHOST_THISCALL* sendCode130)(Effect*);
  /*  9 */ int32_t(QVHOST_THISCALL* changeInputPinCount)(Effect*, int32_t count, int32_t extra);
  /* 10 */ int32_t(QVHOST_THISCALL* changeOutputPinCount)(Effect*, int32_t count, int32_t extra);
  /* 11 */ void(QVHOST_THISCALL* setProperty)(Effect*, int32_t id, const void* value,
                                              int32_t extra);
  /* 12 */ int32_t(QVHOST_THISCALL* getProperty)(Effect*, int32_t id, void* result);
  /* 13 */ int32_t(QVHOST_THISCALL* getPinFormat)(Effect*, int32_t index, int32_t direction,
                                                  PinFormat*);
  /* 14 */ int32_t(QVHOST_THISCALL* hookB)(Effect*);
  /* 15 */ int32_t(QVHOST_THISCALL* hookC)(Effect*, int32_t);
  /* 16 */ int32_t(QVHOST_THISCALL* hookD)(Effect*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                           int32_t, int32_t);
  /* 17 */ int32_t(QVHOST_THISCALL* hookE)(Effect*, int32_t, int32_t);
  /* 18 */ void(QVHOST_THISCALL* hookF)(Effect*);
  /* 19 */ void(QVHOST_THISCALL* hookG)(Effect*);
  /* 20 */ void(QVHOST_THISCALL* sampleRateChanged)(Effect*, int32_t rate, int32_t selector);
  /* 21 */ void(QVHOST_THISCALL* bufferLengthChanged)(Effect*, int32_t length, int32_t selector);
  /* 22 */ void(QVHOST_THISCALL* hookH)(Effect*, int32_t, int32_t, int32_t);
  /* 23 */ int32_t(QVHOST_THISCALL* hookI)(Effect*, int32_t, int32_t, int32_t);
  /* 24 */ int32_t(QVHOST_THISCALL* hookJ)(Effect*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                           int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  /* 25 */ int32_t(QVHOST_THISCALL* hookK)(Effect*, int32_t, int32_t, int32_t, int32_t);
  /* 26 */ void(QVHOST_THISCALL* registerProperties)(Effect*);
};

// The base part of the effect object, which the host may read directly.
struct Effect {
  const Table* table;
  Callback callback;
  uint32_t unused[3];
  uint8_t byte;
  int32_t creationValueB;
  int32_t words[2];
  int32_t creationValueC;
  int32_t lastWord;
};

#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(Effect, callback) == 4 && offsetof(Effect, byte) == 20);
static_assert(offsetof(Effect, creationValueB) == 24 && offsetof(Effect, words) == 28);
static_assert(offsetof(Effect, creationValueC) == 36 && offsetof(Effect, lastWord) == 40);
static_assert(sizeof(Effect) == 44);
static_assert(sizeof(PropertyDescriptor) == 300 && offsetof(PropertyDescriptor, kind) == 296);
static_assert(sizeof(OptionEntry) == 288);
static_assert(sizeof(OptionsKind) == 16 && offsetof(OptionsKind, entries) == 12);
static_assert(sizeof(Table) == 26 * 4);
#else
static_assert(offsetof(Effect, callback) == 8 && offsetof(Effect, byte) == 28);
static_assert(offsetof(Effect, creationValueB) == 32 && offsetof(Effect, words) == 36);
static_assert(offsetof(Effect, creationValueC) == 44 && offsetof(Effect, lastWord) == 48);
static_assert(sizeof(PropertyDescriptor) == 304 && offsetof(PropertyDescriptor, kind) == 296);
static_assert(sizeof(OptionEntry) == 296);
static_assert(sizeof(OptionsKind) == 24 && offsetof(OptionsKind, entries) == 16);
#endif
static_assert(sizeof(PinFormat) == 60 && offsetof(PinFormat, values) == 12 &&
              offsetof(PinFormat, valuesAgain) == 16);
static_assert(offsetof(PropertyDescriptor, enabled) == 280 &&
              offsetof(PropertyDescriptor, display) == 281);
static_assert(offsetof(PropertyDescriptor, valueType) == 284 &&
              offsetof(PropertyDescriptor, valueBytes) == 288);
static_assert(offsetof(PropertyDescriptor, id) == 292);
static_assert(sizeof(RangeKind) == 32 && offsetof(RangeKind, maximum) == 16 &&
              offsetof(RangeKind, minimum) == 24);
static_assert(sizeof(TwoTextsKind) == 572 && offsetof(TwoTextsKind, forZero) == 288);
static_assert(offsetof(TwoTextsKind, zero) == 568);

}  // namespace qvhost
