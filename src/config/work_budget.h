// The work budget: how much computation the settings ask of one second of audio, and the most
// the plug-in accepts. A host calls Process on its audio thread, so settings whose work would
// hold that thread far beyond the audio's own duration are refused as the storage budget
// refuses storage that is too large: the settings keep their values, Process returns at once
// and the direction text says why, until a change brings the work back within the budget.
#pragma once

#include <cstdint>

#include "config/settings.h"

// Operations (multiply-adds, an elementary function counting as kTranscendentalCost) one
// second of audio may cost. One current core does between 1.1e10 and 4.3e10 of them a second
// depending on the method (the most for MCCC at 32 microphones, whose candidate lags are
// factored side by side in vector registers); four times the largest rate admits whatever such
// a core runs in real time with a margin of 4, and refuses settings that would hold the host's
// thread for more than about fifteen times the audio's length: the slowest configurations it
// admits, time-delay estimation at 392 microphones and the matrix methods at 86 (5 cm, 48 kHz),
// run at 0.07 to 0.09 of real time. bench/work_budget_benchmark measures both sides.
inline constexpr double kWorkBudgetPerSecond = 1.7e11;

// The operations one elementary function (log, exp, atan2, a Bessel function) counts as.
inline constexpr double kTranscendentalCost = 20.0;

// Rates below this are budgeted as this rate, so that a host reporting no rate or a tiny one
// cannot make any configuration fit.
inline constexpr int32_t kLowestBudgetedRate = 8000;

// Operations of one active analysis block of the branches the method code selects, with the
// cepstral pre-filter and pre-whitening when they are on.
double BlockWork(const Settings& s);

// Operations one second of audio costs when every block is active.
double WorkPerSecond(const Settings& s);

bool FitsWorkBudget(const Settings& s);
