// The elementary functions the plug-in computes with, written here from their series so that
// every build (the native library and the Windows DLL, whose C runtimes round differently) gets
// the same bits from the same arguments. Only +, -, *, / and the square root, which IEEE
// arithmetic rounds exactly, enter them; each is within a few units in the last place.
#pragma once

#include <cstdint>

namespace dsp {

double Exp(double x);
double Log(double x);  // NaN below 0, -infinity at 0
double Sin(double x);  // NaN for infinities; arguments beyond 2^20 pi lose accuracy
double Cos(double x);
double Atan2(double y, double x);  // the quadrant by both signs, as the C library's atan2
double Asin(double x);             // NaN outside -1..1
// base^exponent for a whole exponent, correctly rounded but in the rarest cases.
double PowInteger(double base, int64_t exponent);

// y[i] := Exp(x[i]) (Log(x[i])) for i < count, the same bits, several elements per instruction
// where the processor has vector instructions. y may be x.
void ExpArray(const double* x, double* y, int32_t count);
void LogArray(const double* x, double* y, int32_t count);

}  // namespace dsp
