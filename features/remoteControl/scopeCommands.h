// The scope's command tree a remote client drives, in the dialect most
// bench scopes of hobby and teaching benches speak. Every setting goes
// through the control a user would change, so the window shows what the
// instrument holds whoever changed it; every query reads the window.
#ifndef VANTOR_SCOPE_COMMANDS_H
#define VANTOR_SCOPE_COMMANDS_H

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "autoscale.h"
#include "completeSweep.h"
#include "measurements.h"
#include "scpiCall.h"
#include "scpiCommandTree.h"
#include "waveformCodings.h"

class MainFrame;

class ScopeCommands {
public:
    /// `pace` is called after a sweep's data went to a client while the
    /// acquisition runs; the next sweep's SweepDone ends the pause.
    ScopeCommands(MainFrame& frame, std::function<void()> pace);

    void RegisterInto(ScpiCommandTree& tree);

    /// The *IDN? answer.
    std::string Identify() const;
    /// What a new connection starts with: the waveform and measurement
    /// choices of the client, not the instrument's settings.
    void ResetClientChoices();

    /// A complete sweep: kept for :WAVeform:DATA? and :MEASure, and the end
    /// of every single sweep a client waits for.
    void SweepDone(const CompleteSweep& sweep);
    /// The instrument went: its last sweep is no longer news, and a client
    /// waiting for one is told so rather than left waiting.
    void InstrumentLost();

    bool waitingForSweep() const { return !singles_.empty(); }

private:
    void RegisterAcquisition(ScpiCommandTree& tree);
    void RegisterTrigger(ScpiCommandTree& tree);
    void RegisterChannels(ScpiCommandTree& tree);
    void RegisterWaveform(ScpiCommandTree& tree);
    void RegisterMeasurements(ScpiCommandTree& tree);
    void RegisterGenerators(ScpiCommandTree& tree);
    void RegisterPulseOutputs(ScpiCommandTree& tree);

    /// Throws the missing hardware error while no instrument is open.
    void RequireInstrument() const;
    /// The samples of input `channel` (1 to 4) of the last complete sweep;
    /// throws when there is none.
    const std::vector<double>& SweepOf(int channel) const;
    struct Samples {
        const std::vector<double>* values;
        double intervalS;
    };
    /// The waveform source's samples: an input's of the last complete sweep,
    /// or a math trace's last computed (NaN where not finite); throws while
    /// there are none.
    Samples WaveformOf(int source) const;
    /// The waveform source's preamble and block in the format chosen, coded
    /// once per sweep (per computation for a math trace).
    const CodedWaveform& CodedSource();
    /// Input `channel`'s readings of the last sweep at its sensitivity and
    /// level now, measured once while neither changes.
    const Measurement& MeasuredInput(int channel);
    void Single(ScpiCall& call);
    void Measure(ScpiCall& call, std::size_t quantity, std::size_t sourceArgument);

    /// After data of a running acquisition went out.
    void Paced();

    MainFrame& frame_;
    std::function<void()> pace_;
    std::optional<CompleteSweep> sweep_;
    /// Grows with every sweep kept and with the instrument's loss.
    unsigned long sweepSerial_ = 0;
    WaveformCodings codings_;
    struct Measured {
        unsigned long sweepSerial;
        double gain;
        double mVmid;
        Measurement readings;
    };
    std::array<std::optional<Measured>, 4> measured_;
    std::vector<ScpiOperation> singles_;
    Autoscale autoscale_;
    int waveformSource_ = 1;  ///< 1 to 4 the inputs, 5 to 8 the math traces
    WaveformFormat waveformFormat_ = WaveformFormat::Byte;
    int measureSource_ = 1;
};

#endif  // VANTOR_SCOPE_COMMANDS_H
