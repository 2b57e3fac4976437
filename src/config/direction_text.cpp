#include "config/direction_text.h"

#include <cstdio>
#include <cstring>

#include "abi/qv_interface.h"

namespace {

void CopyText(const char* source, char* text) {
  const size_t length = std::strlen(source);
  const size_t kept = length < kQVDirectionTextSize - 1 ? length : kQVDirectionTextSize - 1;
  std::memcpy(text, source, kept);
  text[kept] = '\0';
}

}  // namespace

void FormatDirectionText(const EffectState& e, char* text) {
  if (e.settings.frameSizeWarning != 0) {
    CopyText(kFrameSizeWarningText, text);
    return;
  }
  if (e.storageIncomplete) {
    CopyText(kMemoryWarningText, text);
    return;
  }
  if (e.workOverBudget) {
    CopyText(kWorkWarningText, text);
    return;
  }
  int32_t sources = e.settings.numSources;
  if (sources < 1) sources = 1;
  if (sources > kDirectionSlots) sources = kDirectionSlots;

  // Each value is formatted on its own first: "%.1f" of the largest double takes 312 bytes, so
  // four of them could outgrow the field, which then keeps whatever fits.
  size_t used = 0;
  text[0] = '\0';
  for (int32_t i = 0; i < sources; ++i) {
    char piece[400];
    std::snprintf(piece, sizeof piece, i == 0 ? "%.1f" : " | %.1f", e.processing.doaOutput[i]);
    const size_t length = std::strlen(piece);
    const size_t room = kQVDirectionTextSize - 1 - used;
    const size_t kept = length < room ? length : room;
    std::memcpy(text + used, piece, kept);
    used += kept;
    text[used] = '\0';
  }
}
