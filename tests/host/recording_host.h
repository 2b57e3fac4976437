// A minimal host for unit tests of the host boundary: answers codes 11 and 17 with values the
// test chooses and records every request with a copy of the pin format it carries.
#pragma once

#include <cstdint>
#include <vector>

#include "host/plugin.h"
#include "host/qv_interface.h"

extern "C" QVEffect* LoadEffect(QVHostCallback callback, int32_t b, int32_t c) noexcept;
extern "C" int32_t UnLoadEffect(QVEffect* effect) noexcept;

struct RecordedRequest {
  int32_t code, a;
  intptr_t b;
  bool hasFormat;
  QVPinFormat format;
};

struct RecordingHost {
  static inline int32_t bufferLength = 4096;
  static inline int32_t sampleRate = 48000;
  static inline int32_t sampleScale = 0;
  static inline std::vector<RecordedRequest> requests;

  static void Reset(int32_t buffer = 4096, int32_t rate = 48000, int32_t scale = 0) {
    bufferLength = buffer;
    sampleRate = rate;
    sampleScale = scale;
    requests.clear();
  }

  static int32_t Callback(QVEffect*, int32_t code, int32_t a, intptr_t b) {
    RecordedRequest r{code, a, b, false, {}};
    if ((code == QVCodeInputPinFormat || code == QVCodeOutputPinFormat) && b != 0) {
      r.hasFormat = true;
      r.format = *reinterpret_cast<const QVPinFormat*>(b);
    }
    requests.push_back(r);
    if (code == QVCodeHostValue && a == 0 && b == 1) return bufferLength;
    if (code == QVCodeHostValue && a == 1 && b == 1) return sampleRate;
    if (code == QVCodeReferenceLevel) return sampleScale;
    return 0;
  }
};

// LoadEffect with the recording host's callback and the creation values 11 and 22.
inline PlugIn* LoadWithRecordingHost(int32_t buffer = 4096, int32_t rate = 48000,
                                     int32_t scale = 0) {
  RecordingHost::Reset(buffer, rate, scale);
  return static_cast<PlugIn*>(LoadEffect(&RecordingHost::Callback, 11, 22));
}
