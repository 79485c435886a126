// Capture → "Spectrum...": the spectrum window.
#ifndef VANTOR_SPECTRUM_FEATURE_H
#define VANTOR_SPECTRUM_FEATURE_H

#include "common/analysisWindowFeature.h"

class SpectrumWindow;

extern const int Vantor_Spectrum;

class SpectrumFeature : public AnalysisWindowFeature {
public:
    explicit SpectrumFeature(MainFrame& frame);

    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;

    /// The window while it is open, else null.
    SpectrumWindow* Window() const;

private:
    AnalysisWindow* Open() override;
};

#endif  // VANTOR_SPECTRUM_FEATURE_H
