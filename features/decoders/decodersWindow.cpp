/*
 * Runs the decoders window: the user's list of decoders with their settings and thresholds, the
 * decoding of sweeps or references, and the annotation table. A change to the settings or a new
 * sweep leads to Decode, which copies the samples into a numbered job for the worker thread; the
 * answer returns to the main thread in TakeResult, which drops it if the settings have changed
 * since. Configurations, shown rows, messages, details and halted flags are parallel lists indexed
 * by decoder, and a stacked decoder always follows its base. Canvas layers notice changes through
 * canvasRevision, which has to rise whenever what they draw changes.
 */
#include "decodersWindow.h"

#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/statline.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "VantorGraph.h"
#include "common/numberText.h"
#include "decodersFeature.h"
#include "displayModes/displayModes.h"
#include "fileSave.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "measurements.h"
#include "references/referenceLayer.h"
#include "references/references.h"

namespace {

/// The table and the thresholds' middle values are shown twice a second at
/// most: nobody reads faster, and a screen reader would only be flooded.
constexpr long kTableMs = 500;
const char* const kNotConnected = "\xe2\x80\x94";  // an em dash
// The index is cast to ThresholdPreset, so the order must be that of the enum. The literal is
// split to keep the digits of 15 out of the hex escape.
const char* const kPresetNames[] = {
    "Middle \xc2\xb1"
    "15 %",
    "1.8 V", "3.3 V", "5 V", "Custom"};
// ShowTable fills the cells of a row in this order.
const char* const kColumns[] = {"Start", "End", "Decoder", "Row", "Text"};

std::string Plain(double value) {
    return NumberText(value, 9);
}

/// A CSV cell: quoted, inner quotes doubled. Text from the bus that a
/// spreadsheet would run as a formula is kept as text by a leading
/// apostrophe.
std::string CsvCell(std::string text) {
    // Only the first character matters to a spreadsheet: =1+1 becomes "'=1+1", while a=1 is just
    // quoted. The quoting below turns a"b into "a""b".
    if (!text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos)
        text.insert(0, "'");
    std::string cell = "\"";
    for (char c : text)
        cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + "\"";
}

// Decoders are numbered from 1 for the user, the way a setup file numbers them. The id stands in
// for the name when the decoder is not found.
std::string DecoderLabel(const std::vector<DecoderConfiguration>& configurations, int index) {
    const DecoderInfo* info = FindDecoder(configurations[index].id);
    return std::to_string(index + 1) + ": " + (info ? info->name : configurations[index].id);
}

/// The installed decoders in a searchable table; gives the one chosen.
class AddDecoderDialog : public wxDialog {
public:
    explicit AddDecoderDialog(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, "Add Decoder", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        search = new wxSearchCtrl(this, wxID_ANY);
        search->ShowCancelButton(true);
        list = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(640, 400)),
                                      wxDV_SINGLE | wxDV_ROW_LINES);
        list->AppendTextColumn("Id", wxDATAVIEW_CELL_INERT, FromDIP(110));
        list->AppendTextColumn("Name", wxDATAVIEW_CELL_INERT, FromDIP(140));
        list->AppendTextColumn("Description", wxDATAVIEW_CELL_INERT, FromDIP(380));
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(search, 0, wxEXPAND | wxALL, FromDIP(8));
        column->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
        column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(8));
        SetSizerAndFit(column);
        Fill("");
        // Lower-cased here because Fill compares with lower-cased text.
        search->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Fill(search->GetValue().Lower().utf8_string()); });
        list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { EndModal(wxID_OK); });
        // Type to narrow the list, Return to take the decoder it leaves selected.
        search->Bind(wxEVT_SEARCH, [this](wxCommandEvent&) {
            // With no match nothing is selected, and Return leaves the dialog open.
            if (list->GetSelectedRow() != wxNOT_FOUND)
                EndModal(wxID_OK);
        });
        search->SetFocus();
    }

    /// The id chosen, empty for none.
    std::string Chosen() const {
        const int row = list->GetSelectedRow();
        return row == wxNOT_FOUND ? std::string() : list->GetTextValue(row, 0).utf8_string();
    }

    wxSearchCtrl* search;
    wxDataViewListCtrl* list;

private:
    // Rebuilds the list from those whose id, name, long name or description holds the filter,
    // which must be lower case. The long name has no column, so a row can match on text that is
    // not on show.
    void Fill(const std::string& filter) {
        list->DeleteAllItems();
        for (const DecoderInfo& d : InstalledDecoders()) {
            const wxString all =
                wxString::FromUTF8(d.id + " " + d.name + " " + d.longName + " " + d.desc).Lower();
            if (!filter.empty() && !all.Contains(wxString::FromUTF8(filter)))
                continue;
            wxVector<wxVariant> cells;
            cells.push_back(wxVariant(wxString::FromUTF8(d.id)));
            cells.push_back(wxVariant(wxString::FromUTF8(d.name)));
            cells.push_back(wxVariant(wxString::FromUTF8(d.desc)));
            list->AppendItem(cells);
        }
        // The first match is selected so that Return in the search field takes it.
        if (list->GetItemCount() > 0)
            list->SelectRow(0);
    }
};

/// The decoders from the one on the inputs up to `index`, each decoding the one before.
int StackHeight(const std::vector<DecoderConfiguration>& configurations, int index) {
    // A walk down the bases. With 2 on 1 and 1 on 0, index 2 gives 3; index -1 gives 0. It ends
    // because each base has a lower index than what stands on it.
    int height = 0;
    for (int i = index; i >= 0; i = configurations[i].stackedOn)
        ++height;
    return height;
}

}  // namespace

// Plain seconds with no unit prefix, so that times in a CSV can be calculated with: sample 250 at
// 1 µs is 0.00025 s.
std::string SampleSeconds(uint64_t sample, double intervalS) {
    return Plain(static_cast<double>(sample) * intervalS);
}

DecodersWindow::DecodersWindow(MainFrame* owner, AnalysisWindowHome& home)
    : AnalysisWindow(owner, "Decoders", home), tableTimer(this) {
    presets.fill(ThresholdPreset::Middle);
    PlaceBesideOwner(ClientToWindowSize(BuildControls()->GetBestSize()));
    // Needs the controls, since it labels and shows the math rows.
    FollowMath();
    ShowThresholds();
    // The result comes on the decode thread; the window takes it on its own.
    worker = std::make_unique<DecodeWorker>([this](DecodeResult result) {
        // CallAfter copies the callable it queues, so the result goes in a shared pointer and its
        // annotations are not copied with it.
        auto shared = std::make_shared<DecodeResult>(std::move(result));
        CallAfter([this, shared] { TakeResult(std::move(*shared)); });
    });
    Bind(wxEVT_TIMER, &DecodersWindow::OnTableTimer, this);
    // A math trace switched while sweeping, or by a setup before the run
    // mode, tells no one: the channels and thresholds follow it once the
    // program is idle.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        FollowMath();
        // Skipped so that idle handling elsewhere still runs.
        event.Skip();
    });
}

DecodersWindow::~DecodersWindow() {
    Detach();
}

void DecodersWindow::LetGo() {
    // The worker goes first, as its callback holds `this` and hands over results. The revision
    // then rises so that the layers see that their source has changed.
    worker.reset();
    tableTimer.Stop();
    ++canvasRevision;
}

wxPanel* DecodersWindow::BuildControls() {
    auto* panel = new wxPanel(this);
    addButton = new wxButton(panel, wxID_ANY, "Add...");
    removeButton = new wxButton(panel, wxID_ANY, "Remove");
    onBox = new wxCheckBox(panel, wxID_ANY, "On");
    decoderList = new wxListBox(panel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(180, 120)));
    settings = new wxScrolledWindow(panel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(360, 200)));
    settings->SetScrollRate(0, FromDIP(10));
    message = new wxStaticText(panel, wxID_ANY, "");
    // Opening the pane does not resize the window, because of wxCP_NO_TLW_RESIZE; the handler
    // bound below lays the panel out again in its place.
    detailsPane = new wxCollapsiblePane(panel, wxID_ANY, "Details", wxDefaultPosition, wxDefaultSize,
                                        wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE);
    detailsText = new wxTextCtrl(detailsPane->GetPane(), wxID_ANY, "", wxDefaultPosition,
                                 FromDIP(wxSize(-1, 120)), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    detailsText->SetName("Error details");
    auto* detailsSizer = new wxBoxSizer(wxVERTICAL);
    detailsSizer->Add(detailsText, 1, wxEXPAND);
    detailsPane->GetPane()->SetSizer(detailsSizer);
    // Stays hidden until ShowMessage has details to put in it.
    detailsPane->Hide();
    table = new wxDataViewCtrl(panel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(-1, 200)),
                               wxDV_ROW_LINES | wxDV_VERT_RULES | wxDV_SINGLE);
    tableModel = new AnnotationTableModel;
    // The control takes a reference of its own on the model, which this window also keeps to
    // change the rows.
    table->AssociateModel(tableModel.get());
    const int widths[] = {100, 100, 110, 90, 170};
    for (unsigned c = 0; c < 5; ++c)
        table->AppendTextColumn(kColumns[c], c, wxDATAVIEW_CELL_INERT, FromDIP(widths[c]),
                                c < 2 ? wxALIGN_RIGHT : wxALIGN_LEFT);
    copyButton = new wxButton(panel, wxID_ANY, "Copy");
    saveButton = new wxButton(panel, wxID_ANY, "Save...");
    pauseButton = new wxToggleButton(panel, wxID_ANY, "Pause");
    pauseButton->SetToolTip("Keep the table as it is while sweeps go on, to read or walk it");
    sourceChoice = new wxChoice(panel, wxID_ANY);
    // The position of an item is cast to DecodeSource, so the order must follow the enum.
    for (const char* name : {"Decode the live sweeps", "Decode Ref A", "Decode Ref B"})
        sourceChoice->Append(name);
    sourceChoice->SetSelection(0);
    sourceChoice->SetName("Decode");
    sourceChoice->SetToolTip(
        "A reference is kept from the screen or loaded from a CSV or sigrok session (.sr) "
        "with Capture \xe2\x86\x92 Save as Reference and Load Reference");
    rowsPlaceChoice = new wxChoice(panel, wxID_ANY);
    rowsPlaceChoice->Append("Rows at the graph's foot");
    rowsPlaceChoice->Append("Rows at the graph's top");
    rowsPlaceChoice->SetSelection(0);
    rowsPlaceChoice->SetName("Decoder rows on the graph");

    auto* decoderButtons = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{addButton, removeButton, onBox})
        decoderButtons->Add(w, 0, wxEXPAND | wxBOTTOM, FromDIP(6));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(decoderButtons, 0, wxRIGHT, FromDIP(8));
    top->Add(decoderList, 0, wxEXPAND | wxRIGHT, FromDIP(8));
    top->Add(settings, 1, wxEXPAND);

    auto* tableButtons = new wxBoxSizer(wxHORIZONTAL);
    tableButtons->Add(copyButton, 0, wxRIGHT, FromDIP(6));
    tableButtons->Add(saveButton, 0, wxRIGHT, FromDIP(6));
    tableButtons->Add(pauseButton, 0, wxRIGHT, FromDIP(6));
    tableButtons->AddStretchSpacer();
    tableButtons->Add(rowsPlaceChoice, 0);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(sourceChoice, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    column->Add(top, 0, wxEXPAND | wxALL, FromDIP(8));
    column->Add(BuildThresholds(panel), 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    column->Add(message, 0, wxEXPAND | wxALL, FromDIP(8));
    column->Add(detailsPane, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    column->Add(table, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    column->Add(tableButtons, 0, wxEXPAND | wxALL, FromDIP(8));
    panel->SetSizer(column);

    addButton->Bind(wxEVT_BUTTON, &DecodersWindow::OnAdd, this);
    removeButton->Bind(wxEVT_BUTTON, &DecodersWindow::OnRemove, this);
    onBox->Bind(wxEVT_CHECKBOX, &DecodersWindow::OnOnBox, this);
    decoderList->Bind(wxEVT_LISTBOX, &DecodersWindow::OnSelect, this);
    copyButton->Bind(wxEVT_BUTTON, &DecodersWindow::OnCopy, this);
    saveButton->Bind(wxEVT_BUTTON, &DecodersWindow::OnSave, this);
    sourceChoice->Bind(wxEVT_CHOICE,
                       [this](wxCommandEvent& e) { SetSource(static_cast<DecodeSource>(e.GetSelection())); });
    rowsPlaceChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { SetRowsAtTop(e.GetSelection() == 1); });
    pauseButton->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& e) { PauseTable(e.IsChecked()); });
    detailsPane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [panel](wxCollapsiblePaneEvent&) { panel->Layout(); });
    // With the list still empty this disables Remove and On.
    ShowDecoders();
    return panel;
}

wxSizer* DecodersWindow::BuildThresholds(wxWindow* parent) {
    // Five columns, so each row must add exactly five items or all later ones shift. Input rows
    // have no unit of their own and fill the fifth cell with a spacer.
    auto* grid = new wxFlexGridSizer(5, FromDIP(4), FromDIP(8));
    for (const char* title : {"Threshold", "Preset", "Low (V)", "High (V)", ""})
        grid->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(title)));
    for (int input = 0; input < kDecodeSignals; ++input) {
        const wxString name = SignalName(input);
        auto* title = new wxStaticText(parent, wxID_ANY, name);
        grid->Add(title, 0, wxALIGN_CENTER_VERTICAL);
        presetChoice[input] = new wxChoice(parent, wxID_ANY);
        for (const char* preset : kPresetNames)
            presetChoice[input]->Append(wxString::FromUTF8(preset));
        presetChoice[input]->SetSelection(0);
        presetChoice[input]->SetName(name + " threshold preset");
        lowText[input] = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(70, -1)),
                                        wxTE_PROCESS_ENTER);
        highText[input] = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(70, -1)),
                                         wxTE_PROCESS_ENTER);
        lowText[input]->SetName(name + " low threshold");
        highText[input]->SetName(name + " high threshold");
        grid->Add(presetChoice[input]);
        grid->Add(lowText[input]);
        grid->Add(highText[input]);
        if (input < kDecodeInputs) {
            grid->AddSpacer(0);
        } else {
            // Hidden, a row takes no room: the inputs' alone show while no math trace is on.
            const int row = input - kDecodeInputs;
            mathNames[row] = title;
            mathUnits[row] = new wxStaticText(parent, wxID_ANY, "");
            grid->Add(mathUnits[row], 0, wxALIGN_CENTER_VERTICAL);
            for (wxWindow* w : std::initializer_list<wxWindow*>{title, presetChoice[input], lowText[input],
                                                                highText[input], mathUnits[row]})
                w->Hide();
        }
        presetChoice[input]->Bind(wxEVT_CHOICE, [this, input](wxCommandEvent&) { OnPreset(input); });
        // Both Return and leaving the field commit what was typed; OnThresholdText ignores a value
        // already in use, so the second commit does nothing. The focus event is skipped on because
        // the native control needs it as well.
        for (wxTextCtrl* text : {lowText[input], highText[input]}) {
            text->Bind(wxEVT_TEXT_ENTER, [this, input](wxCommandEvent&) { OnThresholdText(input); });
            text->Bind(wxEVT_KILL_FOCUS, [this, input](wxFocusEvent& event) {
                OnThresholdText(input);
                event.Skip();
            });
        }
    }
    return grid;
}

int DecodersWindow::Selected() const {
    const int selection = decoderList->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

// A decoder halted by an error still counts as on. Sweeps go on being asked for, and its messages
// stay in view.
bool DecodersWindow::AnyOn() const {
    return std::any_of(configurations.begin(), configurations.end(),
                       [](const DecoderConfiguration& d) { return d.on; });
}

void DecodersWindow::ShowDecoders() {
    // Read before Clear, which drops the selection. It is restored by index, so a caller that
    // moves decoders has to set it again afterwards.
    const int selected = Selected();
    decoderList->Clear();
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        std::string label = DecoderLabel(configurations, static_cast<int>(i));
        if (configurations[i].stackedOn >= 0)
            label += " \xe2\x86\x90 " + std::to_string(configurations[i].stackedOn + 1);
        // Off takes precedence over an error. A second decoder stacked on the first and switched
        // off reads "2: name ← 1 (off)".
        if (!configurations[i].on)
            label += " (off)";
        else if (halted[i])
            label += " (error)";
        decoderList->Append(wxString::FromUTF8(label));
    }
    if (selected >= 0 && selected < static_cast<int>(configurations.size()))
        decoderList->SetSelection(selected);
    const bool any = Selected() >= 0;
    removeButton->Enable(any);
    onBox->Enable(any);
    onBox->SetValue(any && configurations[Selected()].on);
}

void DecodersWindow::ShowSettings() {
    // The fields are destroyed and built anew, along with any text not yet committed in them. That
    // is why this must not be called from the handler of one of these fields.
    settings->DestroyChildren();
    auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(8));
    const int index = Selected();
    // With nothing selected, or a decoder that is not found, the area is left empty.
    const DecoderInfo* info = index >= 0 ? FindDecoder(configurations[index].id) : nullptr;
    if (info) {
        DecoderConfiguration& setup = configurations[index];
        auto label = [&](const std::string& text) {
            grid->Add(new wxStaticText(settings, wxID_ANY, wxString::FromUTF8(text)), 0,
                      wxALIGN_CENTER_VERTICAL);
        };
        if (setup.stackedOn >= 0) {
            label("Decodes");
            label(DecoderLabel(configurations, setup.stackedOn));
        } else {
            for (const DecoderChannelInfo& ch : info->channels) {
                label(ch.name + (ch.optional ? " (optional)" : ""));
                auto* choice = new wxChoice(settings, wxID_ANY);
                choice->SetName(wxString::FromUTF8(ch.name + " input"));
                const auto mapped = setup.channels.find(ch.id);
                const int now = mapped == setup.channels.end() ? -1 : mapped->second;
                // The signal of each item, the first none; a math trace
                // turned off stays where a channel reads it.
                std::vector<int> signals{-1, 0, 1, 2, 3};
                const MathFeature* math = owner ? MathOf(*owner) : nullptr;
                for (int k = 0; k < kMathThresholdRows; ++k) {
                    // Items and signals need not have the same numbers once a trace is left out.
                    // With only M3 on, the list is -1, 0, 1, 2, 3, 6, and item 5 stands for signal
                    // 6.
                    if ((mathShown & (1u << k)) || now == kDecodeInputs + k)
                        signals.push_back(kDecodeInputs + k);
                }
                for (int signal : signals)
                    choice->Append(signal < 0 ? wxString::FromUTF8(kNotConnected)
                                   : signal >= kDecodeInputs && math
                                       ? wxString::FromUTF8(math->Label(signal - kDecodeInputs))
                                       : wxString(SignalName(signal)));
                // The search finds its target: none and the inputs are in the list from the start,
                // and a mapped math trace was added above even when off. A number beyond the
                // signals shows as not connected.
                choice->SetSelection(static_cast<int>(
                    std::find(signals.begin(), signals.end(), now < kDecodeSignals ? now : -1) -
                    signals.begin()));
                // The handler keeps its own copy of the list, so an item is looked up in the list
                // it was built from.
                choice->Bind(wxEVT_CHOICE, [this, index, id = ch.id, signals](wxCommandEvent& e) {
                    ChangeChannel(index, id, signals[e.GetSelection()]);
                });
                grid->Add(choice);
            }
        }
        for (const DecoderOptionInfo& option : info->options) {
            label(option.desc);
            const auto set = setup.options.find(option.id);
            // An option the user never set shows its default without being stored.
            const std::string value = set == setup.options.end() ? option.defaultValue : set->second;
            if (!option.values.empty()) {
                auto* choice = new wxChoice(settings, wxID_ANY);
                choice->SetName(wxString::FromUTF8(option.desc));
                for (const std::string& v : option.values)
                    choice->Append(wxString::FromUTF8(v));
                choice->SetStringSelection(wxString::FromUTF8(value));
                choice->Bind(wxEVT_CHOICE, [this, index, id = option.id](wxCommandEvent& e) {
                    ChangeOption(index, id, e.GetString().utf8_string());
                });
                grid->Add(choice);
            } else {
                auto* text = new wxTextCtrl(settings, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition,
                                            wxDefaultSize, wxTE_PROCESS_ENTER);
                text->SetName(wxString::FromUTF8(option.desc));
                // Run by both Return and loss of focus. The comparison with the value in use keeps
                // the second from decoding again for nothing.
                auto commit = [this, index, id = option.id, text] {
                    const std::string now = text->GetValue().utf8_string();
                    const auto it = configurations[index].options.find(id);
                    const DecoderInfo* d = FindDecoder(configurations[index].id);
                    // The id was taken from this decoder's own options, so the search succeeds and
                    // `opt` can be read.
                    const auto opt = std::find_if(d->options.begin(), d->options.end(),
                                                  [&](const DecoderOptionInfo& o) { return o.id == id; });
                    const std::string before =
                        it != configurations[index].options.end() ? it->second : opt->defaultValue;
                    if (now == before)
                        return;
                    // What a setup file would refuse is not taken, or the setup saved would not load.
                    const std::string fault = DecoderOptionFault(*opt, now);
                    if (!fault.empty()) {
                        text->ChangeValue(wxString::FromUTF8(before));
                        message->SetLabel(wxString::FromUTF8(opt->desc + ": " + fault + "."));
                        return;
                    }
                    ChangeOption(index, id, now);
                };
                text->Bind(wxEVT_TEXT_ENTER, [commit](wxCommandEvent&) { commit(); });
                text->Bind(wxEVT_KILL_FOCUS, [commit](wxFocusEvent& e) {
                    commit();
                    e.Skip();
                });
                grid->Add(text);
            }
        }
        for (std::size_t r = 0; r < info->rows.size(); ++r) {
            // The label is empty after the first row but still added, as it fills the left cell of
            // the two-column grid.
            label(r == 0 ? "Rows shown" : "");
            auto* box = new wxCheckBox(settings, wxID_ANY, wxString::FromUTF8(info->rows[r].desc));
            box->SetValue(rowsShown[index][r]);
            box->Bind(wxEVT_CHECKBOX, [this, index, r](wxCommandEvent& e) {
                ChangeRowShown(index, static_cast<int>(r), e.IsChecked());
            });
            grid->Add(box);
        }
    }
    // `true` deletes the previous sizer. FitInside then works out the scrollable size from the new
    // contents.
    settings->SetSizer(grid, true);
    settings->FitInside();
    settings->Layout();
}

void DecodersWindow::ShowMessage() {
    // A fault of the source matters only while something decodes. Messages and details of the
    // decoders follow, each under its label.
    std::string text = AnyOn() ? sourceMessage : std::string();
    std::string details;
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        const std::string label = DecoderLabel(configurations, static_cast<int>(i));
        if (!decoderMessages[i].empty())
            text += (text.empty() ? "" : "\n") + label + ": " + decoderMessages[i];
        if (!decoderDetails[i].empty())
            details += (details.empty() ? "" : "\n\n") + label + ":\n" + decoderDetails[i];
    }
    const wxString detailsLabel = wxString::FromUTF8(details);
    // The second test is true when the pane's visibility is wrong: shown without details, or
    // hidden with some. Otherwise nothing is touched, and a user reading the details keeps their
    // place.
    if (detailsText->GetValue() != detailsLabel || detailsPane->IsShown() == details.empty()) {
        detailsText->ChangeValue(detailsLabel);
        detailsPane->Show(!details.empty());
        detailsPane->GetParent()->Layout();
    }
    // Said only when there is no other message and at least one result has arrived, so that
    // waiting for the first is not mistaken for an empty one.
    if (text.empty() && AnyOn() && resultsShown > 0 && last.annotations.empty())
        text = "No annotations in the last sweep.";
    const wxString label = wxString::FromUTF8(text);
    if (message->GetLabel() != label) {
        message->SetLabel(label);
        message->Wrap(message->GetParent()->GetClientSize().x - FromDIP(16));
        message->GetParent()->Layout();
    }
}

void DecodersWindow::ShowThresholds() {
    for (int input = 0; input < kDecodeSignals; ++input) {
        const bool custom = presets[input] == ThresholdPreset::Custom;
        presetChoice[input]->SetSelection(static_cast<int>(presets[input]));
        lowText[input]->Enable(custom);
        highText[input]->Enable(custom);
        // This also runs from the table timer, which would otherwise overwrite a number being
        // typed. Other presets have their fields disabled, so only custom needs this.
        if (custom && (lowText[input]->HasFocus() || highText[input]->HasFocus()))
            continue;
        lowText[input]->ChangeValue(wxString::FromUTF8(Plain(thresholds[input].lowV)));
        highText[input]->ChangeValue(wxString::FromUTF8(Plain(thresholds[input].highV)));
    }
}

void DecodersWindow::ShowTable() {
    // A copy of what the table is built from, with its interval. While the table is paused `last`
    // moves on, and a saved CSV must still match the rows on show.
    tableAnnotations = last.annotations;
    tableIntervalS = lastIntervalS;
    std::vector<AnnotationTableModel::Row> rows;
    rows.reserve(last.annotations.size());
    for (const Annotation& a : last.annotations) {
        // Annotations of hidden rows are dropped here, not in the decoding, so showing a row again
        // needs no new decode.
        if (a.decoder >= static_cast<int>(configurations.size()) || !rowsShown[a.decoder][a.row])
            continue;
        const DecoderInfo* info = FindDecoder(configurations[a.decoder].id);
        rows.push_back({FormatSI(a.startSample * lastIntervalS, "s"),
                        FormatSI(a.endSample * lastIntervalS, "s"), DecoderLabel(configurations, a.decoder),
                        info ? info->rows[a.row].desc : "", a.texts.empty() ? "" : a.texts[0]});
    }
    tableModel->SetRows(std::move(rows));
}

unsigned DecodersWindow::TableRows() const {
    return static_cast<unsigned>(tableModel->Rows().size());
}

std::string DecodersWindow::TableText() const {
    std::string text;
    for (unsigned c = 0; c < 5; ++c)
        text += std::string(c ? "\t" : "") + kColumns[c];
    text += "\n";
    for (const AnnotationTableModel::Row& row : tableModel->Rows()) {
        for (unsigned c = 0; c < 5; ++c)
            text += (c ? "\t" : "") + row[c];
        text += "\n";
    }
    return text;
}

void AnnotationTableModel::SetRows(std::vector<Row> shown) {
    // Rows that stay as they were are left alone, so that a screen reader
    // walking the table keeps its place. Telling the toolkit of rows one at a
    // time costs more than a reset once most of them differ; an empty table
    // has nothing to keep.
    const std::size_t common = std::min(rows.size(), shown.size());
    std::vector<unsigned> changed;
    for (std::size_t i = 0; i < common; ++i) {
        if (rows[i] != shown[i])
            changed.push_back(static_cast<unsigned>(i));
    }
    const std::size_t before = rows.size();
    const std::size_t after = shown.size();
    // Counts the rows to report: those changed plus those added or removed. From 100 rows to 104
    // with 3 changed it is 3 + 104 - 100 = 7, well under 52, so they go one by one. From 100 to 10
    // it is at least 90, over 5, and the table is reset.
    const std::size_t work = changed.size() + std::max(before, after) - common;
    // Replaced before any notice goes out, because the control may answer a notice by reading
    // cells through GetValueByRow.
    rows = std::move(shown);
    if (before == 0 || work > after / 2) {
        Reset(static_cast<unsigned>(after));
        return;
    }
    if (after < before) {
        wxArrayInt gone;
        for (std::size_t i = after; i < before; ++i)
            gone.Add(static_cast<int>(i));
        RowsDeleted(gone);
    }
    for (std::size_t i = before; i < after; ++i)
        RowAppended();
    // These indexes lie below `common`, so they are valid after rows were removed or added at the
    // end.
    for (unsigned i : changed)
        RowChanged(i);
}

void AnnotationTableModel::GetValueByRow(wxVariant& value, unsigned row, unsigned column) const {
    // A row or column out of range gives empty text.
    value = row < rows.size() && column < 5 ? wxString::FromUTF8(rows[row][column]) : wxString();
}

// Takes the copy behind the table, so a paused table is saved as it is seen.
std::string DecodersWindow::TableCsv() const {
    return CsvOf(tableAnnotations, tableIntervalS, -1);
}

// Takes the newest result even while the table is paused. A negative `decoder` takes in all of
// them.
std::string DecodersWindow::LastDecodeCsv(int decoder) const {
    return CsvOf(last.annotations, lastIntervalS, decoder);
}

// Leaves out hidden rows as the table does. Times are written as bare numbers and the text columns
// quoted, with lines ended by CR and LF.
std::string DecodersWindow::CsvOf(const std::vector<Annotation>& annotations, double intervalS,
                                  int decoder) const {
    std::string text = "Start (s),End (s),Decoder,Row,Text\r\n";
    for (const Annotation& a : annotations) {
        if (a.decoder >= static_cast<int>(configurations.size()) || !rowsShown[a.decoder][a.row] ||
            (decoder >= 0 && a.decoder != decoder))
            continue;
        const DecoderInfo* info = FindDecoder(configurations[a.decoder].id);
        text += SampleSeconds(a.startSample, intervalS) + "," + SampleSeconds(a.endSample, intervalS) + "," +
                CsvCell(DecoderLabel(configurations, a.decoder)) + "," +
                CsvCell(info ? info->rows[a.row].desc : "") + "," +
                CsvCell(a.texts.empty() ? "" : a.texts[0]) + "\r\n";
    }
    return text;
}

void DecodersWindow::SweepDone() {
    // First, so that the rows and channel choices match the math traces before the sweep is
    // decoded. While a reference is the source, a new sweep changes nothing to decode.
    FollowMath();
    if (source == DecodeSource::Live)
        Decode(false);
}

void DecodersWindow::SetSource(DecodeSource from) {
    // Setting a selection in code sends no event, so this does not call itself through the
    // choice's handler.
    sourceChoice->SetSelection(static_cast<int>(from));
    source = from;
    Redecode();
}

void DecodersWindow::ReferencesChanged() {
    if (source != DecodeSource::Live)
        Redecode();
}

void DecodersWindow::FollowControls() {
    FollowMath();
    // A math trace may have changed on a stopped sweep, which no sweep to come
    // would decode.
    if (source == DecodeSource::Live && (InputsUsed(configurations) >> kDecodeInputs) != 0)
        Redecode();
    else
        ReferencesChanged();
}

// Makes a job of the sweep to decode and submits it, or returns with nothing done when there is
// none yet. `settingsChanged` makes results of earlier jobs obsolete; a plain new sweep leaves
// them valid until a later one arrives.
void DecodersWindow::Decode(bool settingsChanged) {
    if (!AnyOn() || !owner)
        return;
    const CompleteSweep* averaged = owner->ShownSweep();
    const CompleteSweep* sweep = averaged                       ? averaged
                                 : source == DecodeSource::Live ? LiveSweepToDecode(*owner)
                                                                : nullptr;
    sourceMessage.clear();
    if (source != DecodeSource::Live) {
        const int index = source == DecodeSource::RefA ? 0 : 1;
        const ReferenceLayer* references = ReferencesOf(*owner);
        // Kept in members because `sweep` points at it below, and TakeMathSignals reads the traces
        // from there. A reference replaces even an averaged sweep chosen above.
        referenceSweep = references ? SweepOfReference(references->Get(index)) : CompleteSweep{};
        for (int k = 0; k < kMathThresholdRows; ++k)
            referenceMath[k] =
                references ? MathOfReference(references->Get(index), k) : std::vector<double>();
        sweep = &referenceSweep;
        if (sweep->IntervalS() <= 0) {
            sourceMessage = std::string("Ref ") + static_cast<char>('A' + index) +
                            " holds no trace: keep or load one from the Capture menu.";
            // Nothing to wait for; a decode under way is out of date.
            last = DecodeResult{};
            // With job 7 still running, this makes both numbers 8, and TakeResult then drops 7.
            // Without it the late result would bring back annotations for a reference that is
            // gone.
            last.serial = settingsFrom = ++serial;
            ShowTable();
            ShowMessage();
            ++canvasRevision;
            owner->graphPanel->ShowLayerChange();
            return;
        }
    }
    // A sweep that ended unread: the next one comes to SweepDone.
    if (!sweep || sweep->IntervalS() <= 0)
        return;
    DecodeJob job;
    // The job holds copies throughout, since the worker reads it while the user goes on changing
    // the settings.
    job.decoders = configurations;
    // One that raised waits for a change of its settings.
    for (std::size_t i = 0; i < configurations.size(); ++i)
        job.decoders[i].on = configurations[i].on && !halted[i];
    // Taken from the job's decoders, where halted ones are off, so that samples nobody will read
    // are not copied.
    const unsigned used = InputsUsed(job.decoders);
    for (int input = 0; input < kDecodeInputs; ++input) {
        if (used & (1u << input))
            job.volts[input] = sweep->volts[input];
    }
    TakeMathSignals(*sweep, used, &job);
    for (int input = 0; input < kDecodeSignals; ++input) {
        // The middle preset is measured from these samples; other presets give back what is
        // stored. A signal that is not in use keeps its former values.
        if (used & (1u << input))
            thresholds[input] = SignalThresholds(input, job.volts[input]);
    }
    job.thresholds = thresholds;
    job.intervalS = sweep->IntervalS();
    job.serial = ++serial;
    // From here on only this job or a later one is accepted.
    if (settingsChanged)
        settingsFrom = job.serial;
    worker->Submit(std::move(job), settingsChanged);
}

void DecodersWindow::Redecode() {
    ShowDecoders();
    if (!AnyOn()) {
        // Nothing decodes: the canvas goes back to how it was.
        settingsFrom = ++serial + 1;
        last = DecodeResult{};
        ShowTable();
        ShowMessage();
        if (owner)
            ++canvasRevision;
        return;
    }
    Decode(true);
}

// Runs on the main thread, by way of CallAfter. Dropped results are counted in decodesReturned but
// not in resultsShown.
void DecodersWindow::TakeResult(DecodeResult result) {
    ++decodesReturned;
    // Of settings since changed, or older than what is shown.
    if (!owner || result.serial < settingsFrom || result.serial <= last.serial)
        return;
    bool stopped = false;
    // Bounded by both lists, as the result has as many entries as its job had decoders.
    for (std::size_t i = 0; i < configurations.size() && i < result.errors.size(); ++i) {
        if (halted[i])
            continue;  // keeps the error it raised
        decoderMessages[i] = result.errors[i];
        decoderDetails[i] = result.details[i];
        if (result.raised[i]) {
            // Decode leaves a halted decoder out of later jobs until Resume clears the flag, so an
            // error is not raised afresh with each sweep.
            halted[i] = true;
            stopped = true;
        }
    }
    // Taken before the result is moved away on the next line.
    lastIntervalS = result.intervalS;
    last = std::move(result);
    ++resultsShown;
    if (stopped)
        ShowDecoders();
    ShowMessage();
    ++canvasRevision;
    owner->graphPanel->ShowLayerChange();
    // The table at once the first time, then twice a second at most.
    if (!tableTimer.IsRunning()) {
        if (!pauseButton->GetValue())
            ShowTable();
        ShowThresholds();
        tableTimer.StartOnce(kTableMs);
    }
}

void DecodersWindow::OnTableTimer(wxTimerEvent&) {
    // Pausing holds the table only; the thresholds go on following the sweeps.
    if (!pauseButton->GetValue())
        ShowTable();
    ShowThresholds();
}

std::string DecodersWindow::RowLabel(int decoder, int row) const {
    const DecoderInfo* info = FindDecoder(configurations[decoder].id);
    // A row out of range gives the decoder's label alone.
    const bool named = info && row >= 0 && row < static_cast<int>(info->rows.size());
    return DecoderLabel(configurations, decoder) + (named ? " \xc2\xb7 " + info->rows[row].desc : "");
}

void DecodersWindow::SetRowsAtTop(bool atTop) {
    // Set even when nothing changes, so that the choice agrees with the state after a call from
    // code.
    rowsPlaceChoice->SetSelection(atTop ? 1 : 0);
    if (rowsAtTop == atTop)
        return;
    rowsAtTop = atTop;
    if (owner) {
        ++canvasRevision;
        owner->graphPanel->ShowLayerChange();
    }
}

void DecodersWindow::PauseTable(bool paused) {
    pauseButton->SetValue(paused);
    // Catches up with the newest result at once instead of at the next one.
    if (!paused)
        ShowTable();
}

// Works on the given sweep and leaves the thresholds on show untouched.
std::array<Thresholds, 4> DecodersWindow::ThresholdsFor(const CompleteSweep& sweep) const {
    std::array<Thresholds, 4> out;
    for (int input = 0; input < kDecodeInputs; ++input)
        out[input] = SignalThresholds(input, sweep.volts[input]);
    return out;
}

// The middle preset depends on the samples, so each sweep can give other levels. The remaining
// presets ignore the samples.
Thresholds DecodersWindow::SignalThresholds(int signal, const std::vector<double>& samples) const {
    return presets[signal] == ThresholdPreset::Middle ? MiddlePreset(samples) : thresholds[signal];
}

void DecodersWindow::TakeMathSignals(const CompleteSweep& sweep, unsigned used, DecodeJob* job) const {
    const MathFeature* math = MathOf(*owner);
    // The longest input sets the length, as single inputs may have no samples.
    std::size_t length = 0;
    for (const std::vector<double>& volts : sweep.volts)
        length = std::max(length, volts.size());
    for (int k = 0; k < kMathThresholdRows; ++k) {
        const int signal = kDecodeInputs + k;
        if (!(used & (1u << signal)))
            continue;
        // Filled with the reason whenever the trace cannot be used; its samples are then left
        // empty. The tests run from the most basic reason on, so a trace that is off is not
        // reported as out of date.
        std::string& missing = job->missing[signal];
        std::vector<double> samples;
        if (source != DecodeSource::Live) {
            samples = referenceMath[k];
            if (samples.empty())
                missing = "the reference holds no " + SignalName(signal);
        } else if (!math || !math->Look(k).on) {
            missing = "it is off";
        } else if (!math->Shown(k).available) {
            missing = math->Shown(k).reason;
        } else if (math->Shown(k).samples.size() != length) {
            // A different length shows that the trace belongs to another sweep, whose samples
            // would not line up with the inputs.
            missing = "it is not computed from this sweep yet";
        } else {
            samples = math->Shown(k).samples;
        }
        const auto bad =
            std::find_if(samples.begin(), samples.end(), [](double v) { return !std::isfinite(v); });
        if (bad != samples.end()) {
            // One such value discards the whole trace. At sample 250 with a 1 µs interval the
            // message names 0.00025 s.
            missing = "its value is not finite at " +
                      SampleSeconds(static_cast<uint64_t>(bad - samples.begin()), sweep.IntervalS()) + " s";
            samples.clear();
        }
        job->volts[signal] = std::move(samples);
    }
}

void DecodersWindow::FollowMath() {
    const MathFeature* math = owner ? MathOf(*owner) : nullptr;
    unsigned shown = 0;
    std::string labels;
    for (int k = 0; math && k < kMathThresholdRows; ++k) {
        if (math->Look(k).on)
            shown |= 1u << k;
        // Labels and units are joined into one text, so a single comparison finds any change in
        // them.
        labels += math->Label(k) + '\n' + math->Unit(k) + '\n';
    }
    // Called at every idle moment, so it must usually end here. Going on would rebuild the
    // settings each time and destroy a field while the user types in it.
    if (shown == mathShown && labels == mathLabels)
        return;
    mathShown = shown;
    mathLabels = labels;
    for (int k = 0; math && k < kMathThresholdRows; ++k) {
        const int signal = kDecodeInputs + k;
        const bool on = shown & (1u << k);
        mathNames[k]->SetLabel(wxString::FromUTF8(math->Label(k)));
        mathUnits[k]->SetLabel(wxString::FromUTF8(math->Unit(k)));
        for (wxWindow* w : std::initializer_list<wxWindow*>{mathNames[k], presetChoice[signal],
                                                            lowText[signal], highText[signal], mathUnits[k]})
            w->Show(on);
    }
    // The channel choices list the math traces by label, so they are rebuilt with the rows.
    ShowSettings();
    wxWindow* panel = presetChoice[0]->GetParent();
    panel->Layout();
    // Grown, never shrunk: the user may have sized the window.
    const wxSize best = ClientToWindowSize(panel->GetBestSize());
    const wxSize now = GetSize();
    if (best.y > now.y || best.x > now.x)
        SetSize(std::max(best.x, now.x), std::max(best.y, now.y));
}

// Returns false with no list changed when the decoder cannot be added. Other than for an unknown
// id, the reason is put in the message line.
bool DecodersWindow::AddDecoder(const std::string& id, int stackedOn) {
    const DecoderInfo* info = FindDecoder(id);
    if (!info)
        return false;
    if (configurations.size() >= kMostDecoders) {
        message->SetLabel(
            wxString::Format("The window holds at most %zu decoders: remove one first.", kMostDecoders));
        return false;
    }
    // A decoder that reads logic goes on the inputs when no base is given; only the others have a
    // base sought for them.
    const bool readsLogic =
        std::find(info->inputs.begin(), info->inputs.end(), "logic") != info->inputs.end();
    if (!readsLogic && stackedOn < 0) {
        // Stacks on the selected decoder, or else on the last one whose output it reads.
        std::vector<int> candidates;
        // The selected decoder may come up again in the loop below, which does no harm as the
        // first fit ends the search.
        if (Selected() >= 0)
            candidates.push_back(Selected());
        for (int i = static_cast<int>(configurations.size()) - 1; i >= 0; --i)
            candidates.push_back(i);
        for (int i : candidates) {
            const DecoderInfo* base = FindDecoder(configurations[i].id);
            const auto can = DecodersStackableOn(*base);
            if (std::find(can.begin(), can.end(), info) != can.end()) {
                stackedOn = i;
                break;
            }
        }
        if (stackedOn < 0) {
            std::string wanted;
            for (const std::string& in : info->inputs)
                wanted += (wanted.empty() ? "" : ", ") + in;
            message->SetLabel(wxString::FromUTF8(info->name + " decodes the output of another decoder (" +
                                                 wanted + "): add that one first."));
            return false;
        }
    }
    // The height counts the stack without the new decoder, so a stack one below the limit still
    // takes it.
    if (stackedOn >= 0 && StackHeight(configurations, stackedOn) >= kDeepestDecoderStack) {
        message->SetLabel(wxString::Format("A stack holds at most %d decoders: %s cannot go on it.",
                                           kDeepestDecoderStack, wxString::FromUTF8(info->name)));
        return false;
    }
    DecoderConfiguration setup;
    setup.id = id;
    setup.stackedOn = stackedOn;
    if (stackedOn < 0) {
        // Required channels on the inputs in order; with none required, the
        // first optional one on input 1.
        int next = 0;
        for (const DecoderChannelInfo& ch : info->channels) {
            // With A required, B optional and C required, A gets input 0, C input 1 and B none. A
            // fifth required channel stays unconnected, as the inputs have run out.
            if (!ch.optional && next < 4)
                setup.channels[ch.id] = next++;
        }
        if (next == 0 && !info->channels.empty())
            setup.channels[info->channels[0].id] = 0;
    }
    // The five lists share one index, so each must grow here and be thinned alike in
    // RemoveSelected.
    configurations.push_back(setup);
    rowsShown.emplace_back(info->rows.size(), true);
    decoderMessages.emplace_back();
    decoderDetails.emplace_back();
    halted.push_back(false);
    ShowDecoders();
    // The new item can be selected only once the list holds it. The second ShowDecoders then
    // brings the buttons and the On box in line with the selection.
    decoderList->SetSelection(static_cast<int>(configurations.size()) - 1);
    ShowDecoders();
    ShowSettings();
    Redecode();
    return true;
}

void DecodersWindow::RemoveSelected() {
    const int index = Selected();
    if (index < 0)
        return;
    // One pass upward finds the whole stack because a base comes first. With 1 on 0 and 3 on 1,
    // removing 0 takes 1 and 3 too, and decoder 2 becomes 0.
    std::set<int> removed{index};
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        if (configurations[i].stackedOn >= 0 && removed.count(configurations[i].stackedOn))
            removed.insert(static_cast<int>(i));
    }
    std::vector<int> newIndex(configurations.size(), -1);
    std::vector<DecoderConfiguration> keptSetups;
    std::vector<std::vector<bool>> keptRows;
    std::vector<std::string> keptMessages;
    std::vector<std::string> keptDetails;
    std::vector<bool> keptHalted;
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        if (removed.count(static_cast<int>(i)))
            continue;
        newIndex[i] = static_cast<int>(keptSetups.size());
        keptSetups.push_back(configurations[i]);
        // The base was kept, or this decoder would have been removed with it, and as it comes
        // earlier its new index is already set.
        if (keptSetups.back().stackedOn >= 0)
            keptSetups.back().stackedOn = newIndex[keptSetups.back().stackedOn];
        keptRows.push_back(rowsShown[i]);
        keptMessages.push_back(decoderMessages[i]);
        keptDetails.push_back(decoderDetails[i]);
        keptHalted.push_back(halted[i]);
    }
    configurations = std::move(keptSetups);
    rowsShown = std::move(keptRows);
    decoderMessages = std::move(keptMessages);
    decoderDetails = std::move(keptDetails);
    halted = std::move(keptHalted);
    // Its annotations carry the old indexes and would be shown under the wrong decoders.
    last = DecodeResult{};
    decoderList->SetSelection(wxNOT_FOUND);
    ShowDecoders();
    if (!configurations.empty())
        decoderList->SetSelection(std::min(index, static_cast<int>(configurations.size()) - 1));
    ShowDecoders();
    ShowSettings();
    ShowTable();
    ShowMessage();
    Redecode();
}

void DecodersWindow::SetDecoderOn(int decoder, bool on) {
    configurations[decoder].on = on;
    // Switching on also clears an earlier error, so that off and on again retries a halted
    // decoder.
    if (on)
        Resume(decoder);
    ShowMessage();
    Redecode();
}

// For callers outside the settings area, whose fields must then be rebuilt. The fields themselves
// call ChangeChannel, since a rebuild would destroy the control whose event is being handled;
// options and rows are split the same way.
void DecodersWindow::MapChannel(int decoder, const std::string& channel, int input) {
    ChangeChannel(decoder, channel, input);
    ShowSettings();
}

void DecodersWindow::SetOption(int decoder, const std::string& option, const std::string& value) {
    ChangeOption(decoder, option, value);
    ShowSettings();
}

void DecodersWindow::SetRowShown(int decoder, int row, bool shown) {
    ChangeRowShown(decoder, row, shown);
    ShowSettings();
}

void DecodersWindow::ChangeChannel(int decoder, const std::string& channel, int input) {
    // Not connected means that the channel has no entry, as in a setup, so none is kept with a
    // negative input.
    if (input < 0)
        configurations[decoder].channels.erase(channel);
    else
        configurations[decoder].channels[channel] = input;
    Resume(decoder);
    Redecode();
}

void DecodersWindow::ChangeOption(int decoder, const std::string& option, const std::string& value) {
    configurations[decoder].options[option] = value;
    Resume(decoder);
    Redecode();
}

void DecodersWindow::Resume(int decoder) {
    // Stacked decoders come after their base: one pass finds them all.
    std::vector<bool> changed(configurations.size(), false);
    // Decoders stacked on this one are cleared too, since what they read may change with it. With
    // 1 on 0, 2 on the inputs and 3 on 1, resuming 0 clears 0, 1 and 3.
    changed[decoder] = true;
    for (std::size_t i = decoder; i < configurations.size(); ++i) {
        const int base = configurations[i].stackedOn;
        if (!changed[i] && !(base >= 0 && changed[base]))
            continue;
        changed[i] = true;
        halted[i] = false;
        decoderMessages[i].clear();
        decoderDetails[i].clear();
    }
    ShowMessage();
}

void DecodersWindow::ChangeRowShown(int decoder, int row, bool shown) {
    // Only the display changes, so the annotations at hand are shown anew without decoding.
    rowsShown[decoder][row] = shown;
    ShowTable();
    if (owner)
        ++canvasRevision;
}

void DecodersWindow::SetThresholds(int input, ThresholdPreset preset, Thresholds custom) {
    presets[input] = preset;
    switch (preset) {
        case ThresholdPreset::Family18:
            thresholds[input] = LogicFamilyPreset(1.8);
            break;
        case ThresholdPreset::Family33:
            thresholds[input] = LogicFamilyPreset(3.3);
            break;
        case ThresholdPreset::Family50:
            thresholds[input] = LogicFamilyPreset(5.0);
            break;
        case ThresholdPreset::Custom:
            // Sorted, so that low is never above high: 2 and 0.8 are stored as 0.8 and 2. `custom`
            // is read for this preset only.
            thresholds[input] = {std::min(custom.lowV, custom.highV), std::max(custom.lowV, custom.highV)};
            break;
        // The old values stay until Decode measures the next samples.
        case ThresholdPreset::Middle:
            break;
    }
    ShowThresholds();
    if (owner)
        ++canvasRevision;
    Redecode();
}

void DecodersWindow::OnAdd(wxCommandEvent&) {
    AddDecoderDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK || dialog.Chosen().empty())
        return;
    AddDecoder(dialog.Chosen());
}

void DecodersWindow::OnRemove(wxCommandEvent&) {
    RemoveSelected();
}

void DecodersWindow::OnSelect(wxCommandEvent&) {
    ShowDecoders();
    ShowSettings();
}

void DecodersWindow::OnOnBox(wxCommandEvent& event) {
    if (Selected() >= 0)
        SetDecoderOn(Selected(), event.IsChecked());
}

void DecodersWindow::OnPreset(int input) {
    // The values in use are passed on, so custom starts from them: coming from 3.3 V, the fields
    // first hold that preset's levels.
    SetThresholds(input, static_cast<ThresholdPreset>(presetChoice[input]->GetSelection()),
                  thresholds[input]);
}

void DecodersWindow::OnThresholdText(int input) {
    if (presets[input] != ThresholdPreset::Custom)
        return;
    double low = 0, high = 0;
    // ToCDouble takes a point as the decimal mark whatever the locale, and fails on text that is
    // not wholly a number.
    if (!lowText[input]->GetValue().ToCDouble(&low) || !highText[input]->GetValue().ToCDouble(&high)) {
        ShowThresholds();  // back to the values in use
        return;
    }
    // A setup file holds the thresholds to the same rule; a math trace's are
    // in its own unit, of any size.
    for (const wxTextCtrl* text : {lowText[input], highText[input]}) {
        double volts = 0;
        text->GetValue().ToCDouble(&volts);
        const std::string fault =
            input < kDecodeInputs ? ThresholdVoltsFault(volts) : MathThresholdFault(volts);
        if (!fault.empty()) {
            message->SetLabel(text->GetName() + ": " + text->GetValue().Strip(wxString::both) + " " +
                              wxString::FromUTF8(fault + "."));
            ShowThresholds();  // back to the values in use
            return;
        }
    }
    // Leaving a field without a change ends here. Otherwise each loss of focus would decode again.
    if (Thresholds{low, high} == thresholds[input])
        return;
    SetThresholds(input, ThresholdPreset::Custom, {low, high});
}

void DecodersWindow::OnCopy(wxCommandEvent&) {
    CopyText(TableText());
}

void DecodersWindow::OnSave(wxCommandEvent&) {
    SaveCsvAs("Save annotations as CSV", "annotations.csv", [this] { return TableCsv(); });
}

unsigned long DecodersLayerRevision::Follow(const DecodersWindow* drawnFrom) {
    const bool open = drawnFrom != nullptr;
    const unsigned long now = drawnFrom ? drawnFrom->CanvasRevision() : 0;
    // Whether the window is open is compared as well as the number. A closed window counts as 0,
    // and one open at revision 0 would otherwise look the same.
    if (open != seenOpen || now != seen) {
        seenOpen = open;
        seen = now;
        // A count of the layer's own, which only rises, even when the window's number falls back
        // to 0 on closing.
        ++revision;
    }
    return revision;
}
