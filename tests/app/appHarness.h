// The fixture every application test uses, and a recorder of what the
// acquisition thread queues for the GUI thread.
#ifndef VANTOR_APP_HARNESS_H
#define VANTOR_APP_HARNESS_H

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/eventfilter.h>
#include <wx/radiobut.h>
#include <wx/tglbtn.h>

#include <ostream>
#include <string>
#include <vector>

#include "guiDriver.h"

/// Colours in failure messages as (r, g, b).
inline void PrintTo(const wxColour& colour, std::ostream* os) {
    *os << "(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ")";
}

/// Records, in order, what the acquisition thread queues for the GUI thread:
/// the texts given to the message panel ("" for a cleared panel) and, as
/// "frame", every call queued on the main window. It runs each queued call
/// itself so that no message is missed however fast they follow each other.
class QueuedCallLog : public wxEventFilter {
public:
    QueuedCallLog();
    ~QueuedCallLog() override;
    int FilterEvent(wxEvent& event) override;

    /// Index of the first entry equal to `text` at or after `from`, or -1.
    int Find(const std::string& text, size_t from = 0) const;
    int Count(const std::string& text) const;

    std::vector<std::string> entries;
};

/// Opens the main window as the application does and closes it after the test.
class AppTest : public ::testing::Test {
protected:
    void Launch(const std::string& simOptions = "");
    bool CloseWindow(double seconds = 10.0);
    void TearDown() override;
    /// Waits until `n` sweeps have been requested since the call log was last cleared.
    bool WaitRequests(size_t n, double seconds = 10.0);

    MainFrame* frame = nullptr;
};

/// A click on the widget as GTK reports it: the radio button becomes selected,
/// the toggle button changes state, then the widget's event is processed.
void Click(wxRadioButton* button);
void Click(wxToggleButton* button);

#endif  // VANTOR_APP_HARNESS_H
