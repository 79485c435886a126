// Capture → "Logger...": the measurement logger's window.
#ifndef VANTOR_LOGGER_FEATURE_H
#define VANTOR_LOGGER_FEATURE_H

#include "common/analysisWindowFeature.h"
#include "loggerWindow.h"

extern const int Vantor_Logger;

class LoggerFeature : public AnalysisWindowFeatureOf<LoggerWindow> {
public:
    explicit LoggerFeature(MainFrame& frame)
        : AnalysisWindowFeatureOf(frame, Vantor_Logger, "Logger...",
                                  "Log measurements and the power draw to CSV") {}

    /// Sweeps are copied only while something records them.
    bool WantsSweeps() const override { return Window() && Window()->Logging(); }
};

#endif  // VANTOR_LOGGER_FEATURE_H
