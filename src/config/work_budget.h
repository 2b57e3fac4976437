// The work budget: how much computation the settings ask of one second of audio, and the most
// the plug-in accepts. A host calls Process on its audio thread, so settings whose work would
// hold that thread far beyond the audio's own duration are refused as the storage budget
// refuses storage that is too large: the settings keep their values, Process returns at once
// and the direction text says why, until a change brings the work back within the budget.
#pragma once

#include <cstdint>

#include "config/settings.h"

// Operations (multiply-adds, an elementary function counting as kTranscendentalCost) one
// second of audio may cost. The heaviest configuration meant to run live, minimum entropy at
// 32 microphones 5 cm apart at 48 kHz, costs about 1.04e10 a second, and one current core
// does between 3.6e9 and 9e9 of them a second depending on the method; four times the larger
// of the two admits whatever such a core runs in real time with a margin of 4, and refuses
// settings that would hold the host's thread for more than about twenty times the audio's
// length: the slowest configuration it admits, time-delay estimation at 224 microphones, runs
// at about 0.05 of real time. bench/work_budget_benchmark measures both sides. Those rates
// were measured before the transforms and the lag kernel were vectorised: a core now does
// 1.2e10 to 4.3e10 of them a second, so the margin for the fastest methods is nearer 1 than 4;
// about 1.7e11 would restore it, admitting the matrix methods at 64 microphones and update
// interval 1, which the recorded frames hold as refused.
inline constexpr double kWorkBudgetPerSecond = 4.2e10;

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
