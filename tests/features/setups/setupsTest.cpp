// "Save Setup..." and "Load Setup...": every setting changed as a user would,
// saved, and put back in a new window through the controls, so that the
// window and the instrument agree again; a bad file changes nothing.
#include <sys/stat.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textdlg.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "aoControl.h"
#include "appHarness.h"
#include "decoders/decodersWindow.h"
#include "dialogs.h"
#include "displayModes/displayModes.h"
#include "featureAccess.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "measurements/measurementsWindow.h"
#include "onOffButton.h"
#include "poControl.h"
#include "runControl.h"
#include "setups/setups.h"
#include "sliderEvents.h"
#include "spectrum/spectrumWindow.h"
#include "triggerControl.h"

namespace fs = std::filesystem;

namespace {

/// One setting: how a user changes it from its default, and what the window
/// and the instrument then hold (as text, to compare and to print).
struct SettingRow {
    // Printed in failure messages, so a failed comparison names the setting and not just an index.
    std::string name;
    // Runs once per row, in table order. A later row may lean on an earlier one, as the cursor
    // rows lean on the row that opens the measurements window.
    std::function<void(MainFrame*)> change;
    // Also called before any row has been changed, to read the defaults, so it must cope with a
    // window that is not open yet.
    std::function<std::string(MainFrame*)> window;
    // Reads one snapshot of the simulator's state, shared by all rows of a pass. Rows whose
    // setting is compared in the window alone return an empty string here.
    std::function<std::string(const nlohmann::json&)> instrument;
};

// Twelve significant digits, against a stream's default of six, keep close settings apart while
// hiding rounding noise in the last bits: 0.1 + 0.2 reads "0.3". A bool or an int converts to
// double on the way in, so true reads "1".
std::string Text(double value) {
    std::ostringstream text;
    text.precision(12);
    text << value;
    return text.str();
}

// The right click opens a modal text dialog, which would hold the test until someone answered it.
// wxTEST_DIALOG answers it with the text, and reports a failure if the expected dialog does not
// appear.
void Type(wxWindow* target, const char* typed) {
    wxTEST_DIALOG(RightClick(target), wxExpectModal<wxTextEntryDialog>(typed));
}

// SetValue changes the box without sending an event, so the handlers would not hear of it. The
// event is therefore built by hand, and ProcessEvent has run the handlers by the time it returns.
void CheckBox(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on);
    box->GetEventHandler()->ProcessEvent(event);
}

// The dump keeps the JSON type, so true and 1 stay different texts, and numbers are written in
// full, not cut to 12 digits as in Text. The keys a row names must exist in the state, because
// operator[] on a const object does not add them.
std::string Json(const nlohmann::json& value) {
    return value.dump();
}

/// Rows in the order a user would go: inputs, display, trigger, outputs, modes.
std::vector<SettingRow> YtBench() {
    // The rows are changed one after another but read together, after the last change. What a row
    // reads is therefore the end state, including what later rows did to it.
    std::vector<SettingRow> rows;
    for (int c = 0; c < 4; ++c) {
        const std::string ch = "Ch" + std::to_string(c + 1);
        // Ch2 to Ch4 come on first, so that their sliders take changes; Ch1
        // goes off last.
        rows.push_back({ch + " on",
                        [c](MainFrame* f) {
                            // Ch1 is left alone here, yet its row still has to differ from its
                            // default. It does because the "Ch1 off" row further down clicks the
                            // same button before anything is read.
                            if (c != 0)
                                Click(f->icPanels[c]->ooButton);
                        },
                        [c](MainFrame* f) { return Text(f->icPanels[c]->ooButton->GetValue()); },
                        [c](const nlohmann::json& s) { return Json(s["channels"][c]["on"]); }});
    }
    for (int c = 0; c < 4; ++c) {
        const std::string ch = "Ch" + std::to_string(c + 1);
        // Each input gets its own position (0, 10, 20, 30), so a setup that mixed up two inputs
        // would not compare equal.
        const int position = 10 * c;  // 50, 100, 200, 500 mV/div
        rows.push_back(
            {ch + " sensitivity",
             [c, position](MainFrame* f) { ClickTrack(f->icPanels[c]->zSlider->slider, position); },
             [c](MainFrame* f) {
                 // The number the panel holds and the text its label shows are compared together,
                 // so restoring the one without the other fails.
                 return Text(f->icPanels[c]->mVdiv) + " " +
                        f->icPanels[c]->zSlider->valueLabel->label.ToStdString();
             },
             [c](const nlohmann::json& s) { return Json(s["channels"][c]["gain"]); }});
        // Gives 0.025, 0.05, 0.075 and 0.1 for Ch1 to Ch4, again different for each input.
        const double level = 0.025 * (c + 1);
        rows.push_back(
            {ch + " level",
             [c, level](MainFrame* f) {
                 // The level is set by a call on the tab, not by a simulated drag. It is read back
                 // from two places, the tab's level and the panel's mVmid, which must both return
                 // after a load.
                 f->channelTabs[c]->SetLevel(level);
                 f->dManager->Interrupt();
             },
             [c](MainFrame* f) { return Text(f->channelTabs[c]->level) + " " + Text(f->icPanels[c]->mVmid); },
             [c](const nlohmann::json& s) { return Json(s["channels"][c]["level"]); }});
    }
    // The click toggles, so it relies on Ch1 being on when a window opens. It must stay below the
    // Ch1 sensitivity and level rows, which need the input on.
    rows.push_back({"Ch1 off", [](MainFrame* f) { Click(f->icPanels[0]->ooButton); },
                    [](MainFrame* f) { return Text(f->icPanels[0]->ooButton->GetValue()); },
                    [](const nlohmann::json& s) { return Json(s["channels"][0]["on"]); }});
    // The helper takes no frame, hence the unnamed argument.
    rows.push_back({"time base", [](MainFrame*) { SetTimeBase(12); },
                    [](MainFrame* f) {
                        // Slider position and samples per division are joined, so a load that
                        // moved the slider without working out the sampling again would be
                        // noticed.
                        return Text(f->hcPanel->tSlider->GetValue()) + " " + Text(f->hcPanel->sampsPerDiv);
                    },
                    [](const nlohmann::json& s) {
                        // The trigger delay is compared along with the interval, so a time base
                        // put back with another delay fails this row.
                        return Json(s["interval_us"]) + " " + Json(s["trigger"]["delay_us"]);
                    }});
    // A toggle again: the row counts as changed only if the trigger starts off.
    rows.push_back({"trigger on", [](MainFrame* f) { Click(f->tcPanel->ooButton); },
                    [](MainFrame* f) { return Text(f->tcPanel->IsOn()); },
                    [](const nlohmann::json& s) { return Json(s["trigger"]["on"]); }});
    // Ch3 has been switched on by the first rows, so the source picked is an input that is on.
    rows.push_back({"trigger source", [](MainFrame* f) { Click(f->tcPanel->ch3button); },
                    [](MainFrame* f) { return Text(f->tcPanel->GetSelectedSource()); },
                    [](const nlohmann::json& s) { return Json(s["trigger"]["source"]); }});
    rows.push_back({"trigger edge", [](MainFrame* f) { Click(f->tcPanel->fallingEdgeButton); },
                    [](MainFrame* f) { return Text(f->tcPanel->GetSelectedEdge()); },
                    [](const nlohmann::json& s) { return Json(s["trigger"]["edge"]); }});
    // Comes after the source row, so the level is set with Ch3 already chosen as the source.
    rows.push_back({"trigger level", [](MainFrame* f) { f->triggerTab->SetLevel(0.1); },
                    [](MainFrame* f) { return Text(f->triggerTab->level); },
                    [](const nlohmann::json& s) { return Json(s["trigger"]["level"]); }});
    for (int o = 0; o < 2; ++o) {
        const std::string name = "A" + std::to_string(o + 1);
        rows.push_back({name + " wave",
                        [o](MainFrame* f) {
                            // The output has to be on for the changes in this loop. Its button is
                            // tested first because a click toggles: clicking an output that is
                            // already on would switch it off.
                            AoControl* a = f->aoPanel->aoControls[o];
                            if (!a->ooButton->GetValue())
                                Click(a->ooButton);
                            Click(a->triButton);
                        },
                        [o](MainFrame* f) { return Text(f->aoPanel->aoControls[o]->triButton->GetValue()); },
                        [o](const nlohmann::json& s) { return Json(s["analog"][o]["wave"]); }});
        // The click goes to biButton, but the reading is taken from uniButton, so the row also
        // shows that choosing one button releases the other.
        rows.push_back({name + " polarity", [o](MainFrame* f) { Click(f->aoPanel->aoControls[o]->biButton); },
                        [o](MainFrame* f) { return Text(f->aoPanel->aoControls[o]->uniButton->GetValue()); },
                        [o](const nlohmann::json& s) { return Json(s["analog"][o]["unipolar"]); }});
        // A1 is given 1234.5 and A2 0.37, one well above 1 Hz and one below it, both with a
        // fraction that a setup rounding to whole numbers would lose. The instrument's frequency
        // goes through Text, so it is compared to 12 digits, while the amplitude below is dumped
        // in full.
        rows.push_back(
            {name + " frequency",
             [o](MainFrame* f) { Type(f->aoPanel->aoControls[o]->fSlider->slider, o ? "0.37" : "1234.5"); },
             [o](MainFrame* f) {
                 FreqSlider* s = f->aoPanel->aoControls[o]->fSlider;
                 // Three views of one frequency: the value, its label and the position of the
                 // slider underneath. A load has to bring all three back.
                 return Text(s->GetValue()) + " " + s->valueLabel->label.ToStdString() + " " +
                        Text(s->slider->GetValue());
             },
             [o](const nlohmann::json& s) { return Text(s["analog"][o]["freq"].get<double>()); }});
        // A1 gets 2.5 and A2 4.75, so exchanged outputs would be told apart.
        rows.push_back(
            {name + " amplitude",
             [o](MainFrame* f) { Type(f->aoPanel->aoControls[o]->aSlider->slider, o ? "4.75" : "2.5"); },
             [o](MainFrame* f) {
                 AmpSlider* s = f->aoPanel->aoControls[o]->aSlider;
                 return Text(s->GetValue()) + " " + s->valueLabel->label.ToStdString();
             },
             [o](const nlohmann::json& s) { return Json(s["analog"][o]["amp"]); }});
    }
    // Each output's settings were changed while it was on; A1 then goes off.
    rows.push_back(
        {"A1 off, A2 on", [](MainFrame* f) { Click(f->aoPanel->aoControls[0]->ooButton); },
         [](MainFrame* f) {
             // Both outputs are read in one row. The wave rows left both on, so the click takes A1
             // to 0 while A2 stays at 1, and the window reads "0 1".
             return Text(f->aoPanel->aoControls[0]->ooButton->GetValue()) + " " +
                    Text(f->aoPanel->aoControls[1]->ooButton->GetValue());
         },
         [](const nlohmann::json& s) { return Json(s["analog"][0]["on"]) + Json(s["analog"][1]["on"]); }});
    for (int o = 0; o < 2; ++o) {
        const std::string name = "P" + std::to_string(o + 1);
        // Switched on before its frequency and duty are typed, in the same order as for the analog
        // outputs.
        rows.push_back({name + " on", [o](MainFrame* f) { Click(f->poPanel->poControls[o]->ooButton); },
                        [o](MainFrame* f) { return Text(f->poPanel->poControls[o]->ooButton->GetValue()); },
                        [o](const nlohmann::json& s) { return Json(s["pulse"][o]["on"]); }});
        // P1 is given 77.7 and P2 25000, so that a fraction and a large value both make the round
        // trip.
        rows.push_back(
            {name + " frequency",
             [o](MainFrame* f) { Type(f->poPanel->poControls[o]->pfSlider->slider, o ? "25000" : "77.7"); },
             [o](MainFrame* f) {
                 PulseFreqSlider* s = f->poPanel->poControls[o]->pfSlider;
                 return Text(s->GetValue()) + " " + s->valueLabel->label.ToStdString();
             },
             [o](const nlohmann::json& s) { return Text(s["pulse"][o]["freq"].get<double>()); }});
        // P1 gets 13 and P2 99. The accepted range is 1 to 99, as the message expected in the bad
        // file test says, so P2 also checks that the upper limit itself can be saved and loaded.
        rows.push_back(
            {name + " duty",
             [o](MainFrame* f) { Type(f->poPanel->poControls[o]->dSlider->slider, o ? "99" : "13"); },
             [o](MainFrame* f) {
                 DutySlider* s = f->poPanel->poControls[o]->dSlider;
                 return Text(s->slider->GetValue()) + " " + s->valueLabel->label.ToStdString();
             },
             [o](const nlohmann::json& s) { return Json(s["pulse"][o]["duty"]); }});
    }
    // Stands in for the instrument reading of the rows below. Being empty before and after, it
    // leaves the check for a change from the default to the window's text alone.
    const auto none = [](const nlohmann::json&) { return std::string(); };
    rows.push_back({"trigger mode", [](MainFrame* f) { ChooseMenuItem(f, Vantor_Trigger_Normal); },
                    [](MainFrame* f) { return Text(DisplayModesOf(f)->NormalTrigger()); }, none});
    rows.push_back({"persistence", [](MainFrame* f) { ChooseMenuItem(f, Vantor_Persistence_Two_Seconds); },
                    [](MainFrame* f) {
                        // The mode in force and the tick in the menu are read together. A load
                        // that set the mode but left the menu behind would fail here, and the
                        // average and roll rows work the same way.
                        return Text(DisplayModesOf(f)->Persistence()) + " " +
                               Text(f->GetMenuBar()->FindItem(Vantor_Persistence_Two_Seconds)->IsChecked());
                    },
                    none});
    rows.push_back({"average", [](MainFrame* f) { ChooseMenuItem(f, Vantor_Average_16); },
                    [](MainFrame* f) {
                        return Text(DisplayModesOf(f)->AverageDepth()) + " " +
                               Text(f->GetMenuBar()->FindItem(Vantor_Average_16)->IsChecked());
                    },
                    none});
    rows.push_back({"roll", [](MainFrame* f) { ChooseMenuItem(f, Vantor_Roll); },
                    [](MainFrame* f) {
                        return Text(DisplayModesOf(f)->Roll()) + " " +
                               Text(f->GetMenuBar()->FindItem(Vantor_Roll)->IsChecked());
                    },
                    none});
    // Must come before the cursor rows, whose changes use this window without testing that it
    // exists.
    rows.push_back({"measurements window", [](MainFrame* f) { RunMenu(f, Vantor_Measurements); },
                    [](MainFrame* f) { return Text(MeasurementsOf(f) != nullptr); }, none});
    rows.push_back({"cursor input",
                    [](MainFrame* f) {
                        wxChoice* choice = MeasurementsOf(f)->cursorInput;
                        // SetSelection sends no event, so the choice event below is made by hand
                        // and carries the same index, 2, for the handler.
                        choice->SetSelection(2);
                        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
                        event.SetEventObject(choice);
                        event.SetInt(2);
                        choice->GetEventHandler()->ProcessEvent(event);
                    },
                    [](MainFrame* f) {
                        // The defaults are read while the measurements window is still closed. The
                        // test for null makes that reading end in an empty string where it would
                        // otherwise follow a null pointer.
                        return Text(f->graphPanel->cursors.channel) + " " +
                               (MeasurementsOf(f)
                                    ? MeasurementsOf(f)->cursorInput->GetStringSelection().ToStdString()
                                    : std::string());
                    },
                    none});
    rows.push_back({"cursors",
                    [](MainFrame* f) {
                        // Switched on through the box first, then two of the four positions are
                        // written straight into the graph's cursors. The other two keep what they
                        // held, and the reading covers all four and the on state.
                        CheckBox(MeasurementsOf(f)->cursorsBox, true);
                        f->graphPanel->cursors.seconds[1] = 0.0031;
                        f->graphPanel->cursors.volts[0] = -0.4;
                    },
                    [](MainFrame* f) {
                        const TraceCursors& c = f->graphPanel->cursors;
                        return Text(c.on) + " " + Text(c.seconds[0]) + " " + Text(c.seconds[1]) + " " +
                               Text(c.volts[0]) + " " + Text(c.volts[1]);
                    },
                    none});
    // Stop comes last, so the rows above are changed while the window is still in the run mode it
    // opened with.
    rows.push_back({"run mode", [](MainFrame* f) { Click(f->rcPanel->stopButton); },
                    [](MainFrame* f) { return Text(f->rcPanel->GetSelection()); }, none});
    return rows;
}

/// One setting of an analysis window: how a user changes it, and what the
/// window then holds, as text.
struct WindowRow {
    // Also used by the analysis test to pick out the two rows that merely open a window, so
    // renaming those rows means changing the names compared there.
    std::string name;
    std::function<void(MainFrame*)> change;
    // The wrapped readers return "closed" when the window is missing, so a load that fails to open
    // it shows up as a wrong text and not as a crash.
    std::function<std::string(MainFrame*)> read;
};

// Compares the entry as the user sees it, not its index.
std::string Selected(wxChoice* choice) {
    return choice->GetStringSelection().ToStdString();
}

/// The spectrum's controls and what its handlers made of them.
std::vector<WindowRow> SpectrumBench() {
    // Wraps a reader of the window into a reader of the main frame. The window is looked up on
    // each call and not stored, because the same row later reads another window in another frame.
    // The reader is captured by value since the returned function outlives this call.
    auto spectrum = [](std::function<std::string(SpectrumWindow*)> read) {
        return [read](MainFrame* f) { return SpectrumOf(f) ? read(SpectrumOf(f)) : std::string("closed"); };
    };
    // The first row opens the window and has to stay first, as the changes after it use the window
    // without a test for null.
    return {
        {"spectrum window", [](MainFrame* f) { RunMenu(f, Vantor_Spectrum); },
         [](MainFrame* f) { return Text(SpectrumOf(f) != nullptr); }},
        {"window function",
         [](MainFrame* f) {
             // The enum's value serves as the index of the entry, so the list in the control must
             // keep the order of the enum.
             Choose(SpectrumOf(f)->windowChoice, static_cast<int>(WindowFunction::BlackmanHarris));
         },
         spectrum([](SpectrumWindow* w) { return Selected(w->windowChoice); })},
        {"unit", [](MainFrame* f) { Choose(SpectrumOf(f)->unitChoice, static_cast<int>(LevelUnit::Vrms)); },
         spectrum([](SpectrumWindow* w) { return Selected(w->unitChoice); })},
        {"frequency axis", [](MainFrame* f) { Choose(SpectrumOf(f)->axisChoice, 1); },
         spectrum([](SpectrumWindow* w) { return Selected(w->axisChoice); })},
        {"remove DC", [](MainFrame* f) { Click(SpectrumOf(f)->dcBox); },
         spectrum([](SpectrumWindow* w) { return Text(w->dcBox->GetValue()); })},
        {"averaging", [](MainFrame* f) { Choose(SpectrumOf(f)->averagingChoice, 2); },
         spectrum([](SpectrumWindow* w) {
             // Besides the entry shown, the averaging mode of the first input is read, which shows
             // that the handler passed the choice on.
             return Selected(w->averagingChoice) + " " + Text(static_cast<int>(w->inputs[0].average.Mode()));
         })},
        {"averaged sweeps", [](MainFrame* f) { Type(SpectrumOf(f)->averagingSweeps, 37); },
         spectrum([](SpectrumWindow* w) { return Text(w->averagingSweeps->GetValue()); })},
        {"top and range",
         [](MainFrame* f) {
             // Both fields are filled before one event is sent, in the name of the top field.
             // SetValue sends none itself, so without that event the handler would not run.
             wxSpinCtrlDouble* top = SpectrumOf(f)->topField;
             top->SetValue(1.5);
             SpectrumOf(f)->rangeField->SetValue(1.25);
             wxSpinDoubleEvent typed(wxEVT_SPINCTRLDOUBLE, top->GetId(), 1.5);
             typed.SetEventObject(top);
             top->GetEventHandler()->ProcessEvent(typed);
         },
         spectrum([](SpectrumWindow* w) {
             // The canvas's scale is read next to the fields, so numbers put back in the fields
             // but not applied to the drawing would differ.
             return Text(w->topField->GetValue()) + " " + Text(w->rangeField->GetValue()) +
                    " on the canvas " + Text(w->canvas->Scale().top) + " " + Text(w->canvas->Scale().range);
         })},
    };
}

/// A stack of decoders and a decoder on its own, set up as a user would.
std::vector<WindowRow> DecodersBench() {
    // Does for the decoders window what the wrapper in SpectrumBench does for the spectrum: looks
    // the window up anew and reads "closed" if there is none.
    auto decoders = [](std::function<std::string(DecodersWindow*)> read) {
        return [read](MainFrame* f) { return DecodersOf(f) ? read(DecodersOf(f)) : std::string("closed"); };
    };
    // Joins one text per decoder in the window's order, separated by "; ". Two decoders that
    // changed places, or one that went missing, therefore change the result.
    auto eachDecoder = [decoders](std::function<std::string(const DecoderConfiguration&)> read) {
        return decoders([read](DecodersWindow* w) {
            std::string text;
            for (const DecoderConfiguration& d : w->Configurations())
                text += read(d) + "; ";
            return text;
        });
    };
    return {
        {"decoders window", [](MainFrame* f) { RunMenu(f, Vantor_Decoders); },
         [](MainFrame* f) { return Text(DecodersOf(f) != nullptr); }},
        {"decoders and stacking",
         [](MainFrame* f) {
             // The order sets the indices the later rows use: i2c is 0, eeprom24xx is 1 and uart
             // is 2. A failed ASSERT_TRUE leaves this lambda only, not the test, so the rows after
             // it would still run.
             ASSERT_TRUE(DecodersOf(f)->AddDecoder("i2c"));
             ASSERT_TRUE(DecodersOf(f)->AddDecoder("eeprom24xx"));
             ASSERT_TRUE(DecodersOf(f)->AddDecoder("uart"));
         },
         decoders([](DecodersWindow* w) {
             std::string text;
             for (unsigned i = 0; i < w->decoderList->GetCount(); ++i)
                 text += w->decoderList->GetString(i).ToStdString() + "; ";
             return text;
         })},
        {"channels",
         [](MainFrame* f) {
             // Two decoders are mapped, to different inputs, so a mapping that lands on the wrong
             // decoder or channel is noticed.
             DecodersOf(f)->MapChannel(0, "sda", 2);
             DecodersOf(f)->MapChannel(2, "rx", 3);
             DecodersOf(f)->MapChannel(2, "tx", 1);
         },
         eachDecoder([](const DecoderConfiguration& d) {
             std::string text;
             for (const auto& [channel, input] : d.channels)
                 text += channel + "=" + Text(input) + " ";
             return text;
         })},
        {"options",
         [](MainFrame* f) {
             // Options are set on decoders 0 and 2. The middle one is left as it was added, and
             // its text must come back the same as well.
             DecodersOf(f)->SetOption(0, "address_format", "unshifted");
             DecodersOf(f)->SetOption(2, "baudrate", "9600");
             DecodersOf(f)->SetOption(2, "parity", "even");
         },
         eachDecoder([](const DecoderConfiguration& d) {
             std::string text;
             for (const auto& [option, value] : d.options)
                 text += option + "=" + value + " ";
             return text;
         })},
        {"rows shown", [](MainFrame* f) { DecodersOf(f)->SetRowShown(1, 1, false); },
         decoders([](DecodersWindow* w) {
             // Builds one group of digits per entry of RowsShown: rows shown, hidden, shown read
             // "101 ". The space keeps the groups apart, so a row cannot slip unnoticed from one
             // to the next.
             std::string text;
             for (const std::vector<bool>& rows : w->RowsShown()) {
                 for (bool shown : rows)
                     text += shown ? "1" : "0";
                 text += " ";
             }
             return text;
         })},
        {"on and off", [](MainFrame* f) { DecodersOf(f)->SetDecoderOn(1, false); },
         eachDecoder([](const DecoderConfiguration& d) { return Text(d.on); })},
        {"thresholds",
         [](MainFrame* f) {
             // One input is set through its control with a ready-made preset, another by a call
             // with custom values, so both kinds of threshold are saved and loaded.
             Choose(DecodersOf(f)->presetChoice[1], static_cast<int>(ThresholdPreset::Family33));
             DecodersOf(f)->SetThresholds(3, ThresholdPreset::Custom, {-0.25, 1.75});
         },
         decoders([](DecodersWindow* w) {
             std::string text;
             // The middle preset's values follow each sweep.
             for (int i = 0; i < 4; ++i) {
                 // The preset's name is compared for all four inputs. The numbers are added for
                 // those not on the middle preset, both as the text fields show them and as the
                 // window holds them.
                 text += Selected(w->presetChoice[i]) + "; ";
                 if (w->presetChoice[i]->GetSelection() != static_cast<int>(ThresholdPreset::Middle))
                     text += w->lowText[i]->GetValue().ToStdString() + " " +
                             w->highText[i]->GetValue().ToStdString() + " " + Text(w->ThresholdsOf(i).lowV) +
                             " " + Text(w->ThresholdsOf(i).highV) + "; ";
             }
             return text;
         })},
    };
}

}  // namespace

// The fixture behind the setup tests. Run drives the two menu commands and hands back the dialogs
// that appeared, so the tests tell success from refusal by counting them: one is the file dialog
// alone, two means a message followed it. Read and LoadInNewWindow build the round trip on that:
// read everything, save, load in a new window, read again.
class SetupFiles : public AppTest {
protected:
    /// A menu command answered with `path`, then OK to any message box.
    std::vector<ShownDialog> Run(int menu, const fs::path& path) {
        // Answers are used up in order: the path goes to the file dialog, and OK to a message box
        // if one follows. On a quiet success the second answer is left over.
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(path.string()));
        dialogs.Answer(wxID_OK);
        RunMenu(frame, menu);
        return dialogs.shown;
    }
    /// What every row reads, window and instrument, once the pulses are sent.
    std::vector<std::pair<std::string, std::string>> Read(const std::vector<SettingRow>& rows) {
        // Settings changed in the window reach the instrument later, so reading the state before
        // they are sent could still give old values. EXPECT is used because ASSERT returns without
        // a value and would not compile in a function that returns one.
        EXPECT_TRUE(WaitPulsesSent());
        // Taken once for all rows, so their instrument readings belong to the same moment.
        const nlohmann::json state = SimState();
        std::vector<std::pair<std::string, std::string>> read;
        for (const SettingRow& row : rows)
            read.emplace_back(row.window(frame), row.instrument(state));
        return read;
    }

    /// Closes the window, opens a new one on the instrument and loads `file`
    /// into it, which must say nothing.
    void LoadInNewWindow(const fs::path& file) {
        // Closing replaces the frame, so pointers to its panels taken earlier must be fetched
        // again afterwards. The assertions here leave this method only, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(CloseWindow());
        ASSERT_NO_FATAL_FAILURE(Launch(""));
        ASSERT_TRUE(WaitConnected());
        const std::vector<ShownDialog> shown = Run(Vantor_Load_Setup, file);
        // One dialog means the file dialog and nothing after it. The message is looked up only if
        // there is a second entry, so the failure text does not read past the end.
        ASSERT_EQ(shown.size(), 1u) << (shown.size() > 1 ? shown[1].message : "");
    }

    // Belongs to the fixture, which GoogleTest makes anew for each test, so tests do not share
    // their setup files.
    TempFolder folder;
};

TEST_F(SetupFiles, EverySettingComesBackInANewWindowAndTheInstrumentHoldsIt) {
    // The rows hold no pointer to a window, since they get the frame as an argument. The same
    // table can thus read the first window and the one opened later.
    const std::vector<SettingRow> rows = YtBench();
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    const auto defaults = Read(rows);
    for (const SettingRow& row : rows)
        row.change(frame);
    // Read after all the changes, not after each one, so a row undone by a later row fails the
    // comparison with the defaults.
    const auto saved = Read(rows);
    // Guards the rest of the test: a setting still at its default would seem to come back even if
    // the setup never stored it.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_NE(saved[i], defaults[i]) << rows[i].name << " was not changed from its default";
    const fs::path file = folder.path / "bench.vantor";
    EXPECT_TRUE(Run(Vantor_Save_Setup, file).size() == 1);

    ASSERT_NO_FATAL_FAILURE(LoadInNewWindow(file));
    const auto loaded = Read(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Window and instrument are compared separately, so a failure tells which of the two did
        // not follow the load.
        EXPECT_EQ(loaded[i].first, saved[i].first) << rows[i].name << " in the window";
        EXPECT_EQ(loaded[i].second, saved[i].second) << rows[i].name << " in the instrument";
    }
}

TEST_F(SetupFiles, TheAnalysisWindowsComeBackWithTheirSettings) {
    std::vector<WindowRow> rows = SpectrumBench();
    for (WindowRow& row : DecodersBench())
        rows.push_back(std::move(row));
    // Captures by reference and uses the fixture's current frame, so the same lambda serves before
    // the save, after reopening and in the new window.
    auto read = [&] {
        std::vector<std::string> texts;
        for (const WindowRow& row : rows)
            texts.push_back(row.read(frame));
        return texts;
    };
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    for (const WindowRow& row : rows)
        row.change(frame);
    // Taken before the windows are closed below, as the texts could not be read from them
    // afterwards.
    const std::vector<std::string> saved = read();
    const fs::path file = folder.path / "analysis.vantor";
    EXPECT_TRUE(Run(Vantor_Save_Setup, file).size() == 1);
    // Each setting differs from what the windows opened afresh hold.
    SpectrumOf(frame)->Close(true);
    // Closing and reopening both windows yields their starting values, which the rows here cannot
    // read at the beginning because their windows are not open then.
    DecodersOf(frame)->Close(true);
    RunMenu(frame, Vantor_Spectrum);
    RunMenu(frame, Vantor_Decoders);
    const std::vector<std::string> fresh = read();
    for (size_t i = 0; i < rows.size(); ++i) {
        // These two rows read "1" whenever their window is open, before and after reopening, so
        // they cannot differ and are left out.
        if (rows[i].name != "spectrum window" && rows[i].name != "decoders window") {
            EXPECT_NE(fresh[i], saved[i]) << rows[i].name << " was not changed from its default";
        }
    }

    ASSERT_NO_FATAL_FAILURE(LoadInNewWindow(file));
    const std::vector<std::string> loaded = read();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(loaded[i], saved[i]) << rows[i].name;

    // A setup that holds them closed closes them.
    const fs::path closed = folder.path / "closed.vantor";
    // Names nothing but the two windows, so the load also shows that a setup may leave out the
    // other settings.
    WriteFile(closed, R"({"format": "Vantor setup", "version": 1,
        "windows": {"spectrum": {"open": false}, "decoders": {"open": false}}})");
    ASSERT_EQ(Run(Vantor_Load_Setup, closed).size(), 1u);
    EXPECT_EQ(SpectrumOf(frame), nullptr);
    EXPECT_EQ(DecodersOf(frame), nullptr);
}

TEST_F(SetupFiles, XYPicksComeBackOnInputsTheSetupSwitchesOn) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    HorizontalControl* horizontal = frame->hcPanel;
    // Index 1 is Ch2 and index 2 is Ch3. Both are switched on before being picked as X and Y.
    ASSERT_TRUE(Click(frame->icPanels[1]->ooButton));
    ASSERT_TRUE(Click(frame->icPanels[2]->ooButton));
    ASSERT_TRUE(Click(horizontal->xyButton));
    // X takes the higher input and Y the lower, so a setup that exchanged the axes would be
    // caught. Entries are found by their text, which keeps the test free of their positions in the
    // list.
    ASSERT_TRUE(Choose(horizontal->xDataChoice, horizontal->xDataChoice->FindString("Ch3")));
    ASSERT_TRUE(Choose(horizontal->yDataChoice, horizontal->yDataChoice->FindString("Ch2")));
    ASSERT_EQ(horizontal->GetXData(), 3);
    ASSERT_EQ(horizontal->GetYData(), 2);
    const fs::path file = folder.path / "xy.vantor";
    EXPECT_TRUE(Run(Vantor_Save_Setup, file).size() == 1);

    // A new window has only Ch1 on, in Y-T: the picks need the inputs the
    // setup switches on first.
    ASSERT_NO_FATAL_FAILURE(LoadInNewWindow(file));
    // The earlier pointer belonged to the closed window, so it is fetched again from the new
    // frame.
    horizontal = frame->hcPanel;
    EXPECT_TRUE(horizontal->xyButton->GetValue());
    EXPECT_EQ(horizontal->GetXData(), 3);
    EXPECT_EQ(horizontal->GetYData(), 2);
    EXPECT_EQ(horizontal->xDataChoice->GetStringSelection(), "Ch3");
    EXPECT_EQ(horizontal->yDataChoice->GetStringSelection(), "Ch2");
    // The inputs have to be sent before the state is read, or the simulator could still show them
    // off.
    ASSERT_TRUE(WaitPulsesSent());
    const nlohmann::json state = SimState();
    EXPECT_EQ(state["channels"][1]["on"], true);
    EXPECT_EQ(state["channels"][2]["on"], true);

    // Picks of a setup applied over other picks replace them.
    ASSERT_TRUE(Choose(horizontal->xDataChoice, horizontal->xDataChoice->FindString("Ch1")));
    // Both axes now stand on Ch1, which neither has in the file, so the values checked below can
    // only come from the second load.
    ASSERT_TRUE(Choose(horizontal->yDataChoice, horizontal->yDataChoice->FindString("Ch1")));
    ASSERT_EQ(Run(Vantor_Load_Setup, file).size(), 1u);
    EXPECT_EQ(horizontal->GetXData(), 3);
    EXPECT_EQ(horizontal->GetYData(), 2);
}

TEST_F(SetupFiles, SaveAndLoadSitAboveExitWhichStaysLast) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    wxMenu* file = frame->GetMenuBar()->GetMenu(0);
    std::vector<std::string> labels;
    // The label includes the mnemonic sign and, after a tab, the shortcut, which is why "&" and
    // "\t" appear in the expected list. The whole menu is compared, so a new entry has to be added
    // there too.
    for (const wxMenuItem* item : file->GetMenuItems())
        labels.push_back(item->GetItemLabel().ToStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"Check For &Updates...\tCtrl-U", "Update firmware...",
                                                "Save Setup...", "Load Setup...", "Remote Control...",
                                                "E&xit\tAlt-X"}));
}

TEST_F(SetupFiles, WithNoInstrumentLoadingIsRefusedAndNothingChanges) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    const fs::path file = folder.path / "any.vantor";
    // The file is valid and asks for Stop, so a load that went ahead by mistake would show in the
    // run control.
    WriteFile(file, R"({"format": "Vantor setup", "version": 1, "runMode": "Stop"})");
    const std::vector<ShownDialog> shown = Run(Vantor_Load_Setup, file);
    // A single dialog here is not the file dialog of a successful load but the refusal itself,
    // which the next check tells apart.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].isFileDialog) << "refused before a file is asked for";
    EXPECT_EQ(shown[0].message, "No instrument is connected: a setup can be loaded once one is.");
    EXPECT_EQ(frame->rcPanel->GetSelection(), 0);
    // Connecting afterwards starts as the program always does.
    vantor_sim::command("plug");
    // Once the instrument is there the run mode is still 0: the refused setup was not kept and
    // applied later.
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(frame->rcPanel->GetSelection(), 0);
}

TEST_F(SetupFiles, ABadFileIsNamedWithWhereAndWhyAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    // Waits until the settings sent at the start are out, so that they do not land in the call log
    // after it is cleared.
    ASSERT_TRUE(WaitPulsesSent());
    const fs::path file = folder.path / "bad.vantor";
    // Good settings first, a bad one later: none of them is applied.
    WriteFile(file, R"({"format": "Vantor setup", "version": 1, "runMode": "Stop",
        "inputs": [{"on": true}, {"on": true}, {}, {}],
        "pulseOutputs": [{"on": true, "dutyPercent": 120}, {}]})");
    // Cleared just before the load, so the check at the end sees the calls made from here on.
    vantor_sim::clearCallLog();
    const std::vector<ShownDialog> shown = Run(Vantor_Load_Setup, file);
    ASSERT_EQ(shown.size(), 2u);
    // The message names the key with its index, the value and the range: 120 is above 99. The run
    // mode and the second input come earlier in the file and are valid, which makes them the ones
    // to check for being left alone.
    EXPECT_EQ(shown[1].message, "Could not load \"" + file.string() +
                                    "\":\nkey \"pulseOutputs[0].dutyPercent\": 120 lies outside 1 to 99.");
    EXPECT_EQ(frame->rcPanel->GetSelection(), 0);
    EXPECT_FALSE(frame->icPanels[1]->ooButton->GetValue());
    // Only what every sweep request sends reached the instrument.
    for (const std::string& call : CallsStartingWith("Vantor_set"))
        EXPECT_EQ(call.rfind("Vantor_set_time_between_samples", 0), 0u) << call;
}

TEST_F(SetupFiles, HostileFilesAreRefusedAtOnceWithTheirReason) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    // A pipe held the window until something wrote to it, /dev/zero filled
    // the memory, a deeply nested file overflowed the stack; a Latin-1 file
    // was refused with no reason shown.
    const fs::path pipe = folder.path / "pipe.vantor";
    // Nothing writes to this pipe, so a plain open for reading would wait without end.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path latin1 = folder.path / "latin1.vantor";
    // The byte 0xE9 is "é" in Latin-1 but cannot stand before a quote in UTF-8. Counting from 1,
    // the 41 bytes up to the space, the quote and "caf" put it at byte 46, as the expected message
    // says.
    WriteFile(latin1, "{\"format\": \"Vantor setup\", \"version\": 1, \"caf\xe9\": 1}");
    const fs::path deep = folder.path / "deep.vantor";
    // The text before the brackets is 35 characters long and the outer object is level 1. The
    // brackets in columns 36 to 42 are levels 2 to 8, so the one in column 43 is the first too
    // deep.
    WriteFile(deep, R"({"format":"Vantor setup","version":)" + std::string(100000, '[') +
                        std::string(100000, ']') + "}");
    struct Bad {
        fs::path path;
        std::string why;
    };
    for (const Bad& bad : {Bad{pipe, "It is a named pipe, not a file: it is not read."},
                           Bad{deep, "line 1, column 43: nested more than 8 levels deep."},
                           Bad{"/dev/zero", "It is a device, not a file: it is not read."},
                           Bad{latin1,
                               "it is not UTF-8 text: byte 46 (0xE9) is not a character of it (a file in "
                               "another encoding, or not text)."}}) {
        const std::vector<ShownDialog> shown = Run(Vantor_Load_Setup, bad.path);
        // The file dialog and the refusal. The count is asserted because the next line reads the
        // second entry.
        ASSERT_EQ(shown.size(), 2u) << bad.path;
        EXPECT_EQ(shown[1].message, "Could not load \"" + bad.path.string() + "\":\n" + bad.why);
    }
    // After all four refusals the run mode is still the one the window opened with.
    EXPECT_EQ(frame->rcPanel->GetSelection(), 0);
}
