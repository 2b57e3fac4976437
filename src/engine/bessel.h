// Modified Bessel functions of the first and second kind, from the polynomial approximations of
// Abramowitz and Stegun (formulas 9.8.1 to 9.8.8). Their stated accuracy is about 1e-7 relative
// (1e-8 for the small-argument K forms); the minimum entropy score needs no more.
#pragma once

#include <cstdint>

double BesselI0(double x);  // any x; even
double BesselI1(double x);  // any x; odd
double BesselK0(double x);  // x > 0
double BesselK1(double x);  // x > 0

// K_n(x) for n >= 0 and x > 0, by the upward recurrence from K0 and K1. Overflows to infinity
// for large n and small x; BesselKnScaled does not.
double BesselKn(int32_t n, double x);

// K_n(x) = result * exp(*logScale), by the same recurrence, renormalised whenever it passes
// 1e100 so that it never overflows. logHalfX is ln(x / 2), which the caller often holds already
// and which the small-argument forms need. While the recurrence stays below 1e100, *logScale is
// 0 and the result equals BesselKn to rounding (exactly, with logHalfX = log(x / 2)). The
// result is 0 when K0 and K1 both underflow (x above about 700).
double BesselKnScaled(int32_t n, double x, double logHalfX, double* logScale);
