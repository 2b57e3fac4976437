// Where the conformance tests find the libraries they load. This is the one place that knows:
// an environment variable overrides the path the build wrote in.
#pragma once

#include <string>

#include "qvhost/qvhost.h"

// The plug-in library: $BEARINGSCAN_PLUGIN when set, else the library built with the tests.
std::string PluginPath();

// A library that exports QVKARBDefProps only: $BEARINGSCAN_INCOMPLETE_PLUGIN when set, else
// the one built with the tests.
std::string IncompletePluginPath();

// A plug-in made to check the stand-in host: $BEARINGSCAN_PROBE_PLUGIN when set, else the one
// built with the tests.
std::string ProbePluginPath();

// The plug-in, loaded once for the whole test program.
const qvhost::Library& Plugin();
