// Capture → "Frequency Response...": the frequency response analyser's window.
#ifndef VANTOR_FREQUENCY_RESPONSE_FEATURE_H
#define VANTOR_FREQUENCY_RESPONSE_FEATURE_H

#include "common/analysisWindowFeature.h"
#include "frequencyResponseWindow.h"

extern const int Vantor_Frequency_Response;

class FrequencyResponseFeature : public AnalysisWindowFeatureOf<FrequencyResponseWindow> {
public:
    explicit FrequencyResponseFeature(MainFrame& frame);

    void AppendMenuItems(wxMenuBar& menus) override;
    /// Only while a sweep runs: an idle window reads nothing.
    bool WantsSweeps() const override;
    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;
};

#endif  // VANTOR_FREQUENCY_RESPONSE_FEATURE_H
