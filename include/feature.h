// The socket through which the design's units reach every addition beyond
// the design without naming one. Each addition is a Feature of its own,
// installed by the one list in features/featureList.cpp.
#ifndef VANTOR_FEATURE_H
#define VANTOR_FEATURE_H

#include <any>
#include <array>
#include <memory>
#include <string>
#include <vector>

class MainFrame;
class SetupSection;
class wxCmdLineParser;
class wxMenuBar;
struct CompleteSweep;

/// A column "Save CSV..." writes after the inputs': its heading and one
/// value a row, NaN for an empty cell.
struct ExportColumn {
    std::string heading;
    std::vector<double> values;
};

/// A trace beyond the inputs that the canvas can take as it takes an input:
/// for an axis of the X-Y display, or as what the voltage cursors are on. Its
/// name (in the pickers), its scale, and its samples of one sweep with the
/// inputs' samples of that same sweep, so that an input on the other axis
/// pairs with it sample for sample. The pointers hold until the feature next
/// changes, on the GUI thread.
struct OfferedTrace {
    std::string name;
    double perDivision = 1.0;  ///< in the trace's unit
    double centre = 0.0;       ///< the value on the graticule's centre line
    /// NaN where the value is not finite; null while there is nothing to draw.
    const std::vector<double>* samples = nullptr;
    /// Each input's volts of the sweep, those that were off empty.
    const std::array<std::vector<double>, 4>* inputs = nullptr;
    /// Grows with every change of the samples or the scale.
    unsigned long revision = 0;
};

class Feature {
public:
    virtual ~Feature() = default;

    /// Adds the feature's items to the main window's menus, after those of
    /// the features before it in the list.
    virtual void AppendMenuItems(wxMenuBar& menus) { (void)menus; }

    /// Whether the feature reads each complete sweep now (a window open, a
    /// mode on): the sweep is copied only while one does.
    virtual bool WantsSweeps() const { return false; }
    /// GUI thread, a complete sweep just copied, before any feature reads it:
    /// one that changes what the canvas shows (averaging) changes it here.
    virtual void PrepareSweep(CompleteSweep& sweep) { (void)sweep; }
    /// GUI thread, after every feature's PrepareSweep.
    virtual void SweepDone(const CompleteSweep& sweep) { (void)sweep; }
    /// An input switched on or off, the display changed between Y-T and X-Y,
    /// the instrument went, or what the traces are compared with changed:
    /// followed at once, as no sweep may come while stopped.
    virtual void ControlsChanged() {}
    /// The sweep the canvas draws in place of the trace lists, and the
    /// exports save; null while the lists are what is shown. `revision`
    /// grows with every change of it.
    virtual const CompleteSweep* ShownSweep(unsigned long* revision) const {
        (void)revision;
        return nullptr;
    }
    /// Adds the feature's columns of "Save CSV..." for `saved`, the sweep the
    /// file holds (the inputs that are off empty); none by default.
    virtual void AddExportColumns(const CompleteSweep& saved, std::vector<ExportColumn>* columns) {
        (void)saved;
        (void)columns;
    }
    /// Adds the traces of the feature's own the canvas may take now; none by
    /// default.
    virtual void AddOfferedTraces(std::vector<OfferedTrace>* traces) const { (void)traces; }
    /// The main window is going: windows of the feature's own go first,
    /// before the canvas they draw on.
    virtual void MainWindowClosing() {}

    /// The feature's section of a setup file; null when it keeps nothing there.
    virtual const SetupSection* SetupPart() const { return nullptr; }
    /// Its settings as they are now, of the type its section reads.
    virtual std::any CaptureSetup() const { return {}; }
    /// Puts back settings its section has read, once every section's check
    /// has passed, through the controls a user would change.
    virtual void ApplySetup(const std::any& settings) { (void)settings; }
};

/// Every feature, in the order their menu items come; built once the main
/// window's controls, canvas and acquisition thread object exist.
std::vector<std::unique_ptr<Feature>> InstallFeatures(MainFrame& frame);

/// The features' command-line options, added to the application's parser
/// before it parses; read once it has, before the main window is built.
void DescribeFeatureOptions(wxCmdLineParser& parser);
void ReadFeatureOptions(const wxCmdLineParser& parser);

#endif  // VANTOR_FEATURE_H
