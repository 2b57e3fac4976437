#include "plugin_path.h"

#include <cstdlib>

// A test program that loads only some of the libraries is built without the others' paths.
#ifndef BS_INCOMPLETE_PLUGIN_PATH
#  define BS_INCOMPLETE_PLUGIN_PATH ""
#endif
#ifndef BS_PROBE_PLUGIN_PATH
#  define BS_PROBE_PLUGIN_PATH ""
#endif

namespace {

std::string FromEnvironment(const char* variable, const char* built) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(built);
}

}  // namespace

std::string PluginPath() { return FromEnvironment("BEARINGSCAN_PLUGIN", BS_PLUGIN_PATH); }

std::string IncompletePluginPath() {
  return FromEnvironment("BEARINGSCAN_INCOMPLETE_PLUGIN", BS_INCOMPLETE_PLUGIN_PATH);
}

std::string ProbePluginPath() {
  return FromEnvironment("BEARINGSCAN_PROBE_PLUGIN", BS_PROBE_PLUGIN_PATH);
}

const qvhost::Library& Plugin() {
  static const qvhost::Library library(PluginPath());
  return library;
}
