#include "host/base_effect.h"

#include "abi/host_call.h"
#include "dsp/allocator.h"

void ConstructBasePart(QVEffect* effect, const QVEffectTable* table, QVHostCallback callback,
                       int32_t creationValueB, int32_t creationValueC) {
  effect->table = table;
  effect->hostCallback = callback;
  effect->flagByte = 0;
  effect->creationValueB = creationValueB;
  effect->zeroWords[0] = 0;
  effect->zeroWords[1] = 0;
  effect->creationValueC = creationValueC;
  effect->lastWord = 2;
}

QVEffect* QV_THISCALL BaseDestroy(QVEffect* self, int32_t flags) noexcept {
  self->table = &kBaseEffectTable;
  // The object's memory came from the allocator in LoadEffect; bit 0 asks for it back.
  if ((flags & 1) != 0) dsp::Release(self);
  return self;
}

void QV_THISCALL BaseGetName(QVEffect*, char*) noexcept {}

void QV_THISCALL BaseReset(QVEffect*) noexcept {}

int32_t QV_THISCALL BaseProcess(QVEffect*, QVPin**, QVPin**, int32_t) noexcept { return 1; }

void QV_THISCALL BaseHookA(QVEffect*) noexcept {}

int32_t QV_THISCALL BaseGetPinName(QVEffect*, int32_t, int32_t, char*) noexcept { return 0; }

int32_t QV_THISCALL BaseSendCode129(QVEffect* self) noexcept {
  return CallHost(self, QVCode129, 0, 0);
}

int32_t QV_THISCALL BaseSendCode130(QVEffect* self) noexcept {
  return CallHost(self, QVCode130, 0, 0);
}

int32_t QV_THISCALL BaseChangeInputPinCount(QVEffect* self, int32_t count, int32_t extra) noexcept {
  return CallHost(self, QVCodeInputPinCount, count, extra);
}

int32_t QV_THISCALL BaseChangeOutputPinCount(QVEffect* self, int32_t count,
                                             int32_t extra) noexcept {
  return CallHost(self, QVCodeOutputPinCount, count, extra);
}

void QV_THISCALL BaseSetProperty(QVEffect*, int32_t, const void*, int32_t) noexcept {}

int32_t QV_THISCALL BaseGetProperty(QVEffect*, int32_t, void*) noexcept { return 0; }

int32_t QV_THISCALL BaseGetPinFormat(QVEffect*, int32_t, int32_t, QVPinFormat*) noexcept {
  return 0;
}

int32_t QV_THISCALL BaseHookB(QVEffect*) noexcept { return 0; }

int32_t QV_THISCALL BaseHookC(QVEffect*, int32_t) noexcept { return 0; }

int32_t QV_THISCALL BaseHookD(QVEffect*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t) noexcept {
  return 1;
}

int32_t QV_THISCALL BaseHookE(QVEffect*, int32_t, int32_t) noexcept { return 1; }

void QV_THISCALL BaseHookF(QVEffect*) noexcept {}

void QV_THISCALL BaseHookG(QVEffect*) noexcept {}

void QV_THISCALL BaseSampleRateChanged(QVEffect*, int32_t, int32_t) noexcept {}

void QV_THISCALL BaseBufferLengthChanged(QVEffect*, int32_t, int32_t) noexcept {}

void QV_THISCALL BaseHookH(QVEffect*, int32_t, int32_t, int32_t) noexcept {}

int32_t QV_THISCALL BaseHookI(QVEffect*, int32_t, int32_t, int32_t) noexcept { return 0; }

int32_t QV_THISCALL BaseHookJ(QVEffect*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t, int32_t, int32_t) noexcept {
  return 0;
}

int32_t QV_THISCALL BaseHookK(QVEffect*, int32_t, int32_t, int32_t, int32_t) noexcept { return 0; }

void QV_THISCALL BaseRegisterProperties(QVEffect*) noexcept {}

const QVEffectTable kBaseEffectTable = {
    /*  1 */ BaseDestroy,
    /*  2 */ BaseGetName,
    /*  3 */ BaseReset,
    /*  4 */ BaseProcess,
    /*  5 */ BaseHookA,
    /*  6 */ BaseGetPinName,
    /*  7 */ BaseSendCode129,
    /*  8 */ BaseSendCode130,
    /*  9 */ BaseChangeInputPinCount,
    /* 10 */ BaseChangeOutputPinCount,
    /* 11 */ BaseSetProperty,
    /* 12 */ BaseGetProperty,
    /* 13 */ BaseGetPinFormat,
    /* 14 */ BaseHookB,
    /* 15 */ BaseHookC,
    /* 16 */ BaseHookD,
    /* 17 */ BaseHookE,
    /* 18 */ BaseHookF,
    /* 19 */ BaseHookG,
    /* 20 */ BaseSampleRateChanged,
    /* 21 */ BaseBufferLengthChanged,
    /* 22 */ BaseHookH,
    /* 23 */ BaseHookI,
    /* 24 */ BaseHookJ,
    /* 25 */ BaseHookK,
    /* 26 */ BaseRegisterProperties,
};
