// PlugIn's table of operations. Each replaced entry turns the object into its state and hands
// it to the folder that owns the behaviour; the others are the base entries.
#include <cstring>

#include "config/construction.h"
#include "config/pins.h"
#include "config/property_handlers.h"
#include "engine/process_cycle.h"
#include "host/base_effect.h"
#include "host/plugin.h"

namespace {

constexpr char kEffectName[kQVNameSize] = "Bearingscan";  // 11 letters, zero bytes after

QVEffect* QV_THISCALL PlugInDestroy(QVEffect* self, int32_t flags) noexcept {
  ReleaseEffectState(AsPlugIn(self)->state);
  return BaseDestroy(self, flags);
}

void QV_THISCALL PlugInGetName(QVEffect*, char* text) noexcept {
  std::memcpy(text, kEffectName, kQVNameSize);
}

void QV_THISCALL PlugInReset(QVEffect* self) noexcept { Reset(AsPlugIn(self)->state); }

int32_t QV_THISCALL PlugInProcess(QVEffect* self, QVPin** inputs, QVPin** outputs,
                                  int32_t) noexcept {
  return Process(AsPlugIn(self)->state, inputs, outputs);
}

int32_t QV_THISCALL PlugInGetPinName(QVEffect* self, int32_t index, int32_t direction,
                                     char* text) noexcept {
  return GetPinName(AsPlugIn(self)->state, index, direction, text);
}

// The pin counts are the plug-in's own business: a host's request to change them only
// produces codes 129 and 130, through the object's own table.
int32_t QV_THISCALL PlugInChangeInputPinCount(QVEffect* self, int32_t, int32_t) noexcept {
  return self->table->sendCode129(self);
}

int32_t QV_THISCALL PlugInChangeOutputPinCount(QVEffect* self, int32_t, int32_t) noexcept {
  return self->table->sendCode130(self);
}

void QV_THISCALL PlugInSetProperty(QVEffect* self, int32_t id, const void* value,
                                   int32_t) noexcept {
  SetProperty(AsPlugIn(self)->state, self, id, value);
}

int32_t QV_THISCALL PlugInGetProperty(QVEffect* self, int32_t id, void* result) noexcept {
  return GetProperty(AsPlugIn(self)->state, id, result);
}

int32_t QV_THISCALL PlugInGetPinFormat(QVEffect* self, int32_t index, int32_t direction,
                                       QVPinFormat* record) noexcept {
  return GetPinFormat(AsPlugIn(self)->state, index, direction, record);
}

void QV_THISCALL PlugInSampleRateChanged(QVEffect* self, int32_t rate, int32_t selector) noexcept {
  SampleRateChanged(AsPlugIn(self)->state, self, rate, selector);
}

void QV_THISCALL PlugInBufferLengthChanged(QVEffect* self, int32_t length,
                                           int32_t selector) noexcept {
  BufferLengthChanged(AsPlugIn(self)->state, self, length, selector);
}

void QV_THISCALL PlugInRegisterProperties(QVEffect* self) noexcept {
  RegisterProperties(AsPlugIn(self)->state, self);
}

}  // namespace

const QVEffectTable kPlugInTable = {
    /*  1 */ PlugInDestroy,
    /*  2 */ PlugInGetName,
    /*  3 */ PlugInReset,
    /*  4 */ PlugInProcess,
    /*  5 */ BaseHookA,
    /*  6 */ PlugInGetPinName,
    /*  7 */ BaseSendCode129,
    /*  8 */ BaseSendCode130,
    /*  9 */ PlugInChangeInputPinCount,
    /* 10 */ PlugInChangeOutputPinCount,
    /* 11 */ PlugInSetProperty,
    /* 12 */ PlugInGetProperty,
    /* 13 */ PlugInGetPinFormat,
    /* 14 */ BaseHookB,
    /* 15 */ BaseHookC,
    /* 16 */ BaseHookD,
    /* 17 */ BaseHookE,
    /* 18 */ BaseHookF,
    /* 19 */ BaseHookG,
    /* 20 */ PlugInSampleRateChanged,
    /* 21 */ PlugInBufferLengthChanged,
    /* 22 */ BaseHookH,
    /* 23 */ BaseHookI,
    /* 24 */ BaseHookJ,
    /* 25 */ BaseHookK,
    /* 26 */ PlugInRegisterProperties,
};
