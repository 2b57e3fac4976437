// jack_scene_player NAME RECORDING: a JACK client named NAME with one output port per channel
// of the recording (out_1, out_2, ...), playing it in a loop until it is stopped (SIGTERM,
// SIGINT or end of standard input). It prints "ready" once its ports are active. The live
// input tests feed bearingscan live from it.

#include <jack/jack.h>
#include <signal.h>
#include <sndfile.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Player {
  std::vector<float> interleaved;
  size_t channels = 0;
  size_t frames = 0;
  size_t position = 0;
  std::vector<jack_port_t*> ports;
  std::vector<float*> out;  // sized once, before activation
};

int Play(jack_nframes_t count, void* arg) {
  Player& p = *static_cast<Player*>(arg);
  std::vector<float*>& out = p.out;
  for (size_t c = 0; c < p.channels; ++c)
    out[c] = static_cast<float*>(jack_port_get_buffer(p.ports[c], count));
  for (jack_nframes_t t = 0; t < count; ++t) {
    for (size_t c = 0; c < p.channels; ++c) out[c][t] = p.interleaved[p.position * p.channels + c];
    p.position = (p.position + 1) % p.frames;
  }
  return 0;
}

std::atomic<bool> stop{false};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jack_scene_player NAME RECORDING\n");
    return 2;
  }
  Player player;
  SF_INFO info{};
  SNDFILE* file = sf_open(argv[2], SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "jack_scene_player: cannot read %s\n", argv[2]);
    return 1;
  }
  player.channels = static_cast<size_t>(info.channels);
  player.frames = static_cast<size_t>(info.frames);
  player.interleaved.resize(player.channels * player.frames);
  sf_readf_float(file, player.interleaved.data(), info.frames);
  sf_close(file);

  jack_status_t status{};
  jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "jack_scene_player: no JACK server\n");
    return 1;
  }
  if (static_cast<int>(jack_get_sample_rate(client)) != info.samplerate) {
    std::fprintf(stderr, "jack_scene_player: the server runs at %u Hz, the recording at %d Hz\n",
                 jack_get_sample_rate(client), info.samplerate);
    return 1;
  }
  for (size_t c = 0; c < player.channels; ++c) {
    const std::string name = "out_" + std::to_string(c + 1);
    player.ports.push_back(
        jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
  }
  player.out.resize(player.channels);
  jack_set_process_callback(client, &Play, &player);
  if (jack_activate(client) != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  // Without SA_RESTART, so that a signal ends the wait for standard input at once.
  struct sigaction stopping {};
  stopping.sa_handler = [](int) { stop = true; };
  sigaction(SIGTERM, &stopping, nullptr);
  sigaction(SIGINT, &stopping, nullptr);
  // Standard input closing (the test ending) stops the player too.
  while (!stop && std::fgetc(stdin) != EOF) {
  }
  jack_deactivate(client);
  jack_client_close(client);
  return 0;
}
