// The one conversion of a direction's sine into degrees.
#pragma once

#include <cmath>

#include "config/settings.h"
#include "dsp/elementary.h"

// asin in degrees of a sine limited to [-1, 1]; a sine that is not a number (delays that
// overflowed, no spacing) carries no direction and reads broadside, 0.
inline double SineToDegrees(double sine) {
  if (sine > 1.0) sine = 1.0;
  if (sine < -1.0) sine = -1.0;
  if (std::isnan(sine)) return 0.0;
  return kDegreesPerRadian * dsp::Asin(sine);
}
