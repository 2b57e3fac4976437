// The effect object of Bearingscan: the base part the host reads, then everything the
// plug-in owns. Only the base part has a layout the host relies on.
#pragma once

#include "config/effect_state.h"
#include "abi/qv_interface.h"

struct PlugIn : QVEffect {
  EffectState state;
};

// PlugIn's table of operations: the thirteen replaced entries and the inherited base ones.
extern const QVEffectTable kPlugInTable;

inline PlugIn* AsPlugIn(QVEffect* effect) { return static_cast<PlugIn*>(effect); }
