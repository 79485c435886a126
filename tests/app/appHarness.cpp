#include "appHarness.h"

#include "mainframe.h"

QueuedCallLog::QueuedCallLog() {
    wxEvtHandler::AddFilter(this);
}
QueuedCallLog::~QueuedCallLog() {
    wxEvtHandler::RemoveFilter(this);
}

int QueuedCallLog::FilterEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_ASYNC_METHOD_CALL || !VantorFrame)
        return Event_Skip;
    wxObject* target = event.GetEventObject();
    if (target != VantorFrame->mPanel && target != VantorFrame)
        return Event_Skip;
    static_cast<wxAsyncMethodCallEvent&>(event).Execute();
    if (target == VantorFrame) {
        entries.push_back("frame");
    } else {
        const MessagePanel* panel = VantorFrame->mPanel;
        entries.push_back(panel->IsShown() ? panel->message.ToStdString(wxConvUTF8) : "");
    }
    return Event_Processed;
}

int QueuedCallLog::Find(const std::string& text, size_t from) const {
    for (size_t i = from; i < entries.size(); ++i) {
        if (entries[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

int QueuedCallLog::Count(const std::string& text) const {
    int count = 0;
    for (const std::string& entry : entries)
        count += entry == text;
    return count;
}

void AppTest::Launch(const std::string& simOptions) {
    frame = OpenMainWindow(simOptions);
    ASSERT_NE(frame, nullptr) << "could not open the main window with \"" << simOptions << "\"";
}

bool AppTest::CloseWindow(double seconds) {
    if (!frame)
        return true;
    const bool closed = CloseMainWindow(seconds);
    if (closed)
        frame = nullptr;
    return closed;
}

void AppTest::TearDown() {
    EXPECT_TRUE(CloseWindow()) << "the window did not close";
}

bool AppTest::WaitRequests(size_t n, double seconds) {
    return PumpUntil([n] { return CallsNamed("Vantor_request_data").size() >= n; }, seconds);
}

void Click(wxRadioButton* button) {
    button->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
    click.SetEventObject(button);
    click.SetInt(1);
    button->GetEventHandler()->ProcessEvent(click);
}

void Click(wxToggleButton* button) {
    button->SetValue(!button->GetValue());
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, button->GetId());
    click.SetEventObject(button);
    click.SetInt(button->GetValue());
    button->GetEventHandler()->ProcessEvent(click);
}
