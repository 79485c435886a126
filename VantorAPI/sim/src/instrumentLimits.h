// The instrument's fixed properties: versions, ranges, converter and timings.
#ifndef VANTOR_SIM_INSTRUMENT_LIMITS_H
#define VANTOR_SIM_INSTRUMENT_LIMITS_H

namespace vantor_sim::detail {

struct Range {
    double min;
    double max;
};

constexpr double kApiVersion = 1.0;
constexpr int kApiBuild = 117;

constexpr int kInputCount = 4;
constexpr int kOutputCount = 2;
constexpr int kMaxSamples = 19200;

constexpr double kInputLimitVolts = 5.0;      // the input protection clips beyond this
constexpr double kWindowHalfSpanVolts = 5.0;  // the converter's window is level ± this / gain
constexpr int kAdcCodes = 4096;
constexpr double kPulseHighVolts = 3.3;

constexpr Range kGainRange{1.0, 20.0};
constexpr Range kLevelRange{-12.0, 12.0};
constexpr Range kTriggerLevelRange{-12.0, 12.0};
constexpr Range kTriggerDelayRangeUs{0.0, 2.0e6};
constexpr Range kIntervalRangeUs{0.25, 5000.0};
constexpr Range kAnalogFrequencyRange{0.1, 25000.0};
constexpr Range kAmplitudeRange{0.5, 4.75};
constexpr Range kPulseFrequencyRange{1.0, 25000.0};
constexpr Range kDutyRange{0.0, 100.0};

constexpr double kDefaultIntervalUs = 1250.0;

// A Schmitt band: noise hovering at the level must not fire the trigger over and over.
constexpr double kTriggerHysteresisVolts = 0.010;
constexpr double kMinAutoTriggerWaitS = 0.1;
constexpr double kFirmwareWriteS = 1.0;

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_INSTRUMENT_LIMITS_H
