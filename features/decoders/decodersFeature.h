// Capture → "Decoders..." and "Save sigrok Session...": protocol decoding of
// the inputs, drawn on the canvas by two layers of its own.
#ifndef VANTOR_DECODERS_FEATURE_H
#define VANTOR_DECODERS_FEATURE_H

#include <string>

#include "common/analysisWindowFeature.h"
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
    bool WantsSweeps() const override;
    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;

    /// The current sweep of every channel that is on, as a sigrok session
    /// file, with the decoders' logic levels while decoders are on, and each
    /// math trace that is on as an analog channel of its name. Empty,
    /// with the reason, when there is nothing to save.
    std::string SigrokSessionOfSweep(std::string* error);

    /// The decoders' annotation rows on the canvas (the canvas owns it).
    DecoderAnnotationLayer* annotations;

private:
    /// Where the decoding library cannot start, says what to install and
    /// disables the item.
    AnalysisWindow* Open() override;
    /// Stops the acquisition and saves the current sweep as a sigrok session.
    void OnSaveSession(wxCommandEvent& event);
    /// The math traces on, computed from a sweep as long as the inputs', and
    /// the logic levels of those the decoders read.
    void AddMathChannels(SessionContent* content) const;
};

/// The decoders window of the main window, while it is open; else null.
const DecodersWindow* OpenDecodersWindow();

#endif  // VANTOR_DECODERS_FEATURE_H
