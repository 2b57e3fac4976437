// A library that throws, so that the check for exception machinery has something to find.
#include <stdexcept>

extern "C" int ThrowWhenNegative(int value) {
  if (value < 0) throw std::invalid_argument("negative");
  return value;
}
