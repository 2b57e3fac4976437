/*
 * Turns fuzzer bytes into typed call arguments, and known arguments back into the same bytes for
 * seeds. The reader's decoders all draw on one forward-moving position through Raw, so the order
 * of reads is itself the format: an added, dropped or reordered read shifts the meaning of
 * everything after it. Integers and doubles start with a tag byte that selects how the operand is
 * read, while identifiers and selectors start with a choice byte that can fall back to a tagged
 * integer. The writer's PropertyId must stay in step with the reader's thresholds.
 */
#include "sequence_codec.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace reliability {

namespace {

// Entries are picked by position, so inserting or reordering them changes what existing inputs
// decode to. There are 65, few enough for one operand byte to reach each of them: byte 70 gives 70
// % 65 = 5, the value 4.
constexpr int32_t kEdgeInts[] = {0,
                                 1,
                                 -1,
                                 2,
                                 3,
                                 4,
                                 5,
                                 7,
                                 8,
                                 9,
                                 15,
                                 16,
                                 17,
                                 31,
                                 32,
                                 33,
                                 63,
                                 64,
                                 65,
                                 100,
                                 127,
                                 128,
                                 199,
                                 200,
                                 201,
                                 255,
                                 256,
                                 499,
                                 500,
                                 501,
                                 511,
                                 512,
                                 513,
                                 999,
                                 1000,
                                 1023,
                                 1024,
                                 1025,
                                 2047,
                                 2048,
                                 4095,
                                 4096,
                                 8000,
                                 8192,
                                 16384,
                                 22050,
                                 32768,
                                 44100,
                                 48000,
                                 65535,
                                 65536,
                                 96000,
                                 192000,
                                 1 << 20,
                                 1 << 24,
                                 1 << 30,
                                 (1 << 30) + 1,
                                 INT32_MAX,
                                 INT32_MAX - 1,
                                 INT32_MIN,
                                 INT32_MIN + 1,
                                 -2,
                                 -16,
                                 -1024,
                                 -48000};

// Also picked by position. Besides limits and their nearest neighbours it holds both zeros,
// infinities and NaNs of either sign, a signaling NaN, and a value just below DBL_MIN, which is
// therefore denormal.
const double kEdgeDoubles[] = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.5,
                               0.01,
                               0.05,
                               0.1,
                               0.343,
                               0.95,
                               1.0000000000000002,
                               0.9999999999999999,
                               2.0,
                               3.5,
                               99.99999999999999,
                               100.0,
                               100.00000000000001,
                               1000.0,
                               1e9,
                               1e300,
                               1e308,
                               -1e308,
                               DBL_MAX,
                               -DBL_MAX,
                               DBL_MIN,
                               -DBL_MIN,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               2.2250738585072009e-308,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::signaling_NaN(),
                               2147483647.0,
                               2147483648.0,
                               -2147483649.0,
                               9007199254740993.0,
                               67108860.0,
                               1024.0,
                               4096.0,
                               32767.0,
                               1e-300,
                               -1e-5};

// Taking the array by reference keeps its length in the type; a plain pointer does not compile
// here.
template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N]) {
  return N;
}

}  // namespace

// The bounds test is made per byte, so a value cut off by the end of the input keeps the bytes it
// had and gets zeros for the rest. The position never passes size_, and a null pointer with size 0
// is never read.
void SequenceReader::Raw(void* out, size_t bytes) {
  auto* p = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < bytes; ++i) p[i] = position_ < size_ ? data_[position_++] : 0;
}

uint8_t SequenceReader::Byte() {
  uint8_t b;
  Raw(&b, 1);
  return b;
}

int32_t SequenceReader::Int() {
  // Small values weigh more than raw ones: most raw integers are limited to the same largest
  // setting, whose storage is slow to build under the checkers.
  const uint8_t tag = Byte();
  // Remainders 4 to 7 fold into case 2, giving it five of eight tags: tag 13 has remainder 5 and
  // reads a small signed byte, tag 9 has remainder 1 and reads the edge table.
  switch (tag % 8 < 4 ? tag % 8 : 2) {
    case 0: {
      int32_t v;
      Raw(&v, sizeof v);
      return v;
    }
    case 1: return kEdgeInts[Byte() % CountOf(kEdgeInts)];
    case 2: return static_cast<int8_t>(Byte());
    default: {
      // The shift is read in its own statement because two Byte calls inside one expression could
      // run in either order. Bytes 10 and 255 give 1024 - 1 = 1023; the largest result, 2^30 +
      // 127, still fits 32 bits.
      const int shift = Byte() % 31;
      return static_cast<int32_t>((int64_t{1} << shift) + static_cast<int8_t>(Byte()));
    }
  }
}

double SequenceReader::Double() {
  const uint8_t tag = Byte();
  switch (tag % 4) {
    case 0: {
      double v;
      // Any bit pattern can come out, NaNs and infinities included.
      Raw(&v, sizeof v);
      return v;
    }
    case 1: return kEdgeDoubles[Byte() % CountOf(kEdgeDoubles)];
    // Steps of 1/16 from -8 to 7.9375; byte 24 gives 1.5.
    case 2: return static_cast<int8_t>(Byte()) / 16.0;
    default: {
      const int mantissa = static_cast<int8_t>(Byte());
      const int exponent =
          static_cast<int8_t>(Byte()) * 9;  // -1152..1143: from denormal to overflow
      // Bytes 3 and 1 give 3 * 2^9 = 1536. A zero mantissa stays zero whatever the exponent.
      return std::ldexp(static_cast<double>(mantissa), exponent);
    }
  }
}

int32_t SequenceReader::PropertyId() {
  const uint8_t choice = Byte();
  // 240 is a multiple of the 12 table entries, so each is equally likely; 25 % 12 = 1 picks
  // identifier 2. Resizing the table upsets that balance and remaps existing inputs.
  if (choice < 240) return kPropertyIds[choice % kPropertyIdCount];
  return Int();
}

int32_t SequenceReader::Selector() {
  const uint8_t choice = Byte();
  if (choice < 192) return 1;
  return Int();
}

SequenceWriter& SequenceWriter::PropertyId(int32_t id) {
  for (size_t i = 0; i < kPropertyIdCount; ++i)
    if (kPropertyIds[i] == id) return Byte(static_cast<uint8_t>(i));
  // 255 lies beyond the reader's limit of 240, so it reads the tagged integer that follows.
  // Identifier 7, absent from the table, takes this path, while 13 is written as the single byte
  // 11.
  return Byte(255).Int(id);
}

}  // namespace reliability
