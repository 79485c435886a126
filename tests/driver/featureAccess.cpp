/*
 * Looks a feature up by its type in the given main window and returns either the feature or what
 * its Window() gives. The frame must not be null, and the lookups that return a window need the
 * feature to be present, because they call through it.
 */
#include "featureAccess.h"

#include "common/findFeature.h"
#include "decoders/decodersFeature.h"
#include "displayModes/displayModes.h"
#include "measurements/measurementsFeature.h"
#include "references/references.h"
#include "spectrum/spectrumFeature.h"

MeasurementsWindow* MeasurementsOf(const MainFrame* frame) {
    return FindFeature<MeasurementsFeature>(*frame)->Window();
}

SpectrumWindow* SpectrumOf(const MainFrame* frame) {
    return FindFeature<SpectrumFeature>(*frame)->Window();
}

DecodersFeature* DecodingOf(const MainFrame* frame) {
    return FindFeature<DecodersFeature>(*frame);
}

DecodersWindow* DecodersOf(const MainFrame* frame) {
    return DecodingOf(frame)->Window();
}

DisplayModes* DisplayModesOf(const MainFrame* frame) {
    return FindFeature<DisplayModes>(*frame);
}

References* ReferenceTracesOf(const MainFrame* frame) {
    return FindFeature<References>(*frame);
}
