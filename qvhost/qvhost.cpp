/*
 * Loads a plug-in library, creates effect objects in it and plays the host's side of the
 * conversation. Calls to the plug-in go from an Instance through the object's table of operations;
 * the plug-in's requests come back through one C callback, which looks up the Instance by object
 * address and lets it record and answer the request. Pin requests also resize the sample buffers
 * that Process later hands over. The lookup map is shared by all threads under a mutex, while the
 * Instance under creation is kept per thread. Each Instance shares ownership of the library, which
 * stays loaded until the last owner is gone.
 */
#include "qvhost/qvhost.h"

#include <cstring>
#include <mutex>

#include "qvhost/loader.h"

namespace qvhost {

// Finds the Instance an effect object belongs to. During LoadEffect the object is not known
// yet, so the instance being created on this thread takes the first request it sees.
struct CallbackRouter {
  // The mutex and the map are local statics, built on first use, so they do not depend on the
  // initialization order of other source files. Known() is touched only with this lock held.
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::map<Effect*, Instance*>& Known() {
    static std::map<Effect*, Instance*> known;
    return known;
  }
  // Non-null only while Create is inside LoadEffect. Being per thread, it lets two threads create
  // objects at the same time without receiving each other's requests.
  static thread_local Instance* creating;

  // Assignment rather than insertion, so an address that is already in the map is pointed at the
  // new instance.
  static void Add(Effect* effect, Instance* instance) {
    std::lock_guard<std::mutex> guard(Lock());
    Known()[effect] = instance;
  }
  static void Remove(Effect* effect) {
    std::lock_guard<std::mutex> guard(Lock());
    Known().erase(effect);
  }
  // The map comes first, so an object that is already registered keeps reaching its own instance
  // even while this thread creates another. The inner scope releases the lock before the caller
  // goes on to Answer.
  static Instance* Find(Effect* effect) {
    {
      std::lock_guard<std::mutex> guard(Lock());
      auto it = Known().find(effect);
      if (it != Known().end()) return it->second;
    }
    return creating;
  }
  // A request from an object that is not registered, on a thread that is creating nothing, is
  // answered 0 and recorded nowhere.
  static int32_t Callback(Effect* effect, int32_t code, int32_t a, intptr_t b) {
    Instance* instance = Find(effect);
    return instance != nullptr ? instance->Answer(code, a, b) : 0;
  }
};

thread_local Instance* CallbackRouter::creating = nullptr;

Callback HostCallback() { return &CallbackRouter::Callback; }

namespace {

// Fixed-size fields may be filled to the last byte without a terminator: a 12-character name in a
// 12-byte field gives all 12 characters.
std::string TextOf(const char* field, size_t bytes) {
  return std::string(field, strnlen(field, bytes));
}

// Copies the record as it lies in memory, padding included.
template <typename T>
std::vector<uint8_t> BytesOf(const T* record) {
  const auto* p = reinterpret_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

// Copies the descriptor and the records it points to, so a stored Request can be read after the
// callback has returned. An option's valueAddress is kept as a number next to the value read
// through it.
Property DecodeProperty(const PropertyDescriptor* d) {
  Property p;
  p.descriptorBytes = BytesOf(d);
  p.label = TextOf(d->label, kLabelBytes);
  p.enabled = d->enabled;
  p.display = d->display;
  p.valueType = d->valueType;
  p.valueBytes = d->valueBytes;
  p.id = d->id;
  if (d->kind == 0) return p;
  p.hasKind = true;
  // The kind records share their first two 32-bit words, so these can be read before the record's
  // type is known. A kind not handled below keeps just these two values.
  const auto* head = reinterpret_cast<const int32_t*>(d->kind);
  p.kind = head[0];
  p.kindBytes = head[1];
  if (p.kind == kKindRange) {
    const auto* range = reinterpret_cast<const RangeKind*>(d->kind);
    p.kindRecordBytes = BytesOf(range);
    p.range = *range;
  } else if (p.kind == kKindOptions) {
    const auto* list = reinterpret_cast<const OptionsKind*>(d->kind);
    p.kindRecordBytes = BytesOf(list);
    // The announced count is stored separately, because the options list stays empty when the
    // entries address is null.
    p.optionCount = list->count;
    const auto* entries = reinterpret_cast<const OptionEntry*>(list->entries);
    for (int32_t i = 0; entries != nullptr && i < list->count; ++i) {
      Option option;
      option.text = TextOf(entries[i].text, kLabelBytes);
      option.valueAddress = entries[i].value;
      if (option.valueAddress != 0)
        option.value = *reinterpret_cast<const int32_t*>(option.valueAddress);
      p.options.push_back(option);
    }
  } else if (p.kind == kKindTwoTexts) {
    const auto* texts = reinterpret_cast<const TwoTextsKind*>(d->kind);
    p.kindRecordBytes = BytesOf(texts);
    p.textForOne = TextOf(texts->forOne, kLabelBytes);
    p.textForZero = TextOf(texts->forZero, kLabelBytes);
    p.twoTextsZero = texts->zero;
  }
  return p;
}

}  // namespace

// ---- Instance ----

Instance::Instance(std::shared_ptr<void> library, UnLoadEffectFunction unload, HostAnswers answers)
    : library_(std::move(library)), unload_(unload), answers_(answers) {}

// The object is unloaded in the destructor's body, before the members are destroyed, so library_
// still keeps the plug-in's code in memory for the call.
Instance::~Instance() {
  if (effect_ != nullptr) UnLoad();
}

// Ends the link to the object without freeing it. The map entry goes too, so that a later object
// at the same address is not routed to this instance.
void Instance::Forget() {
  if (effect_ != nullptr) CallbackRouter::Remove(effect_);
  effect_ = nullptr;
}

// The operations below fetch their function here, so after UnLoad or a deleting Destroy they throw
// instead of using a dead object.
const Table& Instance::table() const {
  if (effect_ == nullptr) throw Error("the effect object is gone");
  return *effect_->table;
}

std::vector<Request> Instance::RequestsWithCode(int32_t code) const {
  std::vector<Request> found;
  for (const Request& r : requests_)
    if (r.code == code) found.push_back(r);
  return found;
}

// Runs inside the plug-in's call to the host. Each request is stored with the answer it got, in
// order of arrival; a code or argument pair without a case of its own gets answers_.otherwise.
int32_t Instance::Answer(int32_t code, int32_t a, intptr_t b) {
  Request r;
  r.code = code;
  r.a = a;
  r.b = b;
  int32_t answer = answers_.otherwise;
  // Cast for all codes but dereferenced only in the pin format cases, since for other codes b may
  // be a plain number such as the 1 of kHostValue.
  auto* format = reinterpret_cast<PinFormat*>(b);
  bool pinsChanged = false;
  switch (code) {
    case code::kInputPinCount:
      pins_.inputCount = a;
      pinsChanged = true;
      break;
    case code::kOutputPinCount:
      pins_.outputCount = a;
      pinsChanged = true;
      break;
    case code::kInputPinFormat:
    case code::kOutputPinFormat:
      if (format != nullptr) {
        r.hasPinFormat = true;
        r.pinFormat = *format;
        (code == code::kInputPinFormat ? pins_.inputs : pins_.outputs)[a] = *format;
        pinsChanged = true;
      }
      break;
    case code::kPinFormatQuery:
      if (format != nullptr) {
        r.hasPinFormat = true;
        // Copied before the host fills the record in, so the stored request shows what the plug-in
        // passed.
        r.pinFormat = *format;
        // The request carries an index but no direction, so outputs take precedence: with output 0
        // and input 0 both known, index 0 yields the output's format. If neither is known, the
        // record is left unchanged.
        if (auto out = pins_.outputs.find(a); out != pins_.outputs.end())
          *format = out->second;
        else if (auto in = pins_.inputs.find(a); in != pins_.inputs.end())
          *format = in->second;
      }
      break;
    case code::kHostValue:
      if (a == 0 && b == 1) answer = answers_.bufferLength;
      if (a == 1 && b == 1) answer = answers_.sampleRate;
      break;
    case code::kSampleScale: answer = answers_.sampleScale; break;
    case code::kAddProperty:
    case code::kPropertyEnabled:
      if (b != 0) {
        r.hasProperty = true;
        r.property = DecodeProperty(reinterpret_cast<const PropertyDescriptor*>(b));
      }
      break;
    case code::k129: answer = answers_.answer129; break;
    case code::k130: answer = answers_.answer130; break;
    default: break;
  }
  r.answer = answer;
  requests_.push_back(std::move(r));
  if (pinsChanged) ResizeBuffers();
  return answer;
}

// Brings the buffers in line with pins_. A pin without a known format, or with a length of zero or
// less, gets an empty buffer. Resizing can move the samples, so pointers and references into the
// buffers must be fetched again afterwards.
void Instance::ResizeBuffers() {
  auto size = [](const std::map<int32_t, PinFormat>& formats, int32_t index) -> size_t {
    auto it = formats.find(index);
    return it != formats.end() && it->second.values > 0 ? static_cast<size_t>(it->second.values)
                                                        : 0;
  };
  inputBuffers_.resize(pins_.inputCount > 0 ? static_cast<size_t>(pins_.inputCount) : 0);
  outputBuffers_.resize(pins_.outputCount > 0 ? static_cast<size_t>(pins_.outputCount) : 0);
  for (size_t i = 0; i < inputBuffers_.size(); ++i)
    inputBuffers_[i].resize(size(pins_.inputs, int32_t(i)));
  for (size_t i = 0; i < outputBuffers_.size(); ++i)
    outputBuffers_[i].resize(size(pins_.outputs, int32_t(i)));
}

// Asks for each pin's format, direction 0 for inputs and 1 for outputs. A negative result leaves
// that pin without a format: if input 1 of 2 is refused, there are still two input buffers, the
// second one empty.
void Instance::AdoptPinFormats(int32_t inputs, int32_t outputs) {
  PinList list;
  list.inputCount = inputs;
  list.outputCount = outputs;
  for (int32_t i = 0; i < inputs; ++i) {
    PinFormat f{};
    if (GetPinFormat(i, 0, &f) >= 0) list.inputs[i] = f;
  }
  for (int32_t i = 0; i < outputs; ++i) {
    PinFormat f{};
    if (GetPinFormat(i, 1, &f) >= 0) list.outputs[i] = f;
  }
  // Replaces the whole list, including anything that earlier pin requests had recorded.
  pins_ = list;
  ResizeBuffers();
}

// at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t in the cast
// and is caught as well.
std::vector<double>& Instance::input(int32_t index) {
  return inputBuffers_.at(static_cast<size_t>(index));
}
std::vector<double>& Instance::output(int32_t index) {
  return outputBuffers_.at(static_cast<size_t>(index));
}

// The pointers are gathered anew for each call, because a pin request since the last one may have
// resized the buffers.
int32_t Instance::Process(int32_t unused) {
  std::vector<double*> in, out;
  for (auto& b : inputBuffers_) in.push_back(b.data());
  for (auto& b : outputBuffers_) out.push_back(b.data());
  return ProcessWith(in, out, unused);
}

int32_t Instance::ProcessWith(const std::vector<double*>& inputs,
                              const std::vector<double*>& outputs, int32_t unused) {
  // Both vectors get their final size here, so the addresses of their elements stay valid while
  // the lists are filled. The pins and lists last only for the duration of this call.
  std::vector<Pin> inPins(inputs.size()), outPins(outputs.size());
  std::vector<Pin*> inList, outList;
  for (size_t i = 0; i < inputs.size(); ++i) {
    inPins[i].samples = inputs[i];
    inList.push_back(&inPins[i]);
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    outPins[i].samples = outputs[i];
    outList.push_back(&outPins[i]);
  }
  return table().process(effect_, inList.data(), outList.data(), unused);
}

int32_t Instance::UnLoad() {
  Effect* effect = effect_;
  // Forgetting first means that effect_ is already null when the destructor runs, so the object is
  // not unloaded twice. It also means that requests sent during the unload no longer reach this
  // instance through the map.
  Forget();
  return unload_(effect);
}

Effect* Instance::Destroy(int32_t flags) {
  Effect* effect = effect_;
  Effect* result = table().destroy(effect, flags);
  // Bit 0 of flags tells whether the object is gone: flags 1 or 3 forget it, while 0 or 2 keep it,
  // and the destructor still unloads it later. The map entry remains during the call, so requests
  // made by destroy are recorded.
  if ((flags & 1) != 0) Forget();
  return result;
}

void Instance::GetName(char* text12) { table().getName(effect_, text12); }
void Instance::Reset() { table().reset(effect_); }
void Instance::HookA() { table().hookA(effect_); }
int32_t Instance::GetPinName(int32_t index, int32_t direction, char* text) {
  return table().getPinName(effect_, index, direction, text);
}
int32_t Instance::SendCode129() { return table().sendCode129(effect_); }
int32_t Instance::SendCode130() { return table().sendCode130(effect_); }
int32_t Instance::ChangeInputPinCount(int32_t count, int32_t extra) {
  return table().changeInputPinCount(effect_, count, extra);
}
int32_t Instance::ChangeOutputPinCount(int32_t count, int32_t extra) {
  return table().changeOutputPinCount(effect_, count, extra);
}
void Instance::SetProperty(int32_t id, const void* value, int32_t extra) {
  table().setProperty(effect_, id, value, extra);
}
int32_t Instance::GetProperty(int32_t id, void* result) {
  return table().getProperty(effect_, id, result);
}
int32_t Instance::GetPinFormat(int32_t index, int32_t direction, PinFormat* record) {
  return table().getPinFormat(effect_, index, direction, record);
}
int32_t Instance::HookB() { return table().hookB(effect_); }
int32_t Instance::HookC(int32_t a) { return table().hookC(effect_, a); }
int32_t Instance::HookD(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                        int32_t g) {
  return table().hookD(effect_, a, b, c, d, e, f, g);
}
int32_t Instance::HookE(int32_t a, int32_t b) { return table().hookE(effect_, a, b); }
void Instance::HookF() { table().hookF(effect_); }
void Instance::HookG() { table().hookG(effect_); }
void Instance::SampleRateChanged(int32_t rate, int32_t selector) {
  table().sampleRateChanged(effect_, rate, selector);
}
// Passes the number on without touching answers_. A caller that wants later kHostValue requests to
// agree with it sets answers().bufferLength first, as OpenHostedPlugin does.
void Instance::BufferLengthChanged(int32_t length, int32_t selector) {
  table().bufferLengthChanged(effect_, length, selector);
}
void Instance::HookH(int32_t a, int32_t b, int32_t c) { table().hookH(effect_, a, b, c); }
int32_t Instance::HookI(int32_t a, int32_t b, int32_t c) { return table().hookI(effect_, a, b, c); }
int32_t Instance::HookJ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                        int32_t h, int32_t i, int32_t j, int32_t k) {
  return table().hookJ(effect_, a, b, c, d, e, f, g, h, i, j, k);
}
int32_t Instance::HookK(int32_t a, int32_t b, int32_t c, int32_t d) {
  return table().hookK(effect_, a, b, c, d);
}
// The descriptors arrive as kAddProperty requests, so they are read from the recorded requests
// afterwards.
void Instance::RegisterProperties() { table().registerProperties(effect_); }

std::string Instance::GetText(int32_t id, int32_t* result) {
  // Zero-filled, so a plug-in that writes nothing yields an empty string; the optional result
  // tells that apart from an empty text.
  std::vector<char> text(kTextPropertyBytes, 0);
  const int32_t r = GetProperty(id, text.data());
  if (result != nullptr) *result = r;
  return TextOf(text.data(), text.size());
}

std::string Instance::PinName(int32_t index, int32_t direction, int32_t* result) {
  char text[256];
  // The filler shows whether the plug-in wrote a name: if the first byte is still '#', the result
  // is empty. The zero in the last byte ends a text that was written without a terminator.
  std::memset(text, '#', sizeof text);
  text[sizeof text - 1] = 0;
  const int32_t r = GetPinName(index, direction, text);
  if (result != nullptr) *result = r;
  if (text[0] == '#') return "";
  return TextOf(text, sizeof text);
}

// ---- Library ----

Library::Library(const std::string& path) : path_(path) {
  std::string error;
  void* handle = loader::Open(path, error);
  if (handle == nullptr) throw Error(error);
  // Ownership is taken before the exports are looked up, so a missing one closes the library when
  // resolve throws. Instances copy this pointer and may therefore outlive the Library.
  handle_ = std::shared_ptr<void>(handle, [](void* h) { loader::Close(h); });
  auto resolve = [&](const char* name) {
    void* address = loader::Find(handle, name);
    if (address == nullptr) throw Error("plug-in library " + path + " does not export " + name);
    return address;
  };
  defProps_ = reinterpret_cast<DefPropsFunction>(resolve(kDefPropsName));
  load_ = reinterpret_cast<LoadEffectFunction>(resolve(kLoadEffectName));
  unload_ = reinterpret_cast<UnLoadEffectFunction>(resolve(kUnLoadEffectName));
}

DefProps Library::CallDefProps(bool withCounts) const {
  DefProps result;
  char name[kNameBytes];
  // The filler makes visible in nameBytes which bytes the plug-in wrote: "Echo" with its
  // terminator leaves seven '#' behind it, while name holds just "Echo".
  std::memset(name, '#', sizeof name);
  defProps_(name, &result.value, withCounts ? result.counts : nullptr);
  result.nameBytes.assign(name, name + kNameBytes);
  result.name = TextOf(name, kNameBytes);
  return result;
}

std::unique_ptr<Instance> Library::Create(const HostAnswers& answers, int32_t b, int32_t c) const {
  std::unique_ptr<Instance> instance(new Instance(handle_, unload_, answers));
  // The plug-in may call back from within LoadEffect, before its object's address is known here,
  // so the instance must be in place before the call and is withdrawn right after it.
  CallbackRouter::creating = instance.get();
  Effect* effect = load_(&CallbackRouter::Callback, b, c);
  CallbackRouter::creating = nullptr;
  // The instance is dropped with effect_ still null, so its destructor does not call UnLoadEffect.
  if (effect == nullptr) return nullptr;
  instance->effect_ = effect;
  // From here on, requests from the object find the instance through the map, on whichever thread
  // they arrive.
  CallbackRouter::Add(effect, instance.get());
  return instance;
}

// Reads the file at path_ again rather than the loaded library. An empty list counts as failure,
// and both loaders set a message in that case.
std::vector<std::string> Library::ExportedNames() const {
  std::string error;
  std::vector<std::string> names = loader::ExportedNames(path_, error);
  if (names.empty()) throw Error(error);
  return names;
}

}  // namespace qvhost
