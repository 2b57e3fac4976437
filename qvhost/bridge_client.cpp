/*
 * Runs a Windows plug-in DLL in a child process under Wine and drives it by requests over two
 * pipes. The constructor finds Wine and the bridge program, forks, and opens the DLL; from then on
 * each operation writes one request and waits for its one reply through Call, so requests never
 * overlap. The pin buffers live on this side: the replies to opening and to setting a property
 * size them, the caller fills the inputs, and Process sends them and refills the outputs. Stop
 * ends the child, both on destruction and when opening fails.
 */
#include "qvhost/bridge_client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "qvhost/bridge_protocol.h"

namespace qvhost {
namespace {

namespace fs = std::filesystem;
using bridge::Reader;
using bridge::Writer;

// Tries each directory of the list in turn and returns the first match, or an empty string. For
// "/usr/bin::/bin" the pieces are 0 to 8, 9 to 9, which is empty and skipped, and 10 to 14; then
// start is 15, past the size, and the loop ends.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    const fs::path candidate = fs::path(list.substr(start, end - start)) / program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

// Wine shows the whole file system as drive Z:.
std::string WindowsPath(const std::string& path) {
  // The path is made absolute first: "plug.dll" in /work becomes "Z:\work\plug.dll".
  std::string p = fs::absolute(path).lexically_normal().string();
  std::replace(p.begin(), p.end(), '/', '\\');
  return "Z:" + p;
}

// Inputs come first, then outputs, as the bridge sends them. Every buffer is resized and zeroed,
// so samples already written to the inputs are lost and pointers into the buffers may no longer
// hold.
void ReadPins(Reader& r, std::vector<std::vector<double>>& inputs,
              std::vector<std::vector<double>>& outputs) {
  for (auto* pins : {&inputs, &outputs}) {
    const int32_t count = r.Get<int32_t>();
    pins->resize(static_cast<size_t>(std::max(count, 0)));
    for (auto& pin : *pins) pin.assign(r.Get<uint32_t>(), 0.0);
  }
}

}  // namespace

bool IsWindowsLibrary(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char can have.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".dll";
}

BridgeClient::BridgeClient(const std::string& dllPath, const std::string& bridgePath,
                           int32_t sampleRate, int32_t hostBuffer, int32_t sampleScale)
    : dllPath_(dllPath) {
  if (!fs::is_regular_file(dllPath)) throw Error("'" + dllPath + "' is not a file");
  const std::string wine = FindOnPath("wine");
  if (wine.empty()) {
    throw Error("the Windows DLL '" + dllPath +
                "' runs under Wine, which is not installed (Debian package wine)");
  }
  const std::string bridge =
      bridgePath.empty() ? (fs::path(dllPath).parent_path() / "bearingscan-bridge.exe").string()
                         : bridgePath;
  if (!fs::is_regular_file(bridge)) {
    throw Error("no Wine bridge '" + bridge + "' for the Windows DLL '" + dllPath +
                "' (bearingscan-bridge.exe, built by the windows preset beside the DLL)");
  }

  // down carries requests to the child, up carries replies back; index 0 is the reading end.
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) throw Error("cannot make pipes for the Wine bridge");
  // A bridge that dies must show up as an error, not end the command with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  child_ = fork();
  if (child_ < 0) throw Error("cannot start the Wine bridge");
  if (child_ == 0) {
    dup2(down[0], 0);
    dup2(up[1], 1);
    // Wine's own messages (first start of a prefix, missing display) are not the command's.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0 && std::getenv("BEARINGSCAN_BRIDGE_STDERR") == nullptr) dup2(quiet, 2);
    // The child must not keep down[1]: holding the writing end of its own input, it would never
    // see that input end.
    for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
    // The final 0 keeps a value the user has already set.
    setenv("WINEDEBUG", "-all", 0);
    setenv("WINEDLLOVERRIDES", "mscoree=;mshtml=;winedbg.exe=", 0);
    unsetenv("DISPLAY");
    execl(wine.c_str(), "wine", bridge.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent, which then finds the pipe closed.
    _exit(127);
  }
  close(down[0]);
  // With this copy closed, the child's death ends the reply pipe; otherwise a read would wait
  // forever.
  close(up[1]);
  toBridge_ = fdopen(down[1], "wb");
  fromBridge_ = fdopen(up[0], "rb");

  try {
    Open(sampleRate, hostBuffer, sampleScale);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the child and pipes are released here.
    Stop();
    throw;
  }
}

// The reads must follow the order in which the bridge writes its reply, as the values carry no
// tags.
void BridgeClient::Open(int32_t sampleRate, int32_t hostBuffer, int32_t sampleScale) {
  Writer open;
  open.Put<int32_t>(bridge::kOpen);
  open.PutText(WindowsPath(dllPath_));
  open.Put(sampleRate);
  open.Put(hostBuffer);
  open.Put(sampleScale);
  Reader r = Call(open);
  defProps_.name = r.GetText();
  for (int32_t& count : defProps_.counts) count = r.Get<int32_t>();
  defProps_.value = r.Get<int32_t>();
  const int32_t properties = r.Get<int32_t>();
  for (int32_t i = 0; i < properties; ++i) {
    Property p;
    p.id = r.Get<int32_t>();
    p.valueType = r.Get<int32_t>();
    p.label = r.GetText();
    const int32_t options = r.Get<int32_t>();
    for (int32_t k = 0; k < options; ++k) {
      Option o;
      o.text = r.GetText();
      o.value = r.Get<int32_t>();
      p.options.push_back(o);
    }
    p.optionCount = options;
    properties_.push_back(p);
  }
  ReadPins(r, inputs_, outputs_);
}

BridgeClient::~BridgeClient() { Stop(); }

// Can be called again: each handle is cleared once released. The quit request goes out before the
// pipes close, and the wait comes last.
void BridgeClient::Stop() {
  if (toBridge_ != nullptr) {
    try {
      Writer quit;
      quit.Put<int32_t>(bridge::kQuit);
      Call(quit);
    } catch (const Error&) {
      // Already gone: nothing to ask it.
    }
    std::fclose(toBridge_);
    toBridge_ = nullptr;
  }
  if (fromBridge_ != nullptr) {
    std::fclose(fromBridge_);
    fromBridge_ = nullptr;
  }
  // The test also keeps -1 from waitpid, which would wait for any child.
  if (child_ > 0) {
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
  }
}

// A nonzero status byte means that the rest is the error's text. On success the reader is returned
// just past that byte, at the first value.
bridge::Reader BridgeClient::Call(const Writer& request) {
  try {
    bridge::Send(toBridge_, request);
    Reader reply = bridge::Receive(fromBridge_);
    if (reply.Get<uint8_t>() != 0) throw Error(reply.GetText());
    return reply;
  } catch (const bridge::ProtocolError& e) {
    throw Error("the Wine bridge for '" + dllPath_ + "' stopped answering (" + e.what() +
                "); set BEARINGSCAN_BRIDGE_STDERR=1 to see Wine's messages");
  }
}

void BridgeClient::SetProperty(int32_t id, const void* value, size_t bytes) {
  Writer w;
  w.Put<int32_t>(bridge::kSet);
  w.Put(id);
  w.PutBytes(value, bytes);
  Reader r = Call(w);
  // A setting may change the pins, so their sizes are read afresh; fill the inputs after setting
  // properties.
  ReadPins(r, inputs_, outputs_);
}

int32_t BridgeClient::GetProperty(int32_t id, void* value, size_t bytes) {
  Writer w;
  w.Put<int32_t>(bridge::kGet);
  w.Put(id);
  w.PutBytes(value, bytes);
  Reader r = Call(w);
  const int32_t result = r.Get<int32_t>();
  const std::vector<uint8_t> back = r.GetBytes();
  // Copies no more than the caller's buffer holds: with bytes = 4 and 8 returned, 4 are copied.
  std::memcpy(value, back.data(), std::min(bytes, back.size()));
  return result;
}

std::string BridgeClient::GetText(int32_t id, int32_t* result) {
  Writer w;
  w.Put<int32_t>(bridge::kText);
  w.Put(id);
  Reader r = Call(w);
  // Read even when the caller wants no result, because the text follows it in the reply.
  const int32_t got = r.Get<int32_t>();
  if (result != nullptr) *result = got;
  return r.GetText();
}

void BridgeClient::Reset() {
  Writer w;
  w.Put<int32_t>(bridge::kReset);
  Call(w);
}

int32_t BridgeClient::Process() {
  Writer w;
  w.Put<int32_t>(bridge::kProcess);
  // Two pins of 64 samples make 4 + 2 * (4 + 512) = 1036 bytes. Callers must not resize the
  // inputs.
  for (const auto& pin : inputs_) w.PutSamples(pin);
  Reader r = Call(w);
  const int32_t result = r.Get<int32_t>();
  for (auto& pin : outputs_) r.GetSamplesInto(pin);
  return result;
}

}  // namespace qvhost
