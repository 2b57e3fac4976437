// qvhost: a stand-in for the host DSP application that Bearingscan plugs into.
//
// It loads a plug-in library by path, resolves its three exports, creates effect objects with
// LoadEffect and a callback of its own, and calls every entry of an object's table of
// operations through its own declaration of the interface (qvhost/interface.h). As a host it:
//   - answers code 11 (0, 1) with the buffer length, code 11 (1, 1) with the sampling rate,
//     code 17 with a configurable value, codes 129 and 130 with configurable values, and every
//     other request with HostAnswers::otherwise;
//   - answers code 9 by filling the record with the format it was last told for that pin
//     (the output pin of that index if one was told, else the input pin), leaving it alone
//     when it knows neither;
//   - records every request in order, with a decoded copy of the record it carries, so that a
//     test can assert the exact sequence the plug-in sent;
//   - keeps the pin list the plug-in announced (codes 2, 3, 6, 7) and owns one sample buffer
//     per pin sized from it, which Process hands to the plug-in.
//
// Errors of loading (a path that does not load, a missing export) throw qvhost::Error with a
// message naming the path or the export. One Instance is used from one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qvhost/interface.h"

namespace qvhost {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the host answers. Changing an instance's answers takes effect on the next request.
struct HostAnswers {
  int32_t bufferLength = 4096;  // code 11 (0, 1): samples per channel in one buffer
  int32_t sampleRate = 48000;   // code 11 (1, 1): Hz
  int32_t sampleScale = 0;      // code 17: 2 selects the 32-bit sample scale
  int32_t answer129 = 0;        // code 129
  int32_t answer130 = 0;        // code 130
  int32_t otherwise = 0;        // every other request, code 9 included
};

// What QVKARBDefProps wrote. Entries the export left alone keep kUntouched.
inline constexpr int32_t kUntouched = -12345;
inline constexpr size_t kTextPropertyBytes = 1024;  // a text property's value field
struct DefProps {
  std::string name;                // up to the first zero byte
  std::vector<uint8_t> nameBytes;  // all 12 bytes of the field
  int32_t value = kUntouched;
  int32_t counts[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
};

// One option of an option-list kind record.
struct Option {
  std::string text;
  intptr_t valueAddress = 0;  // where the option's value lives (it must outlive the request)
  int32_t value = 0;          // the value read through valueAddress during the request
};

// A decoded property descriptor with its kind record.
struct Property {
  std::vector<uint8_t> descriptorBytes;  // the whole descriptor as sent
  std::string label;
  uint8_t enabled = 0;
  uint8_t display = 0;
  int32_t valueType = 0;
  int32_t valueBytes = 0;
  int32_t id = 0;
  bool hasKind = false;
  int32_t kind = 0;  // the kind record's first two integers
  int32_t kindBytes = 0;
  std::vector<uint8_t> kindRecordBytes;  // the record as sent, as long as its kind says
  RangeKind range{};                     // kind 1
  int32_t optionCount = 0;               // kind 2
  std::vector<Option> options;
  std::string textForOne, textForZero;  // kind 4
  int32_t twoTextsZero = 0;
};

// One request the plug-in sent through the callback.
struct Request {
  int32_t code = 0;
  int32_t a = 0;
  intptr_t b = 0;
  int32_t answer = 0;         // what qvhost answered
  bool hasPinFormat = false;  // codes 6, 7 and 9 (for 9: the record as sent, before filling)
  PinFormat pinFormat{};
  bool hasProperty = false;  // codes 27 and 30
  Property property;
};

// The pins as the plug-in announced them.
struct PinList {
  int32_t inputCount = 0;                // last told with code 2
  int32_t outputCount = 0;               // last told with code 3
  std::map<int32_t, PinFormat> inputs;   // last format told with code 6, by pin index
  std::map<int32_t, PinFormat> outputs;  // last format told with code 7, by pin index
};

class Library;

// The callback qvhost hands to LoadEffect; an object's base part holds it.
Callback HostCallback();

// One effect object and the host side of it.
class Instance {
 public:
  ~Instance();  // unloads the object if it still lives
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Effect* effect() { return effect_; }  // null once destroyed with bit 0 or unloaded
  const Effect& base() const { return *effect_; }
  HostAnswers& answers() { return answers_; }

  // Every request since creation (construction included) or since the last ClearRequests.
  const std::vector<Request>& requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  // The requests with this code, in order.
  std::vector<Request> RequestsWithCode(int32_t code) const;

  const PinList& pins() const { return pins_; }
  // Asks GetPinFormat for inputs 0..inputs-1 and outputs 0..outputs-1 and takes the answers
  // (those with a non-negative result) as the pin list, as a host does after loading.
  void AdoptPinFormats(int32_t inputs, int32_t outputs);

  // The buffers of the pins in the current pin list; sized from each pin's value count.
  std::vector<double>& input(int32_t index);
  std::vector<double>& output(int32_t index);
  int32_t inputBufferCount() const { return static_cast<int32_t>(inputBuffers_.size()); }
  int32_t outputBufferCount() const { return static_cast<int32_t>(outputBuffers_.size()); }

  // Process with the owned buffers, one pin per buffer. The pin list must be known first: from
  // the plug-in's announcement or from AdoptPinFormats.
  int32_t Process(int32_t unused = 0);
  // Process with buffers of the caller's choosing; a null output buffer is allowed.
  int32_t ProcessWith(const std::vector<double*>& inputs, const std::vector<double*>& outputs,
                      int32_t unused = 0);

  // UnLoadEffect through the library's export; the instance is empty afterwards.
  int32_t UnLoad();

  // The table entries, called through the object's current table. After Destroy with bit 0
  // set the object is gone and the instance is empty.
  Effect* Destroy(int32_t flags);
  void GetName(char* text12);
  void Reset();
  void HookA();
  int32_t GetPinName(int32_t index, int32_t direction, char* text);
  int32_t SendCode129();
  int32_t SendCode130();
  int32_t ChangeInputPinCount(int32_t count, int32_t extra);
  int32_t ChangeOutputPinCount(int32_t count, int32_t extra);
  void SetProperty(int32_t id, const void* value, int32_t extra = 0);
  void SetInt(int32_t id, int32_t value) { SetProperty(id, &value); }
  void SetDouble(int32_t id, double value) { SetProperty(id, &value); }
  void SetByte(int32_t id, uint8_t value) { SetProperty(id, &value); }
  int32_t GetProperty(int32_t id, void* result);
  // GetProperty into a value of the property's type; the result of GetProperty is returned and
  // *value keeps what it held when the plug-in writes nothing.
  int32_t GetInt(int32_t id, int32_t* value) { return GetProperty(id, value); }
  int32_t GetDouble(int32_t id, double* value) { return GetProperty(id, value); }
  int32_t GetByte(int32_t id, uint8_t* value) { return GetProperty(id, value); }
  // GetProperty of a text property into a zero-filled 1024-byte field; the text up to its
  // first zero byte.
  std::string GetText(int32_t id, int32_t* result = nullptr);
  int32_t GetPinFormat(int32_t index, int32_t direction, PinFormat* record);
  int32_t HookB();
  int32_t HookC(int32_t a);
  int32_t HookD(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g);
  int32_t HookE(int32_t a, int32_t b);
  void HookF();
  void HookG();
  void SampleRateChanged(int32_t rate, int32_t selector);
  void BufferLengthChanged(int32_t length, int32_t selector);
  void HookH(int32_t a, int32_t b, int32_t c);
  int32_t HookI(int32_t a, int32_t b, int32_t c);
  int32_t HookJ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                int32_t h, int32_t i, int32_t j, int32_t k);
  int32_t HookK(int32_t a, int32_t b, int32_t c, int32_t d);
  void RegisterProperties();

  // Pin name helper: GetPinName into a field pre-filled with '#' bytes; returns the text up to
  // the first zero byte ("" when the plug-in wrote nothing) and the result in *result.
  std::string PinName(int32_t index, int32_t direction, int32_t* result = nullptr);

 private:
  friend class Library;
  friend struct CallbackRouter;
  Instance(std::shared_ptr<void> library, UnLoadEffectFunction unload, HostAnswers answers);
  int32_t Answer(int32_t code, int32_t a, intptr_t b);
  void ResizeBuffers();
  void Forget();
  const Table& table() const;

  std::shared_ptr<void> library_;  // keeps the library loaded while the object lives
  UnLoadEffectFunction unload_;
  Effect* effect_ = nullptr;
  HostAnswers answers_;
  std::vector<Request> requests_;
  PinList pins_;
  std::vector<std::vector<double>> inputBuffers_, outputBuffers_;
};

// A loaded plug-in library with its three exports.
class Library {
 public:
  // Loads the library and resolves QVKARBDefProps, LoadEffect and UnLoadEffect; throws Error
  // naming the path that failed to load or the export that is missing.
  explicit Library(const std::string& path);

  const std::string& path() const { return path_; }

  // QVKARBDefProps with a counts array (pre-filled with kUntouched) or with a null one.
  DefProps CallDefProps(bool withCounts = true) const;

  // LoadEffect(callback, b, c) with qvhost's callback; null when LoadEffect returned null.
  std::unique_ptr<Instance> Create(const HostAnswers& answers = {}, int32_t b = 0,
                                   int32_t c = 0) const;

  // UnLoadEffect on an arbitrary object (null included); for tests of the export itself.
  int32_t CallUnLoadEffect(Effect* effect) const { return unload_(effect); }

  // Every name the library file exports.
  std::vector<std::string> ExportedNames() const;

 private:
  std::string path_;
  std::shared_ptr<void> handle_;
  DefPropsFunction defProps_ = nullptr;
  LoadEffectFunction load_ = nullptr;
  UnLoadEffectFunction unload_ = nullptr;
};

}  // namespace qvhost
