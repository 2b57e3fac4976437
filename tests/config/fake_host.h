// A host callback for unit tests: answers the construction's questions and writes down every
// request the plug-in sends, one line per request, with the record it carried.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qv_interface.h"

namespace config_test {

struct FakeHost : QVEffect {
  FakeHost(int32_t bufferLength = 4096, int32_t sampleRate = 48000);

  int32_t bufferLength;
  int32_t sampleRate;
  int32_t referenceLevelAnswer = 0;
  // Lines such as "29 9", "9 4", "7 4 type=65 in=0 count=16,16", "30 2 id=11 enabled=1".
  std::vector<std::string> requests;
  // The descriptors of the code-27 and code-30 requests, copied when they arrived.
  std::vector<QVPropertyDescriptor> descriptors;
};

}  // namespace config_test
