// The spectrum window read remotely: its markers and distortion figures as
// the window shows them; once stopped, of the last sweep. The window is opened
// and closed through its menu item, its level unit through its own choice.
#ifndef VANTOR_SPECTRUM_COMMANDS_H
#define VANTOR_SPECTRUM_COMMANDS_H

#include <cstddef>

#include "scpiCall.h"
#include "scpiCommandTree.h"

class MainFrame;
class SpectrumWindow;
struct InputSpectrum;

class SpectrumCommands {
public:
    explicit SpectrumCommands(MainFrame& frame);

    void RegisterInto(ScpiCommandTree& tree);
    /// What a new connection starts with: CHAN1 the source.
    void ResetClientChoices() { source_ = 1; }

private:
    /// The window, its display brought up to the last sweep while stopped;
    /// throws while it is closed.
    SpectrumWindow& Window() const;
    /// The spectrum of the source argument `index` names, or of the
    /// source chosen; throws while it has none.
    const InputSpectrum& Spectrum(SpectrumWindow& window, const ScpiCall& call, std::size_t index) const;
    void Peak(ScpiCall& call);

    MainFrame& frame_;
    int source_ = 1;  ///< 1 to 4 the inputs, 5 to 8 the math traces
};

#endif  // VANTOR_SPECTRUM_COMMANDS_H
