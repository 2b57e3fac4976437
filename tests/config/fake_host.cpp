/*
 * Plays the host for unit tests. A FakeHost is itself the effect object handed to the plug-in
 * code, with Answer installed as its callback, so each request comes back to the object that holds
 * both the answers and the log. Answer writes one line per request, formatted by PinLine for pin
 * records, and replies from the fields a test has set or with fixed values.
 */
#include "fake_host.h"

#include <cstring>

namespace config_test {

namespace {

// What the host writes into a record it is asked to fill (code 9): a format of its own, so a
// test can see which fields the plug-in changes before sending it back.
constexpr int32_t kHostValue = 77;

std::string PinLine(int32_t code, int32_t a, const QVPinFormat* record) {
  return std::to_string(code) + " " + std::to_string(a) +
         " type=" + std::to_string(record->dataType) + " in=" + std::to_string(record->isInput) +
         " count=" + std::to_string(record->valueCount) + "," + std::to_string(record->valueCount2);
}

int32_t Answer(QVEffect* effect, int32_t code, int32_t a, intptr_t b) {
  // Valid only when the effect is a FakeHost: the cast is unchecked, and another QVEffect would
  // have the memory behind its base part taken for the log.
  auto* host = static_cast<FakeHost*>(effect);
  switch (code) {
    case QVCodeHostValue:
      host->requests.push_back("11 " + std::to_string(a));
      return a == 0 ? host->bufferLength : host->sampleRate;
    case QVCodeReferenceLevel:
      host->requests.push_back("17 " + std::to_string(a));
      return host->referenceLevelAnswer;
    case QVCodeQueryPinFormat: {
      auto* record = reinterpret_cast<QVPinFormat*>(b);
      // Logged before the fields are overwritten, so the line shows the record as the plug-in sent
      // it, not the 65 and 5 of the answer.
      host->requests.push_back(PinLine(code, a, record));
      record->hostValue = kHostValue;
      record->dataType = 65;
      record->valueCount = 5;
      record->valueCount2 = 5;
      return 1;
    }
    case QVCodeInputPinFormat:
    case QVCodeOutputPinFormat:
      host->requests.push_back(PinLine(code, a, reinterpret_cast<const QVPinFormat*>(b)));
      return 1;
    case QVCodeAddProperty:
    case QVCodePropertyEnabled: {
      QVPropertyDescriptor d;
      std::memcpy(&d, reinterpret_cast<const void*>(b), sizeof d);
      host->descriptors.push_back(d);
      host->requests.push_back(std::to_string(code) + " " + std::to_string(a) +
                               " id=" + std::to_string(d.identifier) +
                               " enabled=" + std::to_string(d.enabled));
      return 1;
    }
    default: host->requests.push_back(std::to_string(code) + " " + std::to_string(a)); return 0;
  }
}

}  // namespace

FakeHost::FakeHost(int32_t length, int32_t rate)
    : QVEffect{}, bufferLength(length), sampleRate(rate) {
  hostCallback = Answer;
}

}  // namespace config_test
