// bearingscan-bridge.exe: a 32-bit stand-in host process for the Windows DLL. The command and
// the Python module start it under Wine and drive the DLL through it, over its standard input
// and output (qvhost/bridge_protocol.h): one plug-in object, set up and driven through qvhost
// exactly as the command does in its own process.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "qvhost/bridge_protocol.h"
#include "qvhost/hosted_plugin.h"

namespace {

using namespace qvhost;
using namespace qvhost::bridge;

// Sends the buffer counts and the length of each buffer, inputs before outputs. Answer writes this
// after kOpen and again after kSet, because the plug-in may announce other pins when a property
// changes.
void PutPins(Writer& w, Instance& p) {
  w.Put(p.inputBufferCount());
  for (int32_t i = 0; i < p.inputBufferCount(); ++i)
    w.Put(static_cast<uint32_t>(p.input(i).size()));
  w.Put(p.outputBufferCount());
  for (int32_t i = 0; i < p.outputBufferCount(); ++i)
    w.Put(static_cast<uint32_t>(p.output(i).size()));
}

Instance& Opened(std::optional<HostedPlugin>& plugin) {
  if (!plugin) throw ProtocolError("no plug-in is open");
  return *plugin->instance;
}

// One request answered into `w`; returns false for kQuit.
bool Answer(Reader& r, Writer& w, std::optional<HostedPlugin>& plugin) {
  const int32_t operation = r.Get<int32_t>();
  switch (operation) {
    case kOpen: {
      const std::string path = r.GetText();
      const int32_t rate = r.Get<int32_t>(), buffer = r.Get<int32_t>(), scale = r.Get<int32_t>();
      // The old object goes before the new one is opened, so the two do not live side by side.
      // When OpenHostedPlugin throws, plugin stays empty and later requests end in Opened's error.
      plugin.reset();
      plugin.emplace(OpenHostedPlugin(path, rate, buffer, scale));
      // Status byte 0 leads a successful reply; main starts an error reply with 1.
      w.Put<uint8_t>(0);
      w.PutText(plugin->defProps.name);
      for (int32_t count : plugin->defProps.counts) w.Put(count);
      w.Put(plugin->defProps.value);
      w.Put(static_cast<int32_t>(plugin->properties.size()));
      for (const Property& p : plugin->properties) {
        w.Put(p.id);
        w.Put(p.valueType);
        w.PutText(p.label);
        w.Put(static_cast<int32_t>(p.options.size()));
        for (const Option& o : p.options) {
          w.PutText(o.text);
          w.Put(o.value);
        }
      }
      PutPins(w, *plugin->instance);
      return true;
    }
    case kSet: {
      Instance& p = Opened(plugin);
      const int32_t id = r.Get<int32_t>();
      std::vector<uint8_t> value = r.GetBytes();
      // Pads with zeros so that the plug-in can read 16 bytes whatever width was sent: a 4-byte
      // integer is followed by 12 zero bytes. A longer value is cut.
      value.resize(16, 0);
      p.SetProperty(id, value.data());
      w.Put<uint8_t>(0);
      PutPins(w, p);
      return true;
    }
    case kGet: {
      Instance& p = Opened(plugin);
      const int32_t id = r.Get<int32_t>();
      std::vector<uint8_t> value = r.GetBytes();
      const size_t sent = value.size();
      value.resize(16, 0);
      const int32_t result = p.GetProperty(id, value.data());
      w.Put<uint8_t>(0);
      w.Put(result);
      w.PutBytes(value.data(), sent);
      return true;
    }
    case kText: {
      Instance& p = Opened(plugin);
      const int32_t id = r.Get<int32_t>();
      int32_t result = 0;
      const std::string text = p.GetText(id, &result);
      w.Put<uint8_t>(0);
      w.Put(result);
      w.PutText(text);
      return true;
    }
    case kReset:
      Opened(plugin).Reset();
      w.Put<uint8_t>(0);
      return true;
    case kProcess: {
      Instance& p = Opened(plugin);
      // The loop reads no pin index, so the samples must come in pin order, for as many inputs as
      // there are buffers now.
      for (int32_t i = 0; i < p.inputBufferCount(); ++i) r.GetSamplesInto(p.input(i));
      const int32_t result = p.Process();
      w.Put<uint8_t>(0);
      w.Put(result);
      for (int32_t i = 0; i < p.outputBufferCount(); ++i) w.PutSamples(p.output(i));
      return true;
    }
    // The reply still goes out, since main looks at the false only after Send.
    case kQuit: w.Put<uint8_t>(0); return false;
    default: throw ProtocolError("unknown request " + std::to_string(operation));
  }
}

}  // namespace

int main() {
  // In text mode the Windows C runtime alters line-end bytes, which would corrupt integers and
  // samples, so both streams turn binary before the first message.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // Lives outside the loop so that the opened plug-in keeps its state from one request to the
  // next.
  std::optional<HostedPlugin> plugin;
  for (;;) {
    Writer reply;
    bool more = true;
    try {
      Reader request = Receive(stdin);
      try {
        more = Answer(request, reply, plugin);
      } catch (const std::exception& e) {
        // Drops whatever Answer had written before it threw, perhaps a 0 status and half a pin
        // list, so that the reply holds just 1 and the message.
        reply = Writer();
        reply.Put<uint8_t>(1);
        reply.PutText(e.what());
      }
      Send(stdout, reply);
    } catch (const ProtocolError&) {
      return 0;  // the command closed the pipe: nothing more to do
    }
    if (!more) return 0;
  }
}
