// The one order of the microphone pairs, used by everything that lists pairs: i runs from the
// last microphone down to 0 and, for each i, j from i + 1 up to the last; p counts the pairs
// in that order. Running i downwards lets a pass over the pairs transform each microphone
// once, just before the first pair that needs it.
#pragma once

#include <cstdint>

struct MicPair {
  int32_t i;
  int32_t j;
};

// Calls startMicrophone(i) before the pairs of each i (also for the last microphone, which has
// none), then visitPair(p, i, j) for each of them.
template <typename StartMicrophone, typename VisitPair>
void ForEachPairInOrder(int32_t numMics, StartMicrophone startMicrophone, VisitPair visitPair) {
  int32_t p = 0;
  for (int32_t i = numMics - 1; i >= 0; --i) {
    startMicrophone(i);
    for (int32_t j = i + 1; j < numMics; ++j, ++p) visitPair(p, i, j);
  }
}

template <typename VisitPair>
void ForEachPairInOrder(int32_t numMics, VisitPair visitPair) {
  ForEachPairInOrder(
      numMics, [](int32_t) {}, visitPair);
}

// Pair p of numMics microphones; {-1, -1} when there is no such pair.
MicPair PairAt(int32_t numMics, int32_t p);
