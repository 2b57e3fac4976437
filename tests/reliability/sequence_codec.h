// The byte format of a call sequence: how a fuzzer's input (or a hand-written seed) becomes
// host calls and their arguments. Every read succeeds: an exhausted input reads as zeros.
//
// A value is a tag byte and its operand: tag % 4 == 0 takes the raw little-endian bytes, 1 picks
// an entry of a table of edge values, 2 a small signed value from one byte, 3 a scaled value
// (a power of two for integers, a signed byte times a power of two for doubles). For integers
// tag % 8 of 4 to 7 also reads a small signed value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace reliability {

// The operations of a sequence, one byte each (taken modulo the count).
enum class Op : uint8_t {
  SetProperty,          // identifier, then a value of that property's type
  GetProperty,          // identifier
  SampleRateChanged,    // rate, selector
  BufferLengthChanged,  // length, selector
  Reset,
  RegisterProperties,
  GetPinName,       // index, direction
  GetPinFormat,     // index, direction
  Process,          // signal (see SignalKind), then a mask of output pins given no buffer
  FailAllocation,   // k: the k-th allocation of the next operation fails
  OtherEntry,       // which inherited or minor entry, then its arguments
  AdoptPinFormats,  // the host asks GetPinFormat for every pin again
  Count
};

enum class SignalKind : uint8_t {
  Silence,
  PlaneWave,  // amplitude, delay per microphone, frequency, noise
  RawValues,  // n, then n doubles repeated over every channel
  Sprinkled,  // a plane wave with one value (any double) at every stride-th sample
  Constant,   // one double everywhere
  Count
};

// The identifiers a sequence usually names: the eleven registered ones and 11.
inline constexpr int32_t kPropertyIds[] = {0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
inline constexpr size_t kPropertyIdCount = sizeof kPropertyIds / sizeof kPropertyIds[0];

// How a SetProperty operation reads the value of a property: an integer, a double, a byte, the
// text property's block (no value read) or, for identifiers the plug-in does not register, a byte.
enum class ValueType : uint8_t { Int, Double, Byte, Text, Unregistered };
inline ValueType ValueTypeOf(int32_t id) {
  switch (id) {
    case 0:
    case 4:
    case 8:
    case 9:
    case 11:
    case 13: return ValueType::Int;
    case 3:
    case 6: return ValueType::Double;
    case 2:
    case 5:
    case 12: return ValueType::Byte;
    case 10: return ValueType::Text;
    default: return ValueType::Unregistered;
  }
}

class SequenceReader {
 public:
  SequenceReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return position_ >= size_; }
  uint8_t Byte();
  int32_t Int();
  double Double();
  // An identifier: mostly one of kPropertyIds, sometimes any integer.
  int32_t PropertyId();
  // A selector: mostly 1, sometimes any integer.
  int32_t Selector();

 private:
  void Raw(void* out, size_t bytes);
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Writes sequences in the same format, for seeds and tests (values always raw).
class SequenceWriter {
 public:
  SequenceWriter& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  SequenceWriter& Int(int32_t v) { return Tagged(0, &v, sizeof v); }
  SequenceWriter& Double(double v) { return Tagged(0, &v, sizeof v); }
  // A registered identifier, by its position in kPropertyIds.
  SequenceWriter& PropertyId(int32_t id);
  SequenceWriter& Selector(int32_t selector) {
    return selector == 1 ? Byte(0) : Byte(255).Int(selector);
  }
  SequenceWriter& Operation(Op op) { return Byte(static_cast<uint8_t>(op)); }

  // Whole operations.
  SequenceWriter& SetInt(int32_t id, int32_t value) {
    return Operation(Op::SetProperty).PropertyId(id).Int(value);
  }
  SequenceWriter& SetDouble(int32_t id, double value) {
    return Operation(Op::SetProperty).PropertyId(id).Double(value);
  }
  SequenceWriter& SetByte(int32_t id, uint8_t value) {
    return Operation(Op::SetProperty).PropertyId(id).Byte(value);
  }
  SequenceWriter& PlaneWave(double amplitude, int8_t delay, uint8_t frequency, uint8_t noise) {
    Operation(Op::Process).Byte(static_cast<uint8_t>(SignalKind::PlaneWave)).Double(amplitude);
    return Byte(static_cast<uint8_t>(delay)).Byte(frequency).Byte(noise).Byte(0);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  SequenceWriter& Tagged(uint8_t tag, const void* v, size_t n) {
    bytes_.push_back(tag);
    const auto* p = static_cast<const uint8_t*>(v);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace reliability
