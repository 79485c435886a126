// Capture → "Stream Recorder...": the stream recorder's window.
#ifndef VANTOR_RECORDER_FEATURE_H
#define VANTOR_RECORDER_FEATURE_H

#include "common/analysisWindowFeature.h"
#include "recorderWindow.h"

extern const int Vantor_Stream_Recorder;

class RecorderFeature : public AnalysisWindowFeatureOf<RecorderWindow> {
public:
    explicit RecorderFeature(MainFrame& frame)
        : AnalysisWindowFeatureOf(frame, Vantor_Stream_Recorder, "Stream Recorder...",
                                  "Record every sample of the inputs at slow time bases") {}

    /// Sweeps are copied only while something records them.
    bool WantsSweeps() const override { return Window() && Window()->Recording(); }
};

#endif  // VANTOR_RECORDER_FEATURE_H
