// A storage header that reaches for the engine above it.
#pragma once

#include "dsp/status.h"
#include "engine/process_cycle.h"
