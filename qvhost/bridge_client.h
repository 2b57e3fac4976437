#pragma once
// The command's end of the Wine bridge: runs a 32-bit Windows plug-in DLL in a bridge process
// (bearingscan-bridge.exe under Wine) and drives it over pipes as qvhost drives a library in
// this process. The plug-in is set up as OpenHostedPlugin sets it up; pin buffers are mirrored
// here and travel with every Process.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qvhost/bridge_protocol.h"
#include "qvhost/qvhost.h"

namespace qvhost {

class BridgeClient {
 public:
  // Starts the bridge under Wine and opens the DLL in it. The bridge is `bridgePath`, or when
  // that is empty bearingscan-bridge.exe beside the DLL. Throws Error with one line: Wine
  // missing, no bridge, a bridge that does not start, a DLL that is not a plug-in.
  BridgeClient(const std::string& dllPath, const std::string& bridgePath, int32_t sampleRate,
               int32_t hostBuffer, int32_t sampleScale);
  ~BridgeClient();  // asks the bridge to quit and waits for it
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;

  const DefProps& defProps() const { return defProps_; }
  const std::vector<Property>& properties() const { return properties_; }

  void SetProperty(int32_t id, const void* value, size_t bytes);
  int32_t GetProperty(int32_t id, void* value, size_t bytes);
  std::string GetText(int32_t id, int32_t* result = nullptr);
  void Reset();
  int32_t Process();

  int32_t inputBufferCount() const { return static_cast<int32_t>(inputs_.size()); }
  int32_t outputBufferCount() const { return static_cast<int32_t>(outputs_.size()); }
  std::vector<double>& input(int32_t i) { return inputs_.at(static_cast<size_t>(i)); }
  const std::vector<double>& output(int32_t i) const { return outputs_.at(static_cast<size_t>(i)); }

 private:
  bridge::Reader Call(const bridge::Writer& request);
  void Open(int32_t sampleRate, int32_t hostBuffer, int32_t sampleScale);
  void Stop();

  std::string dllPath_;
  pid_t child_ = -1;
  FILE* toBridge_ = nullptr;
  FILE* fromBridge_ = nullptr;
  DefProps defProps_;
  std::vector<Property> properties_;
  std::vector<std::vector<double>> inputs_, outputs_;
};

// Whether a path names a Windows DLL, by its extension (any case).
bool IsWindowsLibrary(const std::string& path);

}  // namespace qvhost
