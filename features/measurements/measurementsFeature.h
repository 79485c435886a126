// Capture → "Measurements...": the measurements window and the cursors.
#ifndef VANTOR_MEASUREMENTS_FEATURE_H
#define VANTOR_MEASUREMENTS_FEATURE_H

#include "common/analysisWindowFeature.h"
#include "measurementsWindow.h"

// Identifies the menu entry, and ApplySetup passes it on to open or close the window.
extern const int Vantor_Measurements;

class MeasurementsFeature : public AnalysisWindowFeatureOf<MeasurementsWindow> {
public:
    explicit MeasurementsFeature(MainFrame& frame);

    // These three go together: the section names the struct that CaptureSetup returns and
    // ApplySetup casts back to.
    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;
};

#endif  // VANTOR_MEASUREMENTS_FEATURE_H
