/*
 * Turns a sweep of four inputs into session content. SessionOfSweep stores each input that is on
 * and has samples as an analog channel and, given thresholds, passes the same samples to
 * AddLogicChannel, which packs their levels as one bit per sample.
 */
#include "sweepSession.h"

#include <string>

SessionContent SessionOfSweep(const std::array<std::vector<double>, 4>& volts, double intervalS,
                              unsigned inputsOn,
                              const std::optional<std::array<Thresholds, 4>>& logicThresholds) {
    SessionContent content;
    content.intervalS = intervalS;
    for (int input = 0; input < 4; ++input) {
        // Names follow the input, not the place in the list: an inputsOn of binary 0101 gives Ch1
        // and Ch3.
        if (!(inputsOn & (1u << input)) || volts[input].empty())
            continue;
        const std::string number = std::to_string(input + 1);
        content.analog.push_back({"Ch" + number, volts[input]});
        if (logicThresholds)
            AddLogicChannel(&content, "L" + number, volts[input], (*logicThresholds)[input]);
    }
    return content;
}

void AddLogicChannel(SessionContent* content, const std::string& name, const std::vector<double>& samples,
                     Thresholds thresholds) {
    // The file stores single precision: thresholding what it stores keeps
    // a sample at a threshold on the same side in both channels.
    std::vector<double> stored(samples.begin(), samples.end());
    for (double& v : stored)
        v = static_cast<float>(v);
    const std::vector<uint8_t> levels = SchmittTrigger(stored, thresholds);
    // With two names present the new channel takes bit 2, so its name is added only after this
    // count. A uint8_t has room for bits 0 to 7.
    const int bit = static_cast<int>(content->logicNames.size());
    if (content->logic.size() < levels.size())
        content->logic.resize(levels.size(), 0);
    for (std::size_t i = 0; i < levels.size(); ++i)
        content->logic[i] |= static_cast<uint8_t>(levels[i] << bit);
    content->logicNames.push_back(name);
}
