// The one host of the tests that link the plug-in into their own program. It calls LoadEffect
// and the object's table of operations directly, answers the callback (codes 11 and 17 with its
// own values, code 9 with the format last told for the pin), writes down every request with a
// copy of the record it carried, keeps the pin list the plug-in announced or reported, and owns
// one buffer per pin sized as a host would size it: a one-channel pin holds the host's buffer
// length, any other pin the count it was told. Several hosts may live at once; each knows only
// its own object. Unit tests of the settings and pins, which work on an effect state without a
// loaded object, hand the plug-in's functions bareEffect() as the host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "abi/qv_interface.h"

namespace test_support {

struct HostValues {
  int32_t bufferLength = 4096;  // code 11 (0, 1)
  int32_t sampleRate = 48000;   // code 11 (1, 1)
  int32_t sampleScale = 0;      // code 17; 2 selects the 32-bit sample scale
};

struct KnownPin {
  int32_t dataType = 0;
  int32_t count = 0;
};

// One request of the plug-in, with a copy of the pin format or property descriptor it carried
// (codes 6, 7, 9: the format as sent; codes 27, 30: the descriptor).
struct HostRequest {
  int32_t code = 0, a = 0;
  intptr_t b = 0;
  bool hasFormat = false;
  QVPinFormat format{};
  bool hasDescriptor = false;
  QVPropertyDescriptor descriptor{};
  // "29 9", "11 0", "7 4 type=65 in=0 count=16,16", "30 2 id=11 enabled=1".
  std::string Line() const;
};

class InProcessHost {
 public:
  explicit InProcessHost(HostValues values = {});
  ~InProcessHost();  // unloads the object if it still lives
  InProcessHost(const InProcessHost&) = delete;
  InProcessHost& operator=(const InProcessHost&) = delete;

  // LoadEffect with this host's callback; false when it answered null.
  bool Load(int32_t creationValueB = 0, int32_t creationValueC = 0);
  // UnLoadEffect of the object, with its answer; 0 when there is none.
  int32_t Unload();
  // Drops the object without unloading it, after the test freed it through its own table.
  void Forget();
  QVEffect* effect() const { return effect_; }
  const QVEffectTable& table() const { return *effect_->table; }
  // The values the host answers with; a test may change them between requests.
  HostValues& values() { return values_; }
  const HostValues& values() const { return values_; }
  // A base part of no object whose callback is this host's.
  QVEffect* bareEffect() { return &bare_; }
  // The callback every host hands LoadEffect.
  static int32_t Callback(QVEffect* effect, int32_t code, int32_t a, intptr_t b);

  // Every request since construction or the last ClearRequests, in order.
  const std::vector<HostRequest>& requests() const { return requests_; }
  std::vector<std::string> RequestLines() const;
  void ClearRequests() { requests_.clear(); }

  // The host's own buffer length, which it reports with BufferLengthChanged (selector 1).
  void ChangeBufferLength(int32_t length, int32_t selector);
  void ChangeSampleRate(int32_t rate, int32_t selector);

  // Asks GetPinFormat for inputs 0..inputs-1 and outputs 0..outputs-1 and takes those with a
  // non-negative result as the pin list, as a host does after loading.
  void AdoptPinFormats(int32_t inputs, int32_t outputs);
  int32_t inputCount() const { return inputCount_; }
  int32_t outputCount() const { return outputCount_; }
  // The pin as the host knows it; dataType 0 when it was never told.
  KnownPin input(int32_t index) const;
  KnownPin output(int32_t index) const;
  // Values the host gives the pin's buffer: the host buffer length for a one-channel pin,
  // else the count it was told (never negative).
  int64_t BufferValues(const KnownPin& pin) const;
  // The values of all pin buffers together.
  int64_t TotalBufferValues() const;

  // Sizes the buffers from the pin list; an output pin the host knows nothing of gets none.
  // Input buffers keep no content; output buffers are filled with `outputFill`.
  void PrepareBuffers(double outputFill);
  std::vector<double>& inputBuffer(int32_t index) { return inputs_[index]; }
  std::vector<double>& outputBuffer(int32_t index) { return outputs_[index]; }
  bool HasOutputBuffer(int32_t index) const { return outputPresent_[index]; }
  // Gives output pin `index` no buffer on the next Process.
  void DropOutputBuffer(int32_t index) { outputPresent_[index] = false; }
  // Process with the prepared buffers. False (and no call) when an input pin lacks a format.
  bool Process();

  // Identifiers sent with code 29, in order, since the last ClearNotices.
  const std::vector<int32_t>& changeNotices() const { return changes_; }
  void ClearNotices() { changes_.clear(); }
  // Property descriptors (codes 27 and 30) with a text not terminated in its field.
  int32_t badDescriptors() const { return badDescriptors_; }

 private:
  int32_t Answer(int32_t code, int32_t a, intptr_t b);
  void Record(int32_t code, int32_t a, intptr_t b);

  HostValues values_;
  QVEffect* effect_ = nullptr;
  QVEffect bare_{};
  std::vector<HostRequest> requests_;
  int32_t inputCount_ = 0, outputCount_ = 0;
  std::map<int32_t, KnownPin> inputPins_, outputPins_;
  std::vector<std::vector<double>> inputs_, outputs_;
  std::vector<bool> outputPresent_;
  std::vector<int32_t> changes_;
  int32_t badDescriptors_ = 0;
};

}  // namespace test_support
