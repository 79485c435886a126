// Capture → "Measurements...": the measurements window and the cursors.
#ifndef VANTOR_MEASUREMENTS_FEATURE_H
#define VANTOR_MEASUREMENTS_FEATURE_H

#include "common/analysisWindowFeature.h"

class MeasurementsWindow;

extern const int Vantor_Measurements;

class MeasurementsFeature : public AnalysisWindowFeature {
public:
    explicit MeasurementsFeature(MainFrame& frame);

    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;

    /// The window while it is open, else null.
    MeasurementsWindow* Window() const;

private:
    AnalysisWindow* Open() override;
};

#endif  // VANTOR_MEASUREMENTS_FEATURE_H
