// Whether a sweep was started by its trigger. The device library does not
// say; an untriggered sweep (the instrument gave up waiting for an edge) is
// told apart by its source input's samples, which must cross the trigger
// level in the chosen direction, with the instrument's hysteresis, where the
// trigger puts the crossing.
#ifndef VANTOR_TRIGGER_CHECK_H
#define VANTOR_TRIGGER_CHECK_H

#include <cstddef>
#include <vector>

/// The instrument's comparator fires on reaching the level only after the
/// source has been this far beyond it on the other side.
constexpr double kTriggerHysteresisVolts = 0.010;

/// What the samples of a triggered sweep's source input must show.
struct TriggerCondition {
    double level = 0.0;  ///< volts
    bool rising = true;
    /// The sample index at which the trigger places the crossing (the trigger
    /// delay over the sample interval).
    double position = 0.0;
    /// How many samples either side of `position` the crossing may show: the
    /// sweep's noise is not the comparator's, so on a slow edge the samples
    /// cross a little off the place the comparator fired at.
    int tolerance = 2;
    double hysteresis = kTriggerHysteresisVolts;
};

enum class TriggerVerdict { Triggered, Untriggered, Undecided };

/// The tolerance for a sweep of `samplesPerDivision` samples a division: a
/// tenth of a division, at least two samples.
int TriggerTolerance(int samplesPerDivision);

/// How many samples from the start of the sweep settle the verdict either way.
std::size_t SamplesToJudge(const TriggerCondition& condition);

/// Judges the first samples of a sweep's source input (all of them, or as
/// many as have been read). Triggered as soon as they show a crossing in the
/// chosen direction within the tolerance of the position, after a sample
/// beyond the level by the hysteresis on the other side; Untriggered once
/// `SamplesToJudge` samples show none; Undecided before that, and for good
/// when the position leaves no sample before the crossing to show where the
/// source came from. A sample that is no number is passed over: it neither
/// crosses nor arms, and the samples either side of it may cross.
TriggerVerdict JudgeTrigger(const std::vector<double>& volts, const TriggerCondition& condition);

#endif  // VANTOR_TRIGGER_CHECK_H
