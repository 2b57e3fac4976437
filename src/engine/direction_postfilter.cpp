#include "engine/direction_postfilter.h"

#include "dsp/vector_ops.h"

void PostFilterDirections(ProcessingState& p, int32_t numSources, double smoothing) {
  double* output = p.doaOutput;
  dsp::VecSortAscending(output, numSources);

  // A slot whose recent raw values disagree holds its previous direction; the history keeps
  // the raw value either way, so a real jump is accepted once it has been seen three times.
  for (int32_t j = 0; j < numSources; ++j) {
    double* history = p.doaHistory[j];
    history[0] = history[1];
    history[1] = history[2];
    history[2] = output[j];
    double low = 0.0;
    double high = 0.0;
    dsp::VecMin(history, 3, &low);
    dsp::VecMax(history, 3, &high);
    if (high - low > kOutlierSpread) output[j] = p.doaPrevious[j];
  }

  // The weight falls on the new value: output <- s output + (1 - s) previous.
  dsp::VecScaleInPlace(smoothing, output, numSources);
  dsp::VecScaleInPlace(1.0 - smoothing, p.doaPrevious, numSources);
  dsp::VecAddInPlace(p.doaPrevious, output, numSources);
  for (int32_t j = 0; j < numSources; ++j) p.doaPrevious[j] = output[j];

  if (numSources < kDirectionSlots) {
    dsp::VecFill(kEmptySlotValue, output + numSources, kDirectionSlots - numSources);
  }
}
