// The three names the library exports. Nothing here lets a failure travel into the host:
// a construction that cannot get its storage gives everything back and answers null.
#include <cstring>
#include <new>

#include "config/construction.h"
#include "config/property_table.h"
#include "dsp/allocator.h"
#include "host/base_effect.h"
#include "host/exports.h"
#include "host/plugin.h"

namespace {

constexpr char kLibraryName[kQVNameSize] = "Bearingscan";
constexpr int32_t kDefPropsValue = 75;
// The pins of a new effect: the parallel layout, one input pin per microphone; as many copies,
// the directions and the chosen source out.
constexpr int32_t kDefaultInputPins = InitialOf<int32_t>(PropertyNumMics);
constexpr int32_t kDefaultOutputPins = kDefaultInputPins + 2;
static_assert(InitialOf<int32_t>(PropertyIoStructure) == 0, "a new effect has the parallel layout");
constexpr int32_t kDefPropsFourthValue = 7;
constexpr int32_t kDefPropsFifthValue = 1;

}  // namespace

QV_EXPORT void QVKARBDefProps(char* name, int32_t* value, int32_t* counts) noexcept {
  std::memcpy(name, kLibraryName, kQVNameSize);
  *value = kDefPropsValue;
  if (counts == nullptr) return;
  counts[QVDefInputPins] = kDefaultInputPins;
  counts[QVDefOutputPins] = kDefaultOutputPins;
  // counts[QVDefHostEntry] is the host's and stays as it is.
  counts[QVDefFourthEntry] = kDefPropsFourthValue;
  counts[QVDefFifthEntry] = kDefPropsFifthValue;
}

QV_EXPORT QVEffect* LoadEffect(QVHostCallback callback, int32_t b, int32_t c) noexcept {
  void* memory = dsp::Allocate(sizeof(PlugIn));
  if (memory == nullptr) return nullptr;
  // Default-initialised so that the base part's unused words keep what the memory holds;
  // everything the plug-in owns starts at zero.
  PlugIn* effect = new (memory) PlugIn;
  effect->state = EffectState{};
  ConstructBasePart(effect, &kPlugInTable, callback, b, c);
  if (!ConstructEffectState(effect->state, effect)) {
    effect->table->destroy(effect, 1);  // releases whatever was built and frees the object
    return nullptr;
  }
  return effect;
}

QV_EXPORT int32_t UnLoadEffect(QVEffect* effect) noexcept {
  if (effect != nullptr) effect->table->destroy(effect, 1);
  return 1;
}
