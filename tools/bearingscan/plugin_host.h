#pragma once
// The plug-in as a PluginSession reaches it: a library loaded into this process through
// qvhost, or the Windows DLL in a Wine bridge process. Either way it is set up as a host sets
// it up (qvhost::OpenHostedPlugin) and offers the same few operations on the same pin buffers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvhost/qvhost.h"

namespace bearingscan {

class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual const qvhost::DefProps& defProps() const = 0;
  virtual const std::vector<qvhost::Property>& properties() const = 0;
  virtual void SetProperty(int32_t id, const void* value, size_t bytes) = 0;
  // GetProperty into `bytes` bytes at value; they keep what they held if nothing is written.
  virtual int32_t GetProperty(int32_t id, void* value, size_t bytes) = 0;
  virtual std::string GetText(int32_t id) = 0;
  virtual void Reset() = 0;
  virtual void Process() = 0;
  virtual int32_t inputBufferCount() const = 0;
  virtual int32_t outputBufferCount() const = 0;
  virtual std::vector<double>& input(int32_t index) = 0;
  virtual const std::vector<double>& output(int32_t index) = 0;
  // The qvhost instance itself when the plug-in lives in this process, else null.
  virtual qvhost::Instance* instance() { return nullptr; }
};

// A Windows DLL (by its extension) goes through the Wine bridge, anything else is loaded here.
// Throws InputError naming the path.
std::unique_ptr<PluginHost> OpenPluginHost(const std::string& path, int32_t sampleRate,
                                           int32_t hostBuffer, int32_t sampleScale);

}  // namespace bearingscan
