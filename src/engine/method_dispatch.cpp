/*
 * Turns the method code into the set of microphones an active block reads and into the branches
 * that run on it.
 */
#include "engine/method_dispatch.h"

#include "engine/cross_correlation.h"
#include "engine/matrix_methods.h"
#include "engine/time_delay_method.h"

bool ReadsMicrophone(const EffectState& e, int32_t mic) {
  const Settings& s = e.settings;
  if (mic == 0) return true;
  if (SelectsTimeDelays(s.algorithm) || SelectsMatrixScores(s.algorithm)) return true;
  const bool outer = mic == s.outerPair[0] || mic == s.outerPair[1];
  // With outerPair {0, 3} and only cross-correlation selected, microphones 1 and 2 give false
  // here.
  return outer && (SelectsCrossCorrelation(s.algorithm) || s.cepstralPrefilter != 0);
}

void RunSelectedMethods(EffectState& e) {
  const int32_t code = e.settings.algorithm;
  if (SelectsCrossCorrelation(code)) EstimateByCrossCorrelation(e);
  if (SelectsTimeDelays(code)) EstimateByTimeDelays(e);
  if (SelectsMatrixScores(code)) EstimateByMatrixScores(e);
}
