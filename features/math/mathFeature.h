// Capture → "Math...": the math traces M1 … M4, computed on the GUI thread
// from the last complete sweep when something reads them (and at once from a
// stopped one when they change), drawn by a layer of their own, measured, and
// saved with the inputs.
#ifndef VANTOR_MATH_FEATURE_H
#define VANTOR_MATH_FEATURE_H

#include <wx/colour.h>

#include <array>
#include <optional>
#include <string>

#include "common/analysisWindowFeature.h"
#include "mathTraces.h"
#include "mathWindow.h"

extern const int Vantor_Math;

/// How a math trace is shown, besides its expression and unit.
struct MathTraceLook {
    bool on = false;
    std::string name;  ///< empty: "M1" …
    wxColour colour;
    double perDivision = 1.0;
    double offset = 0.0;  ///< the value at the graticule's centre line
};

class MathFeature : public AnalysisWindowFeatureOf<MathWindow> {
public:
    explicit MathFeature(MainFrame& frame);

    /// "Math..." closes the analysis windows' group of the Capture menu; the
    /// feature itself comes last in the list, so that it computes from the
    /// sweep every other feature has prepared.
    void AppendMenuItems(wxMenuBar& menus) override;
    /// While a trace is on, whether or not the window is open.
    bool WantsSweeps() const override;
    /// Notes the sweep as the features before it left it (averaged): the
    /// traces are computed from it when first read, so that sweeps nothing
    /// reads (faster than the canvas draws) cost nothing.
    void PrepareSweep(CompleteSweep& sweep) override;
    /// The window was shown the traces as they were computed.
    void SweepDone(const CompleteSweep&) override {}
    void ControlsChanged() override;
    void AddExportColumns(const CompleteSweep& saved, std::vector<ExportColumn>* columns) override;
    /// Each trace that is on, "M1" …, on its scale, with the inputs it was computed from.
    void AddOfferedTraces(std::vector<OfferedTrace>* traces) const override;

    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;

    /// Takes `text` for the trace, or, refused, keeps the one it had; a new
    /// expression fits the scale to its first samples.
    std::optional<ExpressionError> SetExpression(int trace, const std::string& text);
    std::optional<ExpressionError> CheckExpression(int trace, const std::string& text) const {
        return engine.Check(trace, text);
    }
    const std::string& Expression(int trace) const { return engine.Expression(trace); }
    void SetOn(int trace, bool on);
    void SetName(int trace, const std::string& name);
    void SetColour(int trace, const wxColour& colour);
    /// Empty: the unit the expression gives.
    void SetUnit(int trace, const std::string& unit);
    const std::string& UserUnit(int trace) const { return userUnits[trace]; }
    std::string Unit(int trace) const { return engine.Unit(trace); }
    std::string DerivedUnit(int trace) const { return engine.DerivedUnit(trace); }
    void SetScale(int trace, double perDivision, double offset);
    /// The scale and offset that show the trace's last samples whole.
    void FitScale(int trace);

    const MathTraceLook& Look(int trace) const { return looks[trace]; }
    /// The user's name, else "M1" ….
    std::string Label(int trace) const;
    bool AnyOn() const;
    /// The trace's samples of the last sweep, unavailable while off.
    const MathTraceResult& Shown(int trace) const {
        ComputePending();
        return shown[trace];
    }
    double ShownIntervalS() const {
        ComputePending();
        return shownIntervalS;
    }
    /// Grows with every change of what is shown.
    unsigned long Revision() const {
        ComputePending();
        return revision;
    }
    /// Grows with every sweep the traces are computed from.
    unsigned long Computations() const {
        ComputePending();
        return computations;
    }

private:
    /// Computes the sweep noted last if it has not been: every reader of what
    /// the traces show, and every change of how they are computed, comes here
    /// first.
    void ComputePending() const;
    void Compute(const CompleteSweep& sweep, const std::array<bool, kMathInputs>& inputsOn);
    /// Which inputs are on now: one switched off since a sweep reads as off.
    std::array<bool, kMathInputs> InputsOn() const;
    /// On a stopped sweep nothing else would show a change: computed at once
    /// from what the canvas shows, and the features that read the traces
    /// told, as they are of a change of the inputs.
    void ComputeIfStopped();
    void Changed();
    /// The X-Y pickers offer the traces that are on now, and the setup's picks.
    void OfferToXY(const std::optional<int>& x = std::nullopt, const std::optional<int>& y = std::nullopt);

    MathTraces engine;
    std::array<MathTraceLook, kMathTraces> looks;
    std::array<std::string, kMathTraces> userUnits;
    std::array<MathTraceResult, kMathTraces> shown;
    MathTraces::Sweep shownInputs;  ///< what `shown` was computed from
    /// The sweep noted and not computed yet: the frame's last sweep, which
    /// holds it until the next sweep is noted.
    const CompleteSweep* pending = nullptr;
    std::array<bool, kMathInputs> pendingInputsOn{};  ///< as they were when it ended
    std::array<bool, kMathTraces> offeredToXY{};      ///< the traces the X-Y pickers offer
    std::array<bool, kMathTraces> fitPending{};
    double shownIntervalS = 0.0;
    unsigned long revision = 0;
    unsigned long computations = 0;
    /// Telling the other features of traces computed anew, which comes back here.
    bool telling = false;
};

/// The main window's math traces; null in a program without them.
MathFeature* MathOf(const MainFrame& frame);

#endif  // VANTOR_MATH_FEATURE_H
