// A plug-in made only to check the stand-in host: every table entry answers with its own
// position (plus its arguments), so a host that calls the wrong slot is caught, and its
// requests carry every kind of record the host has to decode.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qvhost/interface.h"

#if defined(_WIN32)
#  define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the entry points findable by name even when the library is built with
// hidden symbols.
#  define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace qvhost;

namespace {

// The host sees only the Effect part. The object comes from calloc and goes back through free, so
// its members must stay plain data that needs no constructor or destructor.
struct Probe : Effect {
  int32_t answers[3];   // to codes 11 (0, 1), 11 (1, 1) and 17 (1, 0)
  PinFormat queried;    // what the host filled in for code 9
  int32_t queryAnswer;  // and what it answered
};

Probe* P(Effect* e) { return static_cast<Probe*>(e); }

// Every request goes out through the callback stored in the object, so LoadEffect has to set that
// field before it asks anything.
int32_t Ask(Effect* e, int32_t code, int32_t a, intptr_t b) { return e->callback(e, code, a, b); }

// These are static because the option entries carry their addresses, which must still be valid
// after Register returns. The unsorted order exposes a host that mixes up position and value.
const int32_t kOptionValues[3] = {32, 8, 16};

// Runs when property 2 is set. All records below live on this stack frame, so the host has to
// decode them during the callback; their addresses mean nothing afterwards.
void Register(Effect* e) {
  PropertyDescriptor d{};
  std::strcpy(d.label, "Range");
  d.enabled = 1;
  d.valueType = kValueDouble;
  d.valueBytes = 8;
  d.id = 6;
  // The maximum comes before the minimum in this record: 4.0 is the upper limit and 1.0 the lower.
  RangeKind range{kKindRange, sizeof(RangeKind), 1, {}, 0, 4.0, 1.0};
  d.kind = reinterpret_cast<intptr_t>(&range);
  Ask(e, code::kAddProperty, 1, reinterpret_cast<intptr_t>(&d));

  PropertyDescriptor o{};
  std::strcpy(o.label, "Options");
  o.enabled = 1;
  o.valueType = kValueInteger;
  o.valueBytes = 4;
  o.id = 4;
  OptionEntry entries[3]{};
  const char* texts[3] = {"First", "Second", "Third"};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(entries[i].text, texts[i]);
    entries[i].value = reinterpret_cast<intptr_t>(&kOptionValues[i]);
  }
  // The count of 3 has to match the entries array, since it tells the host how many entries to
  // read from the address.
  OptionsKind list{kKindOptions, sizeof(OptionsKind), 3, reinterpret_cast<intptr_t>(entries)};
  o.kind = reinterpret_cast<intptr_t>(&list);
  Ask(e, code::kAddProperty, 1, reinterpret_cast<intptr_t>(&o));

  PropertyDescriptor t{};
  std::strcpy(t.label, "Texts");
  t.enabled = 1;
  t.valueType = kValueBoolean;
  t.valueBytes = 1;
  t.id = 2;
  TwoTextsKind two{};
  two.kind = kKindTwoTexts;
  two.bytes = sizeof(TwoTextsKind);
  std::strcpy(two.forOne, "Serial");
  std::strcpy(two.forZero, "Parallel");
  t.kind = reinterpret_cast<intptr_t>(&two);
  Ask(e, code::kAddProperty, 1, reinterpret_cast<intptr_t>(&t));

  // The kind address stays zero here, so this is the case where the host must not look for a kind
  // record. It is also the one registration sent with 0 as its first argument.
  PropertyDescriptor x{};
  std::strcpy(x.label, "Plain text");
  x.display = 1;
  x.valueType = kValueText;
  x.valueBytes = 1024;
  x.id = 10;
  Ask(e, code::kAddProperty, 0, reinterpret_cast<intptr_t>(&x));

  // Only the identifier and the enabled flag are set; the label stays empty.
  PropertyDescriptor enable{};
  enable.enabled = 1;
  enable.id = 11;
  Ask(e, code::kPropertyEnabled, 2, reinterpret_cast<intptr_t>(&enable));
}

// Two inputs of 100 values, outputs of 100, 100 and 8 values; then a query for output 2.
void Announce(Effect* e, int32_t query) {
  Ask(e, code::kInputPinCount, 2, 0);
  Ask(e, code::kOutputPinCount, 3, 0);
  // One record is changed and sent again for all five pins, so a host that kept its address
  // instead of its contents would end up with the last format everywhere.
  PinFormat f{};
  f.dataType = kPinOneChannel;
  f.values = f.valuesAgain = 100;
  f.input = 1;
  Ask(e, code::kInputPinFormat, 0, reinterpret_cast<intptr_t>(&f));
  Ask(e, code::kInputPinFormat, 1, reinterpret_cast<intptr_t>(&f));
  f.input = 0;
  Ask(e, code::kOutputPinFormat, 0, reinterpret_cast<intptr_t>(&f));
  Ask(e, code::kOutputPinFormat, 1, reinterpret_cast<intptr_t>(&f));
  f.dataType = kPinVector;
  f.values = f.valuesAgain = 8;
  Ask(e, code::kOutputPinFormat, 2, reinterpret_cast<intptr_t>(&f));
  Probe* p = P(e);
  // Clearing the record first makes a query for an unknown pin, such as 5, read back as zeros
  // instead of an earlier answer.
  p->queried = PinFormat{};
  p->queryAnswer = Ask(e, code::kPinFormatQuery, query, reinterpret_cast<intptr_t>(&p->queried));
}

// Bit 0 of the flags asks for the memory to be released as well; UnLoadEffect passes 1. The free
// matches the calloc in LoadEffect.
Effect* QVHOST_THISCALL Destroy(Effect* e, int32_t flags) {
  if ((flags & 1) != 0) std::free(e);
  return e;
}
void QVHOST_THISCALL GetName(Effect* e, char* text) {
  // Twelve bytes are copied: five letters, six written zeros and the literal's own terminator.
  std::memcpy(text, "Probe\0\0\0\0\0\0", 12);
  (void)e;
}
// Entries without a result report their position as a request code instead. Positions count from 1
// in kProbeTable, so the third entry sends 1003.
void QVHOST_THISCALL Reset(Effect* e) { Ask(e, 1003, 0, 0); }
// Output 0 := input 0 + input 1; output 2 holds the number of pins it was given a buffer for.
int32_t QVHOST_THISCALL Process(Effect*, Pin** in, Pin** out, int32_t unused) {
  // The fixed 100 is the length Announce gives these pins, so property 1 must be set before
  // Process is called.
  for (int i = 0; i < 100; ++i) out[0]->samples[i] = in[0]->samples[i] + in[1]->samples[i];
  // This writes 1 when output 1 has samples and 0 when its pointer is null.
  out[2]->samples[0] = out[1]->samples != nullptr ? 1.0 : 0.0;
  return 1004 + unused;
}
void QVHOST_THISCALL HookA(Effect* e) { Ask(e, 1005, 0, 0); }
int32_t QVHOST_THISCALL GetPinName(Effect*, int32_t index, int32_t direction, char* text) {
  // Index 2 with direction 1 gives "c1", so swapped arguments show up in the text.
  text[0] = static_cast<char>('a' + index);
  text[1] = static_cast<char>('0' + direction);
  text[2] = 0;
  return 1006;
}
// Adding the position to the host's answer checks both at once: an answer of 100000 comes back as
// 101007.
int32_t QVHOST_THISCALL SendCode129(Effect* e) { return Ask(e, code::k129, 0, 0) + 1007; }
int32_t QVHOST_THISCALL SendCode130(Effect* e) { return Ask(e, code::k130, 0, 0) + 1008; }
int32_t QVHOST_THISCALL ChangeInputPinCount(Effect*, int32_t count, int32_t extra) {
  // Weighting the count by ten tells the two arguments apart: (3, 4) gives 1043, while swapped
  // they would give 1052.
  return 1009 + count * 10 + extra;
}
int32_t QVHOST_THISCALL ChangeOutputPinCount(Effect*, int32_t count, int32_t extra) {
  return 1010 + count * 10 + extra;
}
void QVHOST_THISCALL SetProperty(Effect* e, int32_t id, const void* value, int32_t extra) {
  // Identifiers act as commands here. The value is read as an integer for 1 and 3 only; for 2 it
  // is ignored.
  if (id == 1) Announce(e, *static_cast<const int32_t*>(value));
  if (id == 2) Register(e);
  if (id == 3) Ask(e, 1011, *static_cast<const int32_t*>(value), extra);
}
// 1: the answers to the construction's requests; 2: the format the host filled in for code 9;
// 3: the host's answer to code 9; 4 to 6: a text, a double and a byte.
int32_t QVHOST_THISCALL GetProperty(Effect* e, int32_t id, void* result) {
  // Identifiers 1 and 2 copy a whole array or record, so the caller's field must have room for it,
  // and they still return 1012 at the end.
  if (id == 1) std::memcpy(result, P(e)->answers, sizeof P(e)->answers);
  if (id == 2) std::memcpy(result, &P(e)->queried, sizeof(PinFormat));
  // Returns before the result pointer is touched, so a caller may pass null for this identifier.
  if (id == 3) return P(e)->queryAnswer;
  if (id == 4) std::strcpy(static_cast<char*>(result), "-12.5 3.25");
  if (id == 5) *static_cast<double*>(result) = 0.95;
  if (id == 6) *static_cast<uint8_t*>(result) = 1;
  if (id >= 4 && id <= 6) return 1;
  return 1012;
}
int32_t QVHOST_THISCALL GetPinFormat(Effect*, int32_t index, int32_t direction, PinFormat* record) {
  // Indexes above 2 leave the record alone, which lets a test ask for a pin that has no format.
  if (index > 2) return -1;
  record->dataType = kPinOneChannel;
  record->input = direction == 0 ? 1 : 0;
  // Index and direction both show in the size: input 1 gives 20 values and output 2 gives 31.
  record->values = record->valuesAgain = 10 * (index + 1) + direction;
  return 1013;
}
int32_t QVHOST_THISCALL HookB(Effect*) { return 1014; }
int32_t QVHOST_THISCALL HookC(Effect*, int32_t a) { return 1015 + a; }
int32_t QVHOST_THISCALL HookD(Effect*, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                              int32_t f, int32_t g) {
  // The last argument counts a hundredfold, so a host that drops or shifts arguments gets a
  // different sum.
  return 1016 + a + b + c + d + e + f + g * 100;
}
int32_t QVHOST_THISCALL HookE(Effect*, int32_t a, int32_t b) { return 1017 + a + b * 100; }
void QVHOST_THISCALL HookF(Effect* e) { Ask(e, 1018, 0, 0); }
void QVHOST_THISCALL HookG(Effect* e) { Ask(e, 1019, 0, 0); }
void QVHOST_THISCALL SampleRateChanged(Effect* e, int32_t rate, int32_t selector) {
  Ask(e, 1020, rate, selector);
}
void QVHOST_THISCALL BufferLengthChanged(Effect* e, int32_t length, int32_t selector) {
  Ask(e, 1021, length, selector);
}
// A request carries two numbers, so the first two arguments are added together.
void QVHOST_THISCALL HookH(Effect* e, int32_t a, int32_t b, int32_t c) { Ask(e, 1022, a + b, c); }
int32_t QVHOST_THISCALL HookI(Effect*, int32_t a, int32_t b, int32_t c) {
  return 1023 + a + b + c * 100;
}
int32_t QVHOST_THISCALL HookJ(Effect*, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                              int32_t f, int32_t g, int32_t h, int32_t i, int32_t j, int32_t k) {
  return 1024 + a + b + c + d + e + f + g + h + i + j + k * 100;
}
int32_t QVHOST_THISCALL HookK(Effect*, int32_t a, int32_t b, int32_t c, int32_t d) {
  return 1025 + a + b + c + d * 100;
}
void QVHOST_THISCALL RegisterProperties(Effect* e) { Ask(e, 1026, 0, 0); }

// The order is the contract: each entry must stay at the position its answer names, or the slot
// checks in the tests lose their meaning.
const Table kProbeTable = {Destroy,
                           GetName,
                           Reset,
                           Process,
                           HookA,
                           GetPinName,
                           SendCode129,
                           SendCode130,
                           ChangeInputPinCount,
                           ChangeOutputPinCount,
                           SetProperty,
                           GetProperty,
                           GetPinFormat,
                           HookB,
                           HookC,
                           HookD,
                           HookE,
                           HookF,
                           HookG,
                           SampleRateChanged,
                           BufferLengthChanged,
                           HookH,
                           HookI,
                           HookJ,
                           HookK,
                           RegisterProperties};

}  // namespace

PROBE_EXPORT void QVKARBDefProps(char* name, int32_t* value, int32_t* counts) {
  std::memcpy(name, "Probe\0\0\0\0\0\0", 12);
  *value = 1;
  // Only the first count is written, and none when the host passes null. The second keeps whatever
  // the host put there.
  if (counts != nullptr) counts[0] = 2;
}

PROBE_EXPORT Effect* LoadEffect(Callback callback, int32_t b, int32_t c) {
  // Zeroed memory makes the queried record and its answer start at 0 before any announcement.
  auto* p = static_cast<Probe*>(std::calloc(1, sizeof(Probe)));
  if (p == nullptr) return nullptr;
  p->table = &kProbeTable;
  p->callback = callback;
  p->creationValueB = b;
  p->creationValueC = c;
  // The order of the three requests matters to the tests, which expect code 17 as the third one
  // recorded.
  p->answers[0] = Ask(p, code::kHostValue, 0, 1);
  p->answers[1] = Ask(p, code::kHostValue, 1, 1);
  p->answers[2] = Ask(p, code::kSampleScale, 1, 0);
  return p;
}

PROBE_EXPORT int32_t UnLoadEffect(Effect* e) {
  // Goes through the table as a host would, with flag 1 so that the memory is freed too. Null is
  // accepted and also answers 1.
  if (e != nullptr) e->table->destroy(e, 1);
  return 1;
}
