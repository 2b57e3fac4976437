/*
 * Connects JACK's callback threads to a polling reader. Construction opens the client and installs
 * the callbacks, Start builds the ring and the ports before activating, and from then on OnProcess
 * writes periods that the owner takes out through ring(). The other callbacks only set atomic
 * flags or counters, which the owner polls through serverGone(), xruns() and LostSource().
 */
#include "jack_input.h"

#include <jack/jack.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "command_errors.h"

namespace bearingscan {

JackInput::JackInput(const std::string& clientName) {
  // libjack writes its own diagnostics to stderr; the command says what went wrong in one line.
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  jack_status_t status{};
  client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (client_ == nullptr) {
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    std::string where = server != nullptr && *server != '\0'
                            ? "no JACK server named '" + std::string(server) + "' is running"
                            : "no JACK server is running";
    // Only a server error without a server failure counts as a refusal; every other status keeps
    // the text about a server that is not running.
    if ((status & JackServerFailed) == 0 && (status & JackServerError) != 0)
      where = "the JACK server refused the client";
    throw InputError(where + " (start one, e.g. jackd -d alsa, or qjackctl)");
  }
  // JACK wants callbacks set while the client is inactive, so all of them are installed here and
  // Start activates later.
  jack_set_process_callback(client_, &JackInput::OnProcess, this);
  jack_set_xrun_callback(client_, &JackInput::OnXrun, this);
  jack_on_info_shutdown(
      client_,
      [](jack_status_t code, const char* reason, void* self) {
        OnShutdown(static_cast<int>(code), reason, self);
      },
      this);
  jack_set_port_connect_callback(client_, &JackInput::OnConnect, this);
  jack_set_port_registration_callback(client_, &JackInput::OnRegistration, this);
}

// The client is closed before the members are destroyed, so no callback can reach a freed ring.
JackInput::~JackInput() {
  Stop();
  if (client_ != nullptr) jack_client_close(client_);
}

int32_t JackInput::sampleRate() const {
  return static_cast<int32_t>(jack_get_sample_rate(client_));
}
int32_t JackInput::period() const { return static_cast<int32_t>(jack_get_buffer_size(client_)); }

std::vector<std::string> JackInput::PortsMatching(const std::string& pattern) const {
  std::vector<std::string> names;
  const char** ports =
      jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  if (ports == nullptr) return names;
  for (const char** p = ports; *p != nullptr; ++p) names.emplace_back(*p);
  // The array comes from libjack and must go back through jack_free; the names were copied above.
  jack_free(ports);
  return names;
}

std::vector<std::string> JackInput::NamedPorts(const std::string& commaList) const {
  std::vector<std::string> names;
  std::stringstream list(commaList);
  std::string name;
  while (std::getline(list, name, ',')) {
    if (name.empty()) continue;
    jack_port_t* port = jack_port_by_name(client_, name.c_str());
    if (port == nullptr) throw InputError("--connect: there is no JACK port '" + name + "'");
    if ((jack_port_flags(port) & JackPortIsOutput) == 0)
      throw InputError("--connect: the JACK port '" + name + "' is not an output (a source)");
    names.push_back(name);
  }
  return names;
}

void JackInput::Start(const std::vector<std::string>& sources, size_t capacityFrames) {
  sources_ = sources;
  // Ring, pointers and ports must be complete before jack_activate: OnProcess may run at once on
  // another thread and walks inputs_ and buffers_ without a lock.
  ring_ = std::make_unique<SampleRing>(sources.size(), capacityFrames);
  buffers_.assign(sources.size(), nullptr);
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string name = "mic_" + std::to_string(i + 1);
    jack_port_t* port =
        jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (port == nullptr) throw InputError("cannot register the JACK input port '" + name + "'");
    inputs_.push_back(port);
  }
  if (jack_activate(client_) != 0) throw InputError("the JACK server did not activate the client");
  // Set before connecting, so that Stop still deactivates the client when a connection below
  // throws.
  active_ = true;
  for (size_t i = 0; i < sources.size(); ++i) {
    const char* input = jack_port_name(inputs_[i]);
    const int result = jack_connect(client_, sources[i].c_str(), input);
    // EEXIST means that the two ports are already connected, which is the wanted state. Connecting
    // has to follow activation, because JACK refuses it for an inactive client.
    if (result != 0 && result != EEXIST)
      throw InputError("cannot connect the JACK port '" + sources[i] + "' to '" + input + "'");
  }
}

void JackInput::Stop() {
  // Clearing active_ makes a repeated call harmless: RunLive stops the client and the destructor
  // calls Stop again.
  if (active_ && client_ != nullptr && !serverGone()) jack_deactivate(client_);
  active_ = false;
}

std::string JackInput::LostSource() {
  // The flag is cleared before the ports are examined, so a change that arrives during the scan
  // raises it again and the next call rescans. Once a source is lost, its name is kept and
  // returned from then on.
  if (!lost_.empty() || !portsChanged_.exchange(false)) return lost_;
  for (size_t i = 0; i < inputs_.size() && lost_.empty(); ++i) {
    if (jack_port_by_name(client_, sources_[i].c_str()) == nullptr ||
        !jack_port_connected_to(inputs_[i], sources_[i].c_str()))
      lost_ = sources_[i];
  }
  return lost_;
}

// The real-time thread: pointers into JACK's buffers, then one copy into the ring.
int JackInput::OnProcess(uint32_t frames, void* self) {
  JackInput& input = *static_cast<JackInput*>(self);
  if (!input.ring_) return 0;
  // JACK's buffer pointers hold for the current cycle only, so they are fetched anew each period.
  for (size_t i = 0; i < input.inputs_.size(); ++i)
    input.buffers_[i] = static_cast<const float*>(jack_port_get_buffer(input.inputs_[i], frames));
  input.ring_->Write(input.buffers_.data(), frames);
  return 0;
}

int JackInput::OnXrun(void* self) {
  static_cast<JackInput*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void JackInput::OnShutdown(int, const char*, void* self) {
  static_cast<JackInput*>(self)->serverGone_.store(true, std::memory_order_release);
}

void JackInput::OnConnect(uint32_t, uint32_t, int, void* self) {
  static_cast<JackInput*>(self)->portsChanged_.store(true, std::memory_order_release);
}

void JackInput::OnRegistration(uint32_t, int, void* self) {
  static_cast<JackInput*>(self)->portsChanged_.store(true, std::memory_order_release);
}

}  // namespace bearingscan
