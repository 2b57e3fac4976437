// The one way the plug-in calls its host.
#pragma once

#include <cstdint>

#include "abi/qv_interface.h"

// The host's answer to (code, a, b), or 0 when there is no host or it gave no callback: a
// plug-in built outside a host, or by a host that never answers, then sees only zero answers.
inline int32_t CallHost(QVEffect* host, int32_t code, int32_t a, intptr_t b) {
  if (host == nullptr || host->hostCallback == nullptr) return 0;
  return host->hostCallback(host, code, a, b);
}
