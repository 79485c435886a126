// The instrument lent to the analyser for a sweep: its stimulus and inputs
// set up for the measurement, the main window's controls that would show
// otherwise disabled with a line saying why, and every setting given back as
// the main window shows it once the sweep is over.
#ifndef VANTOR_INSTRUMENT_LOAN_H
#define VANTOR_INSTRUMENT_LOAN_H

#include <wx/string.h>

#include <vector>

class MainFrame;

struct StimulusWiring {
    int output = 1;  ///< the analog output, 1 or 2
    double amplitudeVolts = 1.0;
    int reference = 1;           ///< the input wired to the output itself
    std::vector<int> responses;  ///< inputs behind the circuit
};

class InstrumentLoan {
public:
    /// Takes the instrument from the main window: the stimulus a bipolar sine at `firstHz`,
    /// on; the measured inputs on at gain 1 and level 0, the others off; the trigger off.
    InstrumentLoan(MainFrame& frame, const StimulusWiring& wiring, double firstHz);
    /// Gives it back, if not yet given.
    ~InstrumentLoan();
    InstrumentLoan(const InstrumentLoan&) = delete;
    InstrumentLoan& operator=(const InstrumentLoan&) = delete;

    /// Sets the stimulus's frequency.
    void Tune(double hertz);
    /// Whether the instrument still holds what the sweep needs: open, powered, every
    /// measured input on.
    bool StillWired() const;
    /// Every setting the loan changed back to what the main window's controls show, the
    /// controls enabled again and the line taken down.
    void GiveBack();

    static const wxString kNotice;

private:
    void EnableMainControls(bool enable);

    MainFrame& frame;
    StimulusWiring wiring;
    bool given = false;
};

#endif  // VANTOR_INSTRUMENT_LOAN_H
