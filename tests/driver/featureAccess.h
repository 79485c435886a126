// The features of a main window under test, found through its feature list,
// and each one's window while it is open.
#ifndef VANTOR_TEST_FEATURE_ACCESS_H
#define VANTOR_TEST_FEATURE_ACCESS_H

#include "common/findFeature.h"
#include "decoders/decodersFeature.h"
#include "displayModes/displayModes.h"
#include "mainframe.h"
#include "measurements/measurementsFeature.h"
#include "references/references.h"
#include "setups/setups.h"
#include "spectrum/spectrumFeature.h"

inline MeasurementsWindow* MeasurementsOf(const MainFrame* frame) {
    return FindFeature<MeasurementsFeature>(*frame)->Window();
}
inline SpectrumWindow* SpectrumOf(const MainFrame* frame) {
    return FindFeature<SpectrumFeature>(*frame)->Window();
}
inline DecodersFeature* DecodingOf(const MainFrame* frame) {
    return FindFeature<DecodersFeature>(*frame);
}
inline DecodersWindow* DecodersOf(const MainFrame* frame) {
    return DecodingOf(frame)->Window();
}
inline DisplayModes* DisplayModesOf(const MainFrame* frame) {
    return FindFeature<DisplayModes>(*frame);
}
inline References* ReferenceTracesOf(const MainFrame* frame) {
    return FindFeature<References>(*frame);
}

#endif  // VANTOR_TEST_FEATURE_ACCESS_H
