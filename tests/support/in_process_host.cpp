/*
 * Plays the host's side of the plug-in interface inside the test program, so that a test can load
 * an object, watch its requests and pass buffers through it. Requests arrive at the static
 * Callback, which finds the host through the file-wide hostOf map, or through loadingHost while
 * LoadEffect runs, and hands them to Answer. The pin list built from those requests, or by
 * AdoptPinFormats, decides the buffers PrepareBuffers makes, and Process gives these to the
 * object. The order is therefore Load, PrepareBuffers, Process, with PrepareBuffers again after
 * the pins or the buffer length change.
 */
#include "support/in_process_host.h"

#include <algorithm>
#include <cstring>

#include "host/exports.h"

namespace test_support {

namespace {

// The hosts alive, to route each callback to the host of its object. During LoadEffect the
// object is not known yet; its requests go to the host that is loading.
std::vector<InProcessHost*> hosts;
InProcessHost* loadingHost = nullptr;
std::map<const QVEffect*, InProcessHost*> hostOf;

// Reads every byte a property descriptor and its kind record hand over, and every option's
// value, as a host that copies them would; a record shorter than it claims meets the address
// checker. Returns false for a text that is not zero-terminated in its field.
bool ReadDescriptor(intptr_t address) {
  if (address == 0) return true;
  const auto* d = reinterpret_cast<const QVPropertyDescriptor*>(address);
  // Volatile keeps the compiler from dropping reads whose result nothing uses; the reads
  // themselves are the check.
  volatile uint8_t sink = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(d);
  for (size_t i = 0; i < sizeof *d; ++i) sink = sink ^ bytes[i];
  if (std::memchr(d->label, 0, sizeof d->label) == nullptr) return false;
  if (d->kindRecord == 0) return true;
  const auto* kind = reinterpret_cast<const int32_t*>(d->kindRecord);
  const auto* kindBytes = reinterpret_cast<const uint8_t*>(d->kindRecord);
  // The second int32 of a kind record is taken as its size in bytes, so a claim of 24 reads bytes
  // 0 to 23; zero or less reads none in this loop.
  for (int32_t i = 0; i < kind[1]; ++i) sink = sink ^ kindBytes[i];
  if (kind[0] == QVKindOptionList) {
    const auto* list = reinterpret_cast<const QVOptionList*>(d->kindRecord);
    const auto* entries = reinterpret_cast<const QVOptionEntry*>(list->entries);
    for (int32_t i = 0; i < list->count; ++i) {
      if (std::memchr(entries[i].text, 0, sizeof entries[i].text) == nullptr) return false;
      // An option's value field holds the address of an int32, which is followed and read as well.
      sink = sink ^ static_cast<uint8_t>(*reinterpret_cast<const int32_t*>(entries[i].value));
    }
  }
  return true;
}

}  // namespace

std::string HostRequest::Line() const {
  std::string line = std::to_string(code) + " " + std::to_string(a);
  if (hasFormat)
    line += " type=" + std::to_string(format.dataType) + " in=" + std::to_string(format.isInput) +
            " count=" + std::to_string(format.valueCount) + "," +
            std::to_string(format.valueCount2);
  if (hasDescriptor)
    line += " id=" + std::to_string(descriptor.identifier) +
            " enabled=" + std::to_string(descriptor.enabled);
  return line;
}

InProcessHost::InProcessHost(HostValues values) : values_(values) {
  bare_.hostCallback = &InProcessHost::Callback;
  hosts.push_back(this);
  // The bare part is entered like a loaded object, so a request made through bareEffect() reaches
  // this host without any Load. The tables now hold the addresses of the host and of bare_, so
  // both must stay in place until the destructor takes them out.
  hostOf[&bare_] = this;
}

InProcessHost::~InProcessHost() {
  Unload();
  hostOf.erase(&bare_);
  hosts.erase(std::find(hosts.begin(), hosts.end(), this));
}

std::vector<std::string> InProcessHost::RequestLines() const {
  std::vector<std::string> lines;
  for (const HostRequest& r : requests_) lines.push_back(r.Line());
  return lines;
}

bool InProcessHost::Load(int32_t creationValueB, int32_t creationValueC) {
  Unload();
  // LoadEffect can call back before the object's address is entered in hostOf, and loadingHost
  // catches those requests. It is cleared straight after the call, so that a later request from an
  // unlisted object is answered 0 instead of landing here.
  loadingHost = this;
  effect_ = LoadEffect(&InProcessHost::Callback, creationValueB, creationValueC);
  loadingHost = nullptr;
  if (effect_ != nullptr) hostOf[effect_] = this;
  return effect_ != nullptr;
}

int32_t InProcessHost::Unload() {
  if (effect_ == nullptr) return 0;
  QVEffect* effect = effect_;
  // The object leaves hostOf before it is unloaded, so requests it makes while being torn down
  // find no host, get 0 and are not recorded. The address is kept in a local because Forget clears
  // effect_.
  Forget();
  return UnLoadEffect(effect);
}

// Clears the object and its pin list but leaves the recorded requests, change notices and prepared
// buffers, so a test can still look at them once the object is gone.
void InProcessHost::Forget() {
  if (effect_ == nullptr) return;
  hostOf.erase(effect_);
  effect_ = nullptr;
  inputCount_ = outputCount_ = 0;
  inputPins_.clear();
  outputPins_.clear();
}

int32_t InProcessHost::Callback(QVEffect* effect, int32_t code, int32_t a, intptr_t b) {
  auto found = hostOf.find(effect);
  InProcessHost* host = found != hostOf.end() ? found->second : loadingHost;
  return host != nullptr ? host->Answer(code, a, b) : 0;
}

void InProcessHost::Record(int32_t code, int32_t a, intptr_t b) {
  HostRequest r;
  r.code = code;
  r.a = a;
  r.b = b;
  const bool pinFormat =
      code == QVCodeInputPinFormat || code == QVCodeOutputPinFormat || code == QVCodeQueryPinFormat;
  if (pinFormat && b != 0) {
    r.hasFormat = true;
    std::memcpy(&r.format, reinterpret_cast<const void*>(b), sizeof r.format);
  }
  if ((code == QVCodeAddProperty || code == QVCodePropertyEnabled) && b != 0) {
    r.hasDescriptor = true;
    std::memcpy(&r.descriptor, reinterpret_cast<const void*>(b), sizeof r.descriptor);
  }
  requests_.push_back(r);
}

int32_t InProcessHost::Answer(int32_t code, int32_t a, intptr_t b) {
  // Recording comes before the answer because a pin format query is answered by writing into the
  // caller's record; the copy has to show the format as it was sent.
  Record(code, a, b);
  // For a host value request b is a plain number such as 1, not an address, so this pointer may be
  // followed only in the pin format cases.
  auto* record = reinterpret_cast<QVPinFormat*>(b);
  switch (code) {
    case QVCodeHostValue:
      if (a == 0 && b == 1) return values_.bufferLength;
      if (a == 1 && b == 1) return values_.sampleRate;
      return 0;
    case QVCodeReferenceLevel: return values_.sampleScale;
    case QVCodeInputPinCount: inputCount_ = a; return 0;
    case QVCodeOutputPinCount: outputCount_ = a; return 0;
    case QVCodeInputPinFormat:
      if (record != nullptr) inputPins_[a] = KnownPin{record->dataType, record->valueCount};
      return 0;
    case QVCodeOutputPinFormat:
      if (record != nullptr) outputPins_[a] = KnownPin{record->dataType, record->valueCount};
      return 0;
    case QVCodeQueryPinFormat: {
      if (record == nullptr) return 0;
      auto known = outputPins_.find(a);
      if (known == outputPins_.end()) known = inputPins_.find(a);
      if (known == inputPins_.end()) return 0;
      record->dataType = known->second.dataType;
      // KnownPin keeps a single count, so both count fields get it, whatever valueCount2 was when
      // the pin was announced.
      record->valueCount = record->valueCount2 = known->second.count;
      return 0;
    }
    case QVCodeAddProperty:
    case QVCodePropertyEnabled:
      // A null descriptor passes ReadDescriptor and so does not raise the count.
      if (!ReadDescriptor(b)) ++badDescriptors_;
      return 0;
    case QVCodePropertyChanged: changes_.push_back(a); return 0;
    default: return 0;
  }
}

void InProcessHost::ChangeBufferLength(int32_t length, int32_t selector) {
  // The host's value changes before the call, so a request for it made from inside
  // bufferLengthChanged already gets the new length. With any other selector the object is told
  // the length while the host's own stays as it was. An object must be loaded.
  if (selector == 1) values_.bufferLength = length;
  effect_->table->bufferLengthChanged(effect_, length, selector);
}

void InProcessHost::ChangeSampleRate(int32_t rate, int32_t selector) {
  if (selector == 1) values_.sampleRate = rate;
  effect_->table->sampleRateChanged(effect_, rate, selector);
}

void InProcessHost::AdoptPinFormats(int32_t inputs, int32_t outputs) {
  inputPins_.clear();
  outputPins_.clear();
  inputCount_ = outputCount_ = 0;
  for (int32_t i = 0; i < inputs; ++i) {
    QVPinFormat record{};
    // The first refusal ends the list: asked for 4 inputs and refused at index 2, the host keeps
    // pins 0 and 1, sets the count to 2 and never asks for index 3.
    if (effect_->table->getPinFormat(effect_, i, 0, &record) < 0) break;
    inputPins_[i] = KnownPin{record.dataType, record.valueCount};
    inputCount_ = i + 1;
  }
  for (int32_t i = 0; i < outputs; ++i) {
    QVPinFormat record{};
    if (effect_->table->getPinFormat(effect_, i, 1, &record) < 0) break;
    outputPins_[i] = KnownPin{record.dataType, record.valueCount};
    outputCount_ = i + 1;
  }
}

KnownPin InProcessHost::input(int32_t index) const {
  auto found = inputPins_.find(index);
  return found != inputPins_.end() ? found->second : KnownPin{};
}

KnownPin InProcessHost::output(int32_t index) const {
  auto found = outputPins_.find(index);
  return found != outputPins_.end() ? found->second : KnownPin{};
}

int64_t InProcessHost::BufferValues(const KnownPin& pin) const {
  if (pin.dataType == 0) return 0;
  const int64_t values = pin.dataType == QVPinOneChannel ? values_.bufferLength : pin.count;
  // A negative length or count becomes 0 here, because the result goes on to size a vector, where
  // -1 would turn into a huge unsigned size.
  return std::max<int64_t>(values, 0);
}

// Adds up what the pins hold, not what is allocated: an input pin of no values adds 0, though
// PrepareBuffers gives it one value.
int64_t InProcessHost::TotalBufferValues() const {
  int64_t total = 0;
  for (int32_t i = 0; i < inputCount_; ++i) total += BufferValues(input(i));
  for (int32_t i = 0; i < outputCount_; ++i) total += BufferValues(output(i));
  return total;
}

void InProcessHost::PrepareBuffers(double outputFill) {
  // Fresh vectors each time, so that every buffer ends exactly where the pin does and a read
  // or write past it meets the address checker. An input buffer is never absent: a pin of no
  // values still gets one value.
  inputs_.assign(std::max(inputCount_, 0), {});
  for (int32_t i = 0; i < inputCount_; ++i)
    inputs_[i] = std::vector<double>(std::max<int64_t>(BufferValues(input(i)), 1));
  // The count is whatever the plug-in announced; a negative one gives an empty list, and the loop
  // below does not run.
  outputs_.assign(std::max(outputCount_, 0), {});
  outputPresent_.assign(outputs_.size(), false);
  for (int32_t i = 0; i < outputCount_; ++i) {
    outputs_[i] = std::vector<double>(BufferValues(output(i)), outputFill);
    // An output with a format but no values counts as present with an empty buffer, and Process
    // still passes null for it.
    outputPresent_[i] = output(i).dataType != 0;
  }
}

bool InProcessHost::Process() {
  for (int32_t i = 0; i < inputCount_; ++i)
    if (input(i).dataType == 0) return false;
  // Each pin is a record whose first field is its buffer; the lists are exactly as long as the
  // pin counts the plug-in announced.
  std::vector<QVPin> inputPins(inputs_.size()), outputPins(outputs_.size());
  // The pin records get their full number at once and never grow, so the pointers collected in
  // these lists stay valid through the call. Their length comes from the prepared buffers, not
  // from the current pin counts.
  std::vector<QVPin*> inputList, outputList;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    inputPins[i].samples = inputs_[i].data();
    inputList.push_back(&inputPins[i]);
  }
  for (size_t i = 0; i < outputs_.size(); ++i) {
    outputPins[i].samples =
        outputPresent_[i] && !outputs_[i].empty() ? outputs_[i].data() : nullptr;
    outputList.push_back(&outputPins[i]);
  }
  effect_->table->process(effect_, inputList.data(), outputList.data(), 0);
  return true;
}

}  // namespace test_support
