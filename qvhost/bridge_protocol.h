#pragma once
// What the command and the Wine bridge say to each other over a pair of pipes. Every message
// is a 32-bit length and that many bytes; both ends are little-endian x86, so values travel as
// their bytes. Each request gets one reply: a status byte (0 done, 1 failed), then the reply's
// values or, on failure, the error's text.
//
// Requests (first a 32-bit operation code):
//   kOpen     path, sample rate, host buffer, sample-scale answer
//             -> name, the five default counts, the default value, the registered properties
//                (id, value type, label, options: text and value), then the pins
//   kSet      id, value bytes            -> the pins (a setting may change them)
//   kGet      id, value bytes (initial)  -> GetProperty's result, the value bytes
//   kText     id                         -> GetProperty's result, the text
//   kReset                               -> nothing
//   kProcess  every input pin's samples   -> Process's result, every output pin's samples
//   kQuit                                -> nothing; the bridge exits
// The pins: the input count and each input's sample count, then the same for the outputs.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvhost::bridge {

enum Operation : int32_t { kOpen = 1, kSet, kGet, kText, kReset, kProcess, kQuit };

struct ProtocolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A message being written.
class Writer {
 public:
  template <typename T>
  void Put(const T& value) {
    Append(&value, sizeof(T));
  }
  void PutBytes(const void* data, size_t count) {
    Put(static_cast<uint32_t>(count));
    Append(data, count);
  }
  void PutText(const std::string& text) { PutBytes(text.data(), text.size()); }
  void PutSamples(const std::vector<double>& samples) {
    PutBytes(samples.data(), samples.size() * sizeof(double));
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // Grown and copied into rather than inserted into: GCC 12 at -O3 takes a small vector's
  // insert of a few bytes for an overflow and stops the optimised build.
  void Append(const void* data, size_t count) {
    const size_t at = bytes_.size();
    bytes_.resize(at + count);
    if (count > 0) std::memcpy(bytes_.data() + at, data, count);
  }

  std::vector<uint8_t> bytes_;
};

// A message being read; reading past its end throws ProtocolError.
class Reader {
 public:
  explicit Reader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  template <typename T>
  T Get() {
    T value;
    std::memcpy(&value, Take(sizeof(T)), sizeof(T));
    return value;
  }
  std::vector<uint8_t> GetBytes() {
    const uint32_t n = Get<uint32_t>();
    const uint8_t* p = Take(n);
    return std::vector<uint8_t>(p, p + n);
  }
  std::string GetText() {
    const std::vector<uint8_t> b = GetBytes();
    return std::string(b.begin(), b.end());
  }
  // Samples into an existing buffer, which must have the sent count.
  void GetSamplesInto(std::vector<double>& samples) {
    const uint32_t n = Get<uint32_t>();
    if (n != samples.size() * sizeof(double)) throw ProtocolError("pin buffers of another size");
    std::memcpy(samples.data(), Take(n), n);
  }

 private:
  const uint8_t* Take(size_t n) {
    if (bytes_.size() - position_ < n) throw ProtocolError("a message ended early");
    const uint8_t* p = bytes_.data() + position_;
    position_ += n;
    return p;
  }
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

inline void Send(FILE* out, const Writer& message) {
  const uint32_t n = static_cast<uint32_t>(message.bytes().size());
  if (std::fwrite(&n, sizeof n, 1, out) != 1 ||
      (n > 0 && std::fwrite(message.bytes().data(), n, 1, out) != 1) || std::fflush(out) != 0)
    throw ProtocolError("the pipe closed while writing");
}

// Throws ProtocolError when the other end has closed the pipe.
inline Reader Receive(FILE* in) {
  uint32_t n = 0;
  if (std::fread(&n, sizeof n, 1, in) != 1) throw ProtocolError("the pipe closed");
  if (n > (1u << 30)) throw ProtocolError("a message too long to be one");
  std::vector<uint8_t> bytes(n);
  if (n > 0 && std::fread(bytes.data(), n, 1, in) != 1)
    throw ProtocolError("the pipe closed inside a message");
  return Reader(std::move(bytes));
}

}  // namespace qvhost::bridge
