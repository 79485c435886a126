// The frequency response window in a setup: the key "windows.frequencyResponse".
#ifndef VANTOR_FREQUENCY_RESPONSE_SETUP_H
#define VANTOR_FREQUENCY_RESPONSE_SETUP_H

#include <optional>
#include <vector>

#include "setupFile.h"

struct SetupFrequencyResponse {
    std::optional<bool> open;
    std::optional<int> output;  ///< 1 or 2
    std::optional<double> amplitude;
    std::optional<int> reference;               ///< input 1 to 4
    std::optional<std::vector<int>> responses;  ///< 1 to 3 inputs, none the reference
    std::optional<double> startHz;
    std::optional<double> stopHz;
    std::optional<bool> linear;
    std::optional<bool> pointsInAll;  ///< the count is of all points, not per decade
    std::optional<int> points;
    std::optional<bool> fixedSettling;
    std::optional<double> settlingSeconds;
    std::optional<int> averages;
};

/// What the window lets each setting be.
constexpr double kLowestStimulusVolts = 0.5;
constexpr double kHighestStimulusVolts = 4.75;
constexpr int kMostPointsPerDecade = 1000;
constexpr int kMostPoints = 10000;
constexpr double kLongestSettlingSeconds = 60.0;
constexpr int kMostAverages = 1000;

extern const SetupSectionOf<SetupFrequencyResponse> kFrequencyResponseSection;

#endif  // VANTOR_FREQUENCY_RESPONSE_SETUP_H
