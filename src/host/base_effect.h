// The base class of every effect object: the base part's construction and the table of
// operations with the base results. PlugIn inherits the entries it does not replace from here.
#pragma once

#include <cstdint>

#include "abi/qv_interface.h"

// The table of QVEffect; Destroy switches an object back to it before freeing.
extern const QVEffectTable kBaseEffectTable;

// Fills every base-part field the plug-in sets (the three unused words stay as the memory
// holds them) and makes the object use the given table.
void ConstructBasePart(QVEffect* effect, const QVEffectTable* table, QVHostCallback callback,
                       int32_t creationValueB, int32_t creationValueC);

// The base results, one function per table entry, for PlugIn's inherited entries.
QVEffect* QV_THISCALL BaseDestroy(QVEffect* self, int32_t flags) noexcept;
void QV_THISCALL BaseGetName(QVEffect* self, char* text) noexcept;
void QV_THISCALL BaseReset(QVEffect* self) noexcept;
int32_t QV_THISCALL BaseProcess(QVEffect* self, QVPin** inputs, QVPin** outputs,
                                int32_t unused) noexcept;
void QV_THISCALL BaseHookA(QVEffect* self) noexcept;
int32_t QV_THISCALL BaseGetPinName(QVEffect* self, int32_t index, int32_t direction,
                                   char* text) noexcept;
int32_t QV_THISCALL BaseSendCode129(QVEffect* self) noexcept;
int32_t QV_THISCALL BaseSendCode130(QVEffect* self) noexcept;
int32_t QV_THISCALL BaseChangeInputPinCount(QVEffect* self, int32_t count, int32_t extra) noexcept;
int32_t QV_THISCALL BaseChangeOutputPinCount(QVEffect* self, int32_t count, int32_t extra) noexcept;
void QV_THISCALL BaseSetProperty(QVEffect* self, int32_t id, const void* value,
                                 int32_t extra) noexcept;
int32_t QV_THISCALL BaseGetProperty(QVEffect* self, int32_t id, void* result) noexcept;
int32_t QV_THISCALL BaseGetPinFormat(QVEffect* self, int32_t index, int32_t direction,
                                     QVPinFormat* record) noexcept;
int32_t QV_THISCALL BaseHookB(QVEffect* self) noexcept;
int32_t QV_THISCALL BaseHookC(QVEffect* self, int32_t a) noexcept;
int32_t QV_THISCALL BaseHookD(QVEffect* self, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                              int32_t f, int32_t g) noexcept;
int32_t QV_THISCALL BaseHookE(QVEffect* self, int32_t a, int32_t b) noexcept;
void QV_THISCALL BaseHookF(QVEffect* self) noexcept;
void QV_THISCALL BaseHookG(QVEffect* self) noexcept;
void QV_THISCALL BaseSampleRateChanged(QVEffect* self, int32_t rate, int32_t selector) noexcept;
void QV_THISCALL BaseBufferLengthChanged(QVEffect* self, int32_t length, int32_t selector) noexcept;
void QV_THISCALL BaseHookH(QVEffect* self, int32_t a, int32_t b, int32_t c) noexcept;
int32_t QV_THISCALL BaseHookI(QVEffect* self, int32_t a, int32_t b, int32_t c) noexcept;
int32_t QV_THISCALL BaseHookJ(QVEffect* self, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                              int32_t f, int32_t g, int32_t h, int32_t i, int32_t j,
                              int32_t k) noexcept;
int32_t QV_THISCALL BaseHookK(QVEffect* self, int32_t a, int32_t b, int32_t c, int32_t d) noexcept;
void QV_THISCALL BaseRegisterProperties(QVEffect* self) noexcept;
