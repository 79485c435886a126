// Capture → "Spectrum...": the spectrum window.
#ifndef VANTOR_SPECTRUM_FEATURE_H
#define VANTOR_SPECTRUM_FEATURE_H

#include "common/analysisWindowFeature.h"
#include "spectrumWindow.h"

extern const int Vantor_Spectrum;

// The link between a setup and the open window: capturing reads its controls, applying sets them,
// and both hold a SetupSpectrum inside the std::any.
class SpectrumFeature : public AnalysisWindowFeatureOf<SpectrumWindow> {
public:
    explicit SpectrumFeature(MainFrame& frame);

    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;
};

#endif  // VANTOR_SPECTRUM_FEATURE_H
