// The three names the library exports, as the host looks them up.
#pragma once

#include <cstdint>

#include "abi/qv_interface.h"

// Copies the library's name into name (12 bytes) and 75 into value; when counts is not null,
// the default pin counts and the two fixed values into its entries (QVDefPropsEntry).
QV_EXPORT void QVKARBDefProps(char* name, int32_t* value, int32_t* counts) noexcept;
// A new effect object that asked the host through callback for its values, or null when its
// storage could not be obtained (everything given back then).
QV_EXPORT QVEffect* LoadEffect(QVHostCallback callback, int32_t b, int32_t c) noexcept;
// Destroys the object, when there is one; always 1.
QV_EXPORT int32_t UnLoadEffect(QVEffect* effect) noexcept;
