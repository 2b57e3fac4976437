#include "qvhost/hosted_plugin.h"

#include <algorithm>

namespace qvhost {

// The plug-in's block length when it is created; see below.
constexpr int32_t kInitialBlockLength = 1024;

HostedPlugin OpenHostedPlugin(const std::string& path, int32_t sampleRate, int32_t hostBuffer,
                              int32_t sampleScale) {
  HostedPlugin p;
  p.library = std::make_unique<Library>(path);
  p.defProps = p.library->CallDefProps();

  HostAnswers answers;
  answers.sampleRate = sampleRate;
  answers.sampleScale = sampleScale;
  // The plug-in tests whether its block fits the host buffer only when it is created and when
  // the buffer length changes. A host with buffers shorter than the initial block therefore
  // starts at that block length and reports its own length right after, as a change.
  answers.bufferLength = std::max(hostBuffer, kInitialBlockLength);
  p.instance = p.library->Create(answers);
  if (p.instance == nullptr) throw Error("'" + path + "' created no effect object");

  if (hostBuffer != answers.bufferLength) {
    p.instance->answers().bufferLength = hostBuffer;
    p.instance->BufferLengthChanged(hostBuffer, 1);
  }
  // The plug-in announces nothing when it is created: the host asks for the formats of the
  // default pins (after the buffer change, so that they have the host's length).
  const int32_t inputs = p.defProps.counts[0] > 0 ? p.defProps.counts[0] : 0;
  const int32_t outputs = p.defProps.counts[1] > 0 ? p.defProps.counts[1] : 0;
  p.instance->AdoptPinFormats(inputs, outputs);
  p.instance->RegisterProperties();
  for (const Request& r : p.instance->RequestsWithCode(code::kAddProperty)) {
    if (r.hasProperty) p.properties.push_back(r.property);
  }
  return p;
}

}  // namespace qvhost
