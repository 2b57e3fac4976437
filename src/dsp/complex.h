// The complex value of the signal-processing primitives: two doubles, real part first.
#pragma once

namespace dsp {

struct Complex {
  double re;
  double im;
};

}  // namespace dsp
