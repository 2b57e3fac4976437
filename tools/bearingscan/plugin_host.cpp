/*
 * Puts a plug-in in this process and one behind the bridge under the same interface, so that
 * PluginSession need not know which it drives. OpenPluginHost picks the implementation from the
 * path and passes both the same rate, buffer length and sample scale. After that each call is
 * forwarded directly to the underlying object, and the pin buffers are handed out by reference, so
 * a caller fills the inputs in place, calls Process and reads the outputs.
 */
#include "plugin_host.h"

#include <cstdlib>

#include "command_errors.h"
#include "qvhost/bridge_client.h"
#include "qvhost/hosted_plugin.h"

namespace bearingscan {
namespace {

// Owns the loaded plug-in for as long as the session lasts. The byte counts go unused here because
// the instance takes the bare pointer, so the caller's variable must have the type that the
// property expects.
class LocalHost : public PluginHost {
 public:
  explicit LocalHost(qvhost::HostedPlugin plugin) : p_(std::move(plugin)) {}
  const qvhost::DefProps& defProps() const override { return p_.defProps; }
  const std::vector<qvhost::Property>& properties() const override { return p_.properties; }
  void SetProperty(int32_t id, const void* value, size_t) override {
    p_.instance->SetProperty(id, value);
  }
  int32_t GetProperty(int32_t id, void* value, size_t) override {
    return p_.instance->GetProperty(id, value);
  }
  std::string GetText(int32_t id) override { return p_.instance->GetText(id); }
  void Reset() override { p_.instance->Reset(); }
  void Process() override { p_.instance->Process(); }
  int32_t inputBufferCount() const override { return p_.instance->inputBufferCount(); }
  int32_t outputBufferCount() const override { return p_.instance->outputBufferCount(); }
  std::vector<double>& input(int32_t i) override { return p_.instance->input(i); }
  const std::vector<double>& output(int32_t i) override { return p_.instance->output(i); }
  // BridgeHost keeps the base class's null answer, and PluginSession::instance() relies on that
  // difference to refuse a bridged plug-in.
  qvhost::Instance* instance() override { return p_.instance.get(); }

 private:
  qvhost::HostedPlugin p_;
};

// Passes the byte count along with each property value, unlike LocalHost, so a wrong size at the
// call site matters here even if it went unnoticed with a local library.
class BridgeHost : public PluginHost {
 public:
  BridgeHost(const std::string& path, int32_t rate, int32_t buffer, int32_t scale)
      : bridge_(path, BridgePath(), rate, buffer, scale) {}
  const qvhost::DefProps& defProps() const override { return bridge_.defProps(); }
  const std::vector<qvhost::Property>& properties() const override { return bridge_.properties(); }
  void SetProperty(int32_t id, const void* value, size_t bytes) override {
    bridge_.SetProperty(id, value, bytes);
  }
  int32_t GetProperty(int32_t id, void* value, size_t bytes) override {
    return bridge_.GetProperty(id, value, bytes);
  }
  std::string GetText(int32_t id) override { return bridge_.GetText(id); }
  void Reset() override { bridge_.Reset(); }
  void Process() override { bridge_.Process(); }
  int32_t inputBufferCount() const override { return bridge_.inputBufferCount(); }
  int32_t outputBufferCount() const override { return bridge_.outputBufferCount(); }
  std::vector<double>& input(int32_t i) override { return bridge_.input(i); }
  const std::vector<double>& output(int32_t i) override { return bridge_.output(i); }

 private:
  // BEARINGSCAN_BRIDGE names another bridge than the one beside the DLL.
  static std::string BridgePath() {
    const char* path = std::getenv("BEARINGSCAN_BRIDGE");
    // A std::string must not be built from a null pointer, so an unset variable becomes the empty
    // string.
    return path != nullptr ? path : "";
  }
  qvhost::BridgeClient bridge_;
};

}  // namespace

std::unique_ptr<PluginHost> OpenPluginHost(const std::string& path, int32_t sampleRate,
                                           int32_t hostBuffer, int32_t sampleScale) {
  // Both ways of opening report failure as qvhost::Error. It is translated here so that the
  // message carries the path and callers have one exception type to expect.
  try {
    if (qvhost::IsWindowsLibrary(path))
      return std::make_unique<BridgeHost>(path, sampleRate, hostBuffer, sampleScale);
    return std::make_unique<LocalHost>(
        qvhost::OpenHostedPlugin(path, sampleRate, hostBuffer, sampleScale));
  } catch (const qvhost::Error& e) {
    throw InputError("cannot load the plug-in '" + path + "': " + e.what());
  }
}

}  // namespace bearingscan
