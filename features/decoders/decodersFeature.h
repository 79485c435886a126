// Capture → "Decoders..." and "Save sigrok Session...": protocol decoding of
// the inputs, drawn on the canvas by two layers of its own.
#ifndef VANTOR_DECODERS_FEATURE_H
#define VANTOR_DECODERS_FEATURE_H

#include <string>

#include "common/analysisWindowFeature.h"
#include "common/sweepAwaiter.h"
#include "decodersWindow.h"
#include "sigrokSession.h"

class DecoderAnnotationLayer;

extern const int Vantor_Decoders;
extern const int Vantor_Save_Sigrok;

class DecodersFeature : public AnalysisWindowFeatureOf<DecodersWindow> {
public:
    /// Puts the annotation and threshold layers on the canvas, under the
    /// traces; both draw nothing until the window opens with decoders on.
    explicit DecodersFeature(MainFrame& frame);
    ~DecodersFeature() override;

    /// After a separator: "Decoders..." and "Save sigrok Session...".
    void AppendMenuItems(wxMenuBar& menus) override;
    /// While a decoder is on, or a session waits for the sweep in progress.
    bool WantsSweeps() const override;
    /// Hands the sweep to the window; ends a save that waited for it.
    void SweepDone(const CompleteSweep& sweep) override;
    void MainWindowClosing() override;
    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;

    /// The current sweep of every channel that is on, as a sigrok session
    /// file, with the decoders' logic levels while decoders are on, and each
    /// math trace that is on as an analog channel of its name: the averaged
    /// sweep on show; else, running, the last whole sweep while the main
    /// window holds it; otherwise the canvas's lists. Empty, with the
    /// reason, when there is nothing to save.
    std::string SigrokSessionOfSweep(std::string* error);
    /// Whether "Save sigrok Session..." waits for the sweep in progress to end.
    bool SaveAwaitingSweep() const { return sessionSweep.Awaiting(); }

    /// The decoders' annotation rows on the canvas (the canvas owns it).
    DecoderAnnotationLayer* annotations;

private:
    /// Where the decoding library cannot start, says what to install and
    /// disables the item.
    AnalysisWindow* Open() override;
    /// Running, with no whole sweep kept, waits for the end of the sweep in
    /// progress; otherwise saves at once.
    void OnSaveSession(wxCommandEvent& event);
    /// Makes the session of the current sweep and stops the acquisition,
    /// then asks where to save it: at once, or `askLater` once the events
    /// queued have been handled.
    void SaveSession(bool askLater);
    void OfferSession(const std::string& bytes, const std::string& error);
    /// The math traces on, computed from a sweep as long as the inputs', and
    /// the logic levels of those the decoders read.
    void AddMathChannels(SessionContent* content) const;

    /// A save asked for while the sweep in progress is not yet whole.
    SweepAwaiter sessionSweep;
};

/// The decoders window of the main window, while it is open; else null.
const DecodersWindow* OpenDecodersWindow();

/// The live sweep for the decoders: the main window's last sweep while no
/// sweep has ended since it was taken; stopped, else, the sweep on show,
/// taken now. Null while the next sweep to end is the one to decode.
const CompleteSweep* LiveSweepToDecode(MainFrame& frame);

#endif  // VANTOR_DECODERS_FEATURE_H
