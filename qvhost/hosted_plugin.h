#pragma once
// A plug-in library set up as a host sets it up before its first buffer: loaded, one effect
// object created with the host's answers, told the host's buffer length, its default pins
// adopted and its properties registered. The command (in its own process) and the Wine bridge
// (for the Windows DLL) both start a plug-in this way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvhost/qvhost.h"

namespace qvhost {

struct HostedPlugin {
  std::unique_ptr<Library> library;
  std::unique_ptr<Instance> instance;
  DefProps defProps;
  std::vector<Property> properties;  // as registered
};

// sampleScale is the answer to code 17 (2 selects the 32-bit sample scale). Throws Error naming
// the path when the library does not load, lacks an export or creates no object.
HostedPlugin OpenHostedPlugin(const std::string& path, int32_t sampleRate, int32_t hostBuffer,
                              int32_t sampleScale);

}  // namespace qvhost
