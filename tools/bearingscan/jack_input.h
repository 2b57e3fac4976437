#pragma once
// Live input from a JACK server: a client with one input port per microphone, connected to the
// ports the user names. Its process callback only copies each period into a SampleRing (no
// allocation, no lock, no system call on the real-time thread); everything else (the
// analysis, the output) reads the ring on another thread.
//
// Only the JACK client API is used, so any server that provides it will do. The client never
// starts a server of its own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sample_ring.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace bearingscan {

class JackInput {
 public:
  // Opens a client named `clientName` on the running server; throws InputError with one line
  // when there is none.
  explicit JackInput(const std::string& clientName);
  ~JackInput();  // deactivates and closes the client
  JackInput(const JackInput&) = delete;
  JackInput& operator=(const JackInput&) = delete;

  int32_t sampleRate() const;
  int32_t period() const;  // frames per process callback

  // The output ports matching a JACK port pattern (a regular expression), in the server's
  // order; the ports of the given comma-separated list, each checked to exist.
  std::vector<std::string> PortsMatching(const std::string& pattern) const;
  std::vector<std::string> NamedPorts(const std::string& commaList) const;

  // Registers one input port per source port, makes the ring (capacityFrames frames), activates
  // the client and connects source i to input i; throws InputError naming a port that fails.
  void Start(const std::vector<std::string>& sources, size_t capacityFrames);
  // Stops the callback; the ring keeps what it holds.
  void Stop();

  SampleRing& ring() { return *ring_; }
  uint64_t xruns() const { return xruns_.load(std::memory_order_relaxed); }
  bool serverGone() const { return serverGone_.load(std::memory_order_acquire); }
  // The first source port that is no longer connected to its input ("" while all are), checked
  // only after the server reported a change of connections or ports.
  std::string LostSource();

 private:
  static int OnProcess(uint32_t frames, void* self);
  static int OnXrun(void* self);
  static void OnShutdown(int code, const char* reason, void* self);
  static void OnConnect(uint32_t a, uint32_t b, int connected, void* self);
  static void OnRegistration(uint32_t port, int registered, void* self);

  jack_client_t* client_ = nullptr;
  bool active_ = false;
  std::vector<std::string> sources_;
  std::vector<jack_port_t*> inputs_;
  std::vector<const float*> buffers_;  // the callback's per-period pointers, sized once
  std::unique_ptr<SampleRing> ring_;
  std::atomic<uint64_t> xruns_{0};
  std::atomic<bool> serverGone_{false};
  std::atomic<bool> portsChanged_{false};
  std::string lost_;
};

}  // namespace bearingscan
