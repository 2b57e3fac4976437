// The matrix methods (codes 8 and 32): every candidate inter-microphone delay is tested in the
// time domain with a recursively smoothed spatial correlation matrix of the aligned channels,
// each matrix is reduced to one score per sample, and the lowest block scores give the
// directions.
#pragma once

#include "config/effect_state.h"

// One accepted block: prepares the channels (optionally pre-whitened), updates every
// candidate's matrix on every updateInterval-th analysis position, adds the method's
// per-sample score (coefficient determinant for code 8, entropy for code 32, nothing for any
// other code) into lagScore, the first lagCount entries of correlationWindow, shifts the
// channel histories and writes numSources directions to doaOutput by SearchMinima.
// Allocates nothing.
void EstimateByMatrixScores(EffectState& e);
