// The decoders window on the real program and the simulated instrument: a
// decoder added and set up through the window decodes the sweeps the
// instrument takes, its table and exports say what was decoded, and a
// decoder that fails is stopped with its message while the program goes on.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorSim.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "decoders/decoderAnnotationLayer.h"
#include "decoders/decodersFeature.h"
#include "decoders/decodersWindow.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "guiDriver.h"
#include "horizontalControl.h"
#include "mainframe.h"
#include "pump.h"
#include "references/references.h"
#include "runControl.h"
#include "schmittTrigger.h"
#include "sigrokSession.h"

namespace {

constexpr int kTenMsPerDiv = 7;
constexpr int kOneMsPerDiv = 10;
constexpr int kFiveMsPerDiv = 8;
constexpr int kFiveHundredUsPerDiv = 11;
constexpr int kTwoHundredUsPerDiv = 12;
constexpr int kHundredUsPerDiv = 13;
constexpr int kFiftyUsPerDiv = 14;

class Decoders : public AppTest {
protected:
    /// Connected and stopped, only `input` on, the window open.
    void Open(const std::string& sim, int input) {
        ASSERT_NO_FATAL_FAILURE(Launch(sim));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({input});
        ASSERT_TRUE(RunMenu(frame, Vantor_Decoders));
        window = DecodersOf(frame);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsShown());
        EXPECT_EQ(window->GetTitle(), "Decoders");
    }

    /// One complete single sweep; the window has shown its decode once it returns.
    void TakeSweep(int timeBase) {
        SetTimeBase(timeBase);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20))
            << RecentCalls();
        ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
    }

    /// The data the first decoder found, in order.
    std::vector<std::string> Data() const {
        const DecoderInfo* info = FindDecoder(window->Configurations()[0].id);
        std::vector<std::string> data;
        for (const Annotation& a : window->LastResult().annotations) {
            if (a.decoder == 0 && info->classNames[a.annotationClass] == "rx-data")
                data.push_back(a.texts[0]);
        }
        return data;
    }

    /// The longest text of each annotation of decoder `decoder` in one of
    /// `classes`, in order.
    std::vector<std::string> Texts(int decoder, const std::vector<std::string>& classes) const {
        const DecoderInfo* info = FindDecoder(window->Configurations()[decoder].id);
        std::vector<std::string> texts;
        for (const Annotation& a : window->LastResult().annotations) {
            const std::string& name = info->classNames[a.annotationClass];
            if (a.decoder == decoder && std::find(classes.begin(), classes.end(), name) != classes.end())
                texts.push_back(a.texts[0]);
        }
        return texts;
    }

    DecodersWindow* window = nullptr;
};

/// Whether `part` occurs in `whole` as a run of consecutive elements.
bool ContainsRun(const std::vector<std::string>& whole, const std::vector<std::string>& part) {
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& t : texts)
        joined += t + " | ";
    return joined;
}

/// Each character of `text`, as the UART decoder gives its data in ASCII.
std::vector<std::string> Letters(const std::string& text) {
    std::vector<std::string> letters;
    for (char c : text)
        letters.emplace_back(1, c);
    return letters;
}

/// What a table's model tells the toolkit.
struct ModelCalls : wxDataViewModelNotifier {
    int added = 0, deleted = 0, changed = 0, cleared = 0;
    bool ItemAdded(const wxDataViewItem&, const wxDataViewItem&) override { return ++added; }
    bool ItemDeleted(const wxDataViewItem&, const wxDataViewItem&) override { return ++deleted; }
    bool ItemChanged(const wxDataViewItem&) override { return ++changed; }
    bool ValueChanged(const wxDataViewItem&, unsigned) override { return ++changed; }
    bool Cleared() override { return ++cleared; }
    void Resort() override {}
    std::array<int, 4> All() const { return {added, deleted, changed, cleared}; }
};

std::vector<AnnotationTableModel::Row> TableRowsNamed(const std::vector<std::string>& texts) {
    std::vector<AnnotationTableModel::Row> rows;
    for (const std::string& t : texts)
        rows.push_back({"1 ms", "2 ms", "1: UART", "RX", t});
    return rows;
}

}  // namespace

// A new decode of the table tells the toolkit only of the rows that changed,
// so that a screen reader keeps its place; a table mostly new is reset.
TEST(AnnotationTable, TellsOnlyOfRowsThatChanged) {
    const std::vector<std::string> ten{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    auto with = [&](std::size_t at, const std::string& text) {
        std::vector<std::string> texts = ten;
        texts[at] = text;
        return texts;
    };
    struct Case {
        const char* what;
        std::vector<std::string> before, after;
        std::array<int, 4> calls;  // added, deleted, changed, cleared
    };
    const Case cases[] = {
        {"the same", ten, ten, {0, 0, 0, 0}},
        {"one changed", ten, with(4, "x"), {0, 0, 1, 0}},
        {"two more",
         ten,
         [&] {
             auto t = ten;
             t.push_back("a");
             t.push_back("b");
             return t;
         }(),
         {2, 0, 0, 0}},
        {"three fewer", ten, {ten.begin(), ten.end() - 3}, {0, 3, 0, 0}},
        {"from empty", {}, ten, {0, 0, 0, 1}},
        {"all new", ten, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxObjectDataPtr<AnnotationTableModel> model(new AnnotationTableModel);
        model->SetRows(TableRowsNamed(c.before));
        auto* calls = new ModelCalls;  // the model owns it
        model->AddNotifier(calls);
        model->SetRows(TableRowsNamed(c.after));
        EXPECT_EQ(calls->All(), c.calls);
        EXPECT_EQ(model->Rows(), TableRowsNamed(c.after));
        EXPECT_EQ(model->GetCount(), c.after.size());
    }
}

// P1 (wired to input 3) as a 960 Hz square wave is, read as 9600-baud UART,
// a start bit and four low bits, then four high bits and the stop bit: 0xF0,
// again and again.
TEST_F(Decoders, DecodesTheInstrumentsSweep) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    Vantor_set_P1_P2_frequencies_in_hz(Vantor, 960, 1);
    Vantor_set_PX_on(Vantor, 1, true);
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "9600");
    window->SetOption(0, "format", "hex");
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kOneMsPerDiv));
    const std::vector<std::string> data = Data();
    ASSERT_GE(data.size(), 8u) << window->Message();
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](const std::string& d) { return d == "F0"; }));
    EXPECT_EQ(window->Message(), "");
    EXPECT_TRUE(PumpUntil([&] { return window->TableRows() > 0; }));
    const std::string csv = window->TableCsv();
    EXPECT_EQ(csv.rfind("Start (s),End (s),Decoder,Row,Text\r\n", 0), 0u);
    EXPECT_NE(csv.find(",\"1: UART\",\"RX\",\"F0\"\r\n"), std::string::npos) << csv.substr(0, 400);
    EXPECT_NE(window->TableText().find("\tF0\n"), std::string::npos);

    // With its one decoder off, the window decodes nothing.
    window->SetDecoderOn(0, false);
    EXPECT_FALSE(window->AnyOn());
    EXPECT_TRUE(window->LastResult().annotations.empty());
}

// The instrument's UART pattern on input 3, decoded at the sweep's own rate.
TEST_F(Decoders, DecodesWhatTheInstrumentSent) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "format", "ascii");
    struct Case {
        int baud;
        int timeBase;
    };
    for (const Case& c : {Case{9600, kFiveMsPerDiv}, Case{115200, kFiveHundredUsPerDiv}}) {
        SCOPED_TRACE(c.baud);
        ASSERT_EQ(vantor_sim::command("pattern 3 uart " + std::to_string(c.baud) + " Hello, Vantor!"), "ok");
        window->SetOption(0, "baudrate", std::to_string(c.baud));
        ASSERT_NO_FATAL_FAILURE(TakeSweep(c.timeBase));
        std::string text;
        for (const std::string& d : Data())
            text += d;
        EXPECT_NE(text.find("Hello, Vantor!"), std::string::npos) << text;
    }
}

// The instrument's I2C and SPI patterns, each decoded on the inputs the
// decoder's channels are mapped to: the bytes found are the bytes sent.
TEST_F(Decoders, DecodesTheBusesTheInstrumentDrives) {
    struct Case {
        const char* pattern;
        std::vector<int> inputs;
        const char* decoder;
        std::vector<std::pair<std::string, int>> channels;  // beyond those the window maps itself
        int timeBase;
        std::vector<std::string> classes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"pattern 1 i2c 2 100k write 50 12 34 56",
         {1, 2},
         "i2c",
         {},
         kHundredUsPerDiv,
         {"address-write", "data-write"},
         {"Address write: 50", "Write", "Data write: 12", "Data write: 34", "Data write: 56"}},
        {"pattern 1 spi 2 cs=3 mode=0 100k A5 3C 0F",
         {1, 2, 3},
         "spi",
         {{"mosi", 1}, {"cs", 2}},
         kFiftyUsPerDiv,
         {"mosi-transfer"},
         {"A5 3C 0F"}},
    };
    ASSERT_NO_FATAL_FAILURE(Open("", 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        ASSERT_EQ(vantor_sim::command(c.pattern), "ok");
        StopWithInputsOn(c.inputs);
        while (!window->Configurations().empty()) {
            window->decoderList->SetSelection(0);
            window->RemoveSelected();
        }
        ASSERT_TRUE(window->AddDecoder(c.decoder));
        for (const auto& [channel, input] : c.channels)
            window->MapChannel(0, channel, input);
        ASSERT_NO_FATAL_FAILURE(TakeSweep(c.timeBase));
        const std::vector<std::string> texts = Texts(0, c.classes);
        EXPECT_TRUE(ContainsRun(texts, c.expected)) << Joined(texts) << window->Message();
        EXPECT_EQ(window->Message(), "");
    }
}

// An EEPROM on the I2C bus: the 24xx decoder stacked on the I2C decoder reads
// the byte write the instrument sends (word address 0x07, data 0x42).
TEST_F(Decoders, StackedDecoderReadsTheLowerOnesOutput) {
    ASSERT_NO_FATAL_FAILURE(Open("", 1));
    ASSERT_EQ(vantor_sim::command("pattern 1 i2c 2 100k write 50 07 42"), "ok");
    StopWithInputsOn({1, 2});
    ASSERT_TRUE(window->AddDecoder("i2c"));
    ASSERT_TRUE(window->AddDecoder("eeprom24xx"));
    ASSERT_EQ(window->Configurations()[1].stackedOn, 0);
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kHundredUsPerDiv));
    const std::vector<std::string> writes = Texts(1, {"byte-write"});
    ASSERT_FALSE(writes.empty()) << Joined(Texts(1, FindDecoder("eeprom24xx")->classNames))
                                 << window->Message();
    for (const std::string& w : writes)
        EXPECT_EQ(w, "Byte write (addr=07, 1 byte): 42");
    EXPECT_TRUE(PumpUntil([&] {
        return window->TableText().find("\t2: 24xx EEPROM\tOperations\tByte write (addr=07, 1 byte): 42\n") !=
               std::string::npos;
    })) << window->TableText();
}

// Sweeps that come faster than a decode takes still show: while the
// instrument sweeps continuously the window shows every decode it gets back,
// none thrown away because a newer sweep had come meanwhile.
TEST_F(Decoders, KeepsShowingSweepsThatComeFasterThanTheyDecode) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 115200 Hello, Vantor!"), "ok");
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "115200");
    SetTimeBase(kFiftyUsPerDiv);
    // The decodes of the settings before are done with.
    ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
    const unsigned long shown = window->ResultsShown();
    const int sweeps = SweepsCompleted();
    frame->rcPanel->SetSelection(0);
    const unsigned long returned = window->DecodesReturned();
    EXPECT_TRUE(PumpUntil([&] { return window->ResultsShown() >= shown + 10; }, 30))
        << window->ResultsShown() - shown << " decodes shown of " << SweepsCompleted() - sweeps << " sweeps";
    EXPECT_EQ(window->ResultsShown() - shown, window->DecodesReturned() - returned);
}

// A decoder that raises says why in words, the traceback behind "Details",
// and stays on: once the channel or option at fault changes it decodes again
// by itself, without being switched off and on.
TEST_F(Decoders, AFailingDecoderRecoversOnceItsSettingsChange) {
    struct Case {
        const char* pattern;
        std::vector<int> inputs;
        const char* decoder;
        std::vector<std::pair<std::string, std::string>> options;  // as it fails
        const char* failure;                                       // in the message
        std::vector<std::pair<std::string, int>> fixChannels;
        std::vector<std::pair<std::string, std::string>> fixOptions;
        int timeBase;
        std::vector<std::string> classes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"pattern 3 uart 9600 Hello",
         {3},
         "uart",
         {{"baudrate", "0"}, {"format", "ascii"}},  // the decoder divides by it
         "1: UART: Could not start: float division by zero (ZeroDivisionError).",
         {},
         {{"baudrate", "9600"}},
         kFiveMsPerDiv,
         {"rx-data"},
         {"H", "e", "l", "l", "o"}},
        // Added, SPI reads the clock alone, which it refuses.
        {"pattern 1 spi 2 cs=3 mode=0 100k A5 3C 0F",
         {1, 2, 3},
         "spi",
         {},
         "1: SPI: ",
         {{"mosi", 1}, {"cs", 2}},
         {},
         kFiftyUsPerDiv,
         {"mosi-transfer"},
         {"A5 3C 0F"}},
    };
    ASSERT_NO_FATAL_FAILURE(Open("", 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder);
        ASSERT_EQ(vantor_sim::command(c.pattern), "ok");
        StopWithInputsOn(c.inputs);
        while (!window->Configurations().empty()) {
            window->decoderList->SetSelection(0);
            window->RemoveSelected();
        }
        ASSERT_TRUE(window->AddDecoder(c.decoder));
        if (std::string(c.decoder) == "uart")
            window->MapChannel(0, "rx", 2);
        for (const auto& [option, value] : c.options)
            window->SetOption(0, option, value);
        ASSERT_NO_FATAL_FAILURE(TakeSweep(c.timeBase));
        EXPECT_TRUE(window->Configurations()[0].on);
        EXPECT_TRUE(window->onBox->GetValue());
        EXPECT_TRUE(window->Halted(0));
        EXPECT_TRUE(window->Message().StartsWith(c.failure)) << window->Message() << window->Details();
        EXPECT_EQ(window->Message().Find("Traceback"), wxNOT_FOUND) << window->Message();
        EXPECT_TRUE(window->detailsPane->IsShown());
        EXPECT_NE(window->Details().Find("Traceback"), wxNOT_FOUND) << window->Details();
        // The sweeps go on; the decoder waits, its message kept.
        ASSERT_NO_FATAL_FAILURE(TakeSweep(c.timeBase));
        EXPECT_TRUE(window->Message().StartsWith(c.failure)) << window->Message();

        for (const auto& [channel, input] : c.fixChannels)
            window->MapChannel(0, channel, input);
        for (const auto& [option, value] : c.fixOptions)
            window->SetOption(0, option, value);
        ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
        EXPECT_FALSE(window->Halted(0));
        EXPECT_TRUE(ContainsRun(Texts(0, c.classes), c.expected))
            << Joined(Texts(0, c.classes)) << window->Message();
        EXPECT_EQ(window->Message(), "");
        EXPECT_FALSE(window->detailsPane->IsShown());
    }
    // The program goes on.
    const int before = SweepsCompleted();
    frame->rcPanel->SetSelection(0);
    EXPECT_TRUE(PumpUntil([&] { return SweepsCompleted() > before + 2; }, 20));
}

// A decoder for another decoder's output stacks on it; removing the lower
// one takes the stacked one with it.
TEST_F(Decoders, StacksAndRemoves) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    EXPECT_FALSE(window->AddDecoder("eeprom24xx"));
    EXPECT_NE(window->Message().Find("add that one first"), wxNOT_FOUND);
    ASSERT_TRUE(window->AddDecoder("i2c"));
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->decoderList->SetSelection(0);
    ASSERT_TRUE(window->AddDecoder("eeprom24xx"));
    ASSERT_EQ(window->Configurations().size(), 3u);
    EXPECT_EQ(window->Configurations()[2].stackedOn, 0);
    window->decoderList->SetSelection(0);
    window->RemoveSelected();
    ASSERT_EQ(window->Configurations().size(), 1u);
    EXPECT_EQ(window->Configurations()[0].id, "uart");
}

TEST_F(Decoders, HoldsAsManyDecodersAndAsHighAStackAsASetupMay) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    for (std::size_t i = 0; i < kMostDecoders; ++i)
        ASSERT_TRUE(window->AddDecoder("uart")) << i;
    EXPECT_FALSE(window->AddDecoder("uart"));
    EXPECT_EQ(window->Configurations().size(), kMostDecoders);
    EXPECT_EQ(window->Message(),
              wxString::Format("The window holds at most %zu decoders: remove one first.", kMostDecoders));

    while (!window->Configurations().empty()) {
        window->decoderList->SetSelection(0);
        window->RemoveSelected();
    }
    // A stack as high as a setup may hold, each decoder on the one before.
    ASSERT_TRUE(window->AddDecoder("i2c"));
    for (int below = 0; below + 1 < kDeepestDecoderStack; ++below)
        ASSERT_TRUE(window->AddDecoder("eeprom24xx", below)) << below;
    EXPECT_FALSE(window->AddDecoder("eeprom24xx", kDeepestDecoderStack - 1));
    EXPECT_EQ(window->Configurations().size(), static_cast<std::size_t>(kDeepestDecoderStack));
    EXPECT_EQ(window->Message(), "A stack holds at most 6 decoders: 24xx EEPROM cannot go on it.");
}

/// Enter typed into the text control named `name` of the window.
void Type(wxWindow* window, const wxString& name, const wxString& text) {
    auto* control = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(name, window));
    ASSERT_NE(control, nullptr) << name;
    control->SetValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, control->GetId());
    enter.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(enter);
}

// The window took " 9600", "+9600", 20 V and NaN, and saved them in a setup
// that would not load again: it refuses what the file refuses, and says why.
TEST_F(Decoders, RefusesTypedSettingsASetupCouldNotHoldWithTheReason) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_TRUE(window->AddDecoder("uart"));
    struct Typed {
        const char* text;
        const char* why;  ///< empty for a value taken
    };
    for (const Typed& typed : {Typed{" 9600", "Baud rate: \" 9600\" is not a whole number."},
                               Typed{"+9600", "Baud rate: \"+9600\" is not a whole number."},
                               Typed{"1e23",
                                     "Baud rate: \"1e23\" is a whole number, but the option takes it in "
                                     "digits only (as 9600)."},
                               Typed{"19200", ""}}) {
        const std::map<std::string, std::string> before = window->Configurations()[0].options;
        Type(window, "Baud rate", typed.text);
        auto* control = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("Baud rate", window));
        if (*typed.why) {
            EXPECT_EQ(window->Configurations()[0].options, before) << typed.text;
            EXPECT_EQ(window->Message(), typed.why);
            EXPECT_EQ(control->GetValue(), before.count("baudrate") ? before.at("baudrate") : "115200");
        } else {
            EXPECT_EQ(window->Configurations()[0].options.at("baudrate"), typed.text);
        }
    }

    window->SetThresholds(2, ThresholdPreset::Custom, {0.5, 1.5});
    for (const char* volts : {"20", "nan", "1e300", "-8.5"}) {
        Type(window, "Ch3 high threshold", volts);
        EXPECT_EQ(window->ThresholdsOf(2), (Thresholds{0.5, 1.5})) << volts;
        EXPECT_EQ(window->Message().rfind(wxString("Ch3 high threshold: ") + volts + " ", 0), 0u)
            << window->Message();
        EXPECT_EQ(window->highText[2]->GetValue(), "1.5") << volts;
    }
    EXPECT_EQ(window->Message(), "Ch3 high threshold: -8.5 lies outside -8 to 8 V.");
    Type(window, "Ch3 high threshold", "7.75");
    EXPECT_EQ(window->ThresholdsOf(2), (Thresholds{0.5, 7.75}));
}

// The annotation rows at the foot of the picture, in the classes' colours,
// while a decoder is on; with none on, the canvas as it was without the
// window, pixel for pixel.
TEST_F(Decoders, AnnotationRowsOnTheCanvas) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(WaitPulsesSent());
    StopWithInputsOn({3});
    Vantor_set_P1_P2_frequencies_in_hz(Vantor, 960, 1);
    Vantor_set_PX_on(Vantor, 1, true);
    SetTimeBase(kOneMsPerDiv);
    const int before = SweepsCompleted();
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20));
    const Frame without(frame->graphPanel);

    ASSERT_TRUE(RunMenu(frame, Vantor_Decoders));
    window = DecodersOf(frame);
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "9600");
    ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
    ASSERT_FALSE(window->LastResult().annotations.empty());
    const Frame with(frame->graphPanel);
    EXPECT_GT(DecodingOf(frame)->annotations->RowsDrawn(), 0);
    const int dataClass = 0;  // "rx-data"
    ASSERT_EQ(FindDecoder("uart")->classNames[dataClass], "rx-data");
    const wxColour data = DecoderAnnotationLayer::ClassColour(dataClass);
    int found = 0;
    for (int y = with.h / 2; y < with.h; ++y) {
        for (int x = 0; x < with.w; ++x)
            found += with.At(x, y) == data;
    }
    EXPECT_GT(found, 100);
    // Each band named at its left end; placed at the top, the bands leave the
    // foot of the picture as it was.
    EXPECT_EQ(window->RowLabel(0, 0), "1: UART \xc2\xb7 RX bits");
    auto count = [](const Frame& f, const wxColour& colour, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                n += f.At(x, y) == colour;
        }
        return n;
    };
    const wxColour label = DecoderAnnotationLayer::LabelColour();
    EXPECT_GT(count(with, label, 0, with.w / 8, with.h * 7 / 8, with.h), 50);
    EXPECT_EQ(count(with, label, 0, with.w, 0, with.h / 2), 0);
    window->SetRowsAtTop(true);
    const Frame top(frame->graphPanel);
    EXPECT_GT(count(top, data, 0, top.w, 0, top.h / 8), 100);
    EXPECT_GT(count(top, label, 0, top.w / 8, 0, top.h / 8), 50);
    EXPECT_EQ(count(top, data, 0, top.w, top.h / 2, top.h), 0);
    EXPECT_EQ(count(top, label, 0, top.w, top.h / 2, top.h), 0);
    for (int y = top.h * 7 / 8; y < top.h; ++y) {
        for (int x = 0; x < top.w; ++x)
            ASSERT_EQ(top.At(x, y), without.At(x, y)) << x << "," << y;
    }
    window->SetRowsAtTop(false);

    window->SetDecoderOn(0, false);
    const Frame off(frame->graphPanel);
    EXPECT_TRUE(off.pixels == without.pixels);
}

// The sweep saved as a sigrok session: sigrok-cli decoding its logic channel
// with the same decoder and options finds the window's annotations at the
// same samples, and reads the analog values the sweep holds.
TEST_F(Decoders, SessionFileDecodesAlikeInSigrokCli) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hello, Vantor!"), "ok");
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "9600");
    window->SetOption(0, "format", "ascii");
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    std::string error;
    const std::string bytes = DecodingOf(frame)->SigrokSessionOfSweep(&error);
    ASSERT_FALSE(bytes.empty()) << error;
    const TempFolder folder;
    const std::string file = (folder.path / "sweep.sr").string();
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    std::vector<std::string> ours;
    for (const Annotation& a : window->LastResult().annotations) {
        if (FindDecoder("uart")->classNames[a.annotationClass] == "rx-data")
            ours.push_back(std::to_string(a.startSample) + "-" + std::to_string(a.endSample) + " " +
                           a.texts[0]);
    }
    ASSERT_GE(ours.size(), 14u);
    std::vector<std::string> theirs;
    std::istringstream decoded(CommandOutput("sigrok-cli -i " + file +
                                             " -P uart:rx=L3:baudrate=9600:format=ascii -A uart=rx-data"
                                             " --protocol-decoder-samplenum"));
    for (std::string line; std::getline(decoded, line);) {
        const auto colon = line.find(": ");
        theirs.push_back(line.substr(0, line.find(' ')) + " " +
                         (colon == std::string::npos ? line : line.substr(colon + 2)));
    }
    EXPECT_EQ(ours, theirs);

    std::istringstream csv(CommandOutput("sigrok-cli -i " + file + " -C Ch3 -O csv"));
    std::vector<double> volts;
    for (std::string line; std::getline(csv, line);) {
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            volts.push_back(std::stod(line));
    }
    const std::vector<double>& swept = frame->lastSweep.volts[2];
    ASSERT_EQ(volts.size(), swept.size());
    for (std::size_t i = 0; i < swept.size(); ++i)
        ASSERT_NEAR(volts[i], swept[i], 5e-5) << i;  // the CSV export's last digit, halved
}

// "Save sigrok Session..." while sweeping: the session holds one whole sweep,
// and its logic channel is its own analog channel thresholded, however far
// the sweep in progress has come.
TEST_F(Decoders, SessionSavedWhileRunningHoldsOneWholeSweep) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 1200 Hello, Vantor!"), "ok");
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "1200");
    window->SetThresholds(2, ThresholdPreset::Family33);
    const Thresholds thresholds = LogicFamilyPreset(3.3);
    ASSERT_EQ(TimeSlider::uSecDiv[kTenMsPerDiv], 10000);
    SetTimeBase(kTenMsPerDiv);
    const int before = SweepsCompleted();
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() > before + 1 && window->ResultsShown() > 0; }, 30));
    const TempFolder folder;
    const std::string file = (folder.path / "running.sr").string();
    for (int save = 0; save < 4; ++save) {
        SCOPED_TRACE(save);
        // At different points of the sweep in progress.
        const int now = SweepsCompleted();
        ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() > now; }, 20));
        wxMilliSleep(40 * save);
        std::string error;
        const std::string bytes = DecodingOf(frame)->SigrokSessionOfSweep(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        ASSERT_TRUE(frame->rcPanel->isRunning());
        SessionContent content;
        ASSERT_EQ(ReadSigrokSession(bytes, &content), "");
        ASSERT_EQ(content.analog.size(), 1u);
        const std::vector<double>& ch3 = content.analog[0].volts;
        // One input on: 48 divisions of samples.
        EXPECT_EQ(static_cast<int>(ch3.size()), 48 * TimeSlider::sampDiv[kTenMsPerDiv]);

        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::istringstream csv(CommandOutput("sigrok-cli -i " + file + " -C L3 -O csv:header=false"));
        std::vector<uint8_t> logic;
        for (std::string line; std::getline(csv, line);) {
            if (line == "0" || line == "1")
                logic.push_back(static_cast<uint8_t>(line[0] - '0'));
        }
        EXPECT_EQ(logic, SchmittTrigger(ch3, thresholds));
    }
}

// Paused, the table and its exports keep the decode they show while sweeps
// go on decoding; resumed, they show the last decode.
TEST_F(Decoders, PausedTableKeepsWhatItShows) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hello"), "ok");
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "9600");
    window->SetOption(0, "format", "ascii");
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    ASSERT_TRUE(PumpUntil([&] { return window->TableText().find("\tH\n") != std::string::npos; }));
    // As a click does it.
    window->pauseButton->SetValue(true);
    wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, window->pauseButton->GetId());
    toggle.SetEventObject(window->pauseButton);
    toggle.SetInt(1);
    window->pauseButton->ProcessWindowEvent(toggle);
    const std::string text = window->TableText();
    const std::string csv = window->TableCsv();

    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 World"), "ok");
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    ASSERT_TRUE(ContainsRun(Data(), {"W", "o", "r", "l", "d"})) << Joined(Data());
    PumpFor(0.7);  // past the table's refresh
    EXPECT_EQ(window->TableText(), text);
    EXPECT_EQ(window->TableCsv(), csv);

    window->PauseTable(false);
    EXPECT_FALSE(window->pauseButton->GetValue());
    EXPECT_NE(window->TableText().find("\tW\n"), std::string::npos) << window->TableText();
    EXPECT_EQ(window->TableText().find("\tH\n"), std::string::npos);
}

// A decoder reads Ref A or Ref B in place of the live sweeps, as PulseView
// decodes a loaded session: a reference kept from the screen, and a session
// file loaded into one. Live sweeps do not change what it shows meanwhile.
TEST_F(Decoders, DecodesAReferenceOrALoadedSession) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "9600");
    window->SetOption(0, "format", "ascii");
    auto sent = [&](const std::string& text) {
        ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 " + text), "ok");
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
        ASSERT_TRUE(ContainsRun(Data(), Letters(text))) << Joined(Data());
    };
    ASSERT_NO_FATAL_FAILURE(sent("Hello"));
    ASSERT_TRUE(ReferenceTracesOf(frame)->SaveAs(0));
    ASSERT_NO_FATAL_FAILURE(sent("World"));
    std::string error;
    const std::string bytes = DecodingOf(frame)->SigrokSessionOfSweep(&error);
    ASSERT_FALSE(bytes.empty()) << error;
    const TempFolder folder;
    const std::string file = (folder.path / "world.sr").string();
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_NO_FATAL_FAILURE(sent("Vantor"));

    window->SetSource(DecodeSource::RefB);
    ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
    EXPECT_TRUE(window->LastResult().annotations.empty());
    EXPECT_NE(window->Message().Find("Ref B holds no trace"), wxNOT_FOUND) << window->Message();

    struct Case {
        DecodeSource source;
        const char* expected;
    };
    ASSERT_EQ(ReferenceTracesOf(frame)->Load(1, wxString::FromUTF8(file)), "");
    for (const Case& c : {Case{DecodeSource::RefA, "Hello"}, Case{DecodeSource::RefB, "World"}}) {
        SCOPED_TRACE(c.expected);
        window->SetSource(c.source);
        ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
        EXPECT_TRUE(ContainsRun(Data(), Letters(c.expected))) << Joined(Data()) << window->Message();
        EXPECT_EQ(window->Message(), "");
        // A live sweep leaves the decode of the reference as it is.
        const unsigned long shown = window->ResultsShown();
        ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
        PumpFor(0.2);
        EXPECT_EQ(window->ResultsShown(), shown);
    }
    window->SetSource(DecodeSource::Live);
    ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
    EXPECT_TRUE(ContainsRun(Data(), Letters("Vantor"))) << Joined(Data());
}

// Nothing is copied as each sweep ends for the decoders until one is on:
// not while running, not for a window with every decoder off.
TEST_F(Decoders, NoSweepIsCopiedUntilADecoderIsOn) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn({1, 2, 3, 4});
    SetTimeBase(kTwoHundredUsPerDiv);
    DecodersFeature* decoding = DecodingOf(frame);
    frame->rcPanel->SetSelection(0);
    const int before = SweepsCompleted();
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() > before + 5; }));
    EXPECT_FALSE(decoding->WantsSweeps());
    for (const std::vector<double>& volts : frame->lastSweep.volts)
        EXPECT_TRUE(volts.empty()) << "a sweep was copied that nothing reads";

    ASSERT_TRUE(RunMenu(frame, Vantor_Decoders));
    window = DecodersOf(frame);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(decoding->WantsSweeps()) << "no decoder yet";
    ASSERT_TRUE(window->AddDecoder("uart"));
    EXPECT_TRUE(decoding->WantsSweeps());
    window->SetDecoderOn(0, false);
    EXPECT_FALSE(decoding->WantsSweeps());
}

// A decoder switched on after sweeps ended unread decodes the sweep on show,
// not the one the window last read.
TEST_F(Decoders, ADecoderSwitchedOnDecodesTheSweepOnShow) {
    ASSERT_NO_FATAL_FAILURE(Open("", 3));
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hello"), "ok");
    ASSERT_TRUE(window->AddDecoder("uart"));
    window->MapChannel(0, "rx", 2);
    window->SetOption(0, "baudrate", "9600");
    window->SetOption(0, "format", "ascii");
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    ASSERT_TRUE(ContainsRun(Data(), Letters("Hello"))) << Joined(Data());

    window->SetDecoderOn(0, false);
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 World"), "ok");
    ASSERT_NO_FATAL_FAILURE(TakeSweep(kFiveMsPerDiv));
    window->SetDecoderOn(0, true);
    ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
    EXPECT_TRUE(ContainsRun(Data(), Letters("World"))) << Joined(Data());
}

/// The samples of each input of a saved session, by input (empty for one it lacks).
std::array<std::vector<double>, 4> SavedInputs(const std::string& file) {
    SessionContent content;
    EXPECT_EQ(ReadSigrokSession(ReadFile(file), &content), "");
    std::array<std::vector<double>, 4> inputs;
    for (const auto& channel : content.analog) {
        if (channel.name.size() == 3 && channel.name.compare(0, 2, "Ch") == 0)
            inputs[channel.name[2] - '1'] = channel.volts;
    }
    return inputs;
}

/// What the canvas's new lists hold now, by input.
std::array<std::vector<double>, 4> CanvasVolts(MainFrame* frame) {
    std::array<std::vector<double>, 4> volts;
    for (int c = 0; c < 4; ++c) {
        for (const auto& [x, v] : CopyPairs(frame->graphPanel->newTraceData[c]))
            volts[c].push_back(v);
    }
    return volts;
}

void ExpectSameVolts(const std::array<std::vector<double>, 4>& saved,
                     const std::array<std::vector<double>, 4>& expected) {
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c + 1);
        ASSERT_EQ(saved[c].size(), expected[c].size());
        for (std::size_t i = 0; i < saved[c].size(); ++i)
            ASSERT_NEAR(saved[c][i], expected[c][i], 1e-6 * (1 + std::abs(expected[c][i]))) << i;
    }
}

// "Save sigrok Session..." while running continuously, no decoder on: the
// sweep in progress is waited for, and the session holds every sample the
// instrument sent of it; the acquisition stops at its end, so stopped, the
// next save holds that same sweep, the one on show.
TEST_F(Decoders, SessionSavedWhileRunningWaitsForTheWholeSweep) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn({1, 2, 3, 4});
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hello"), "ok");
    SetTimeBase(kTwoHundredUsPerDiv);
    vantor_sim::setCallLog(true, true);
    frame->rcPanel->SetSelection(0);
    const int before = SweepsCompleted();
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() > before + 3; }));
    ASSERT_FALSE(frame->LastSweepCurrent()) << "the sweeps were copied";

    const TempFolder folder;
    const std::string running = (folder.path / "running.sr").string();
    const std::string stopped = (folder.path / "stopped.sr").string();
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(running));
        ASSERT_TRUE(RunMenu(frame, Vantor_Save_Sigrok));
        EXPECT_TRUE(DecodingOf(frame)->SaveAwaitingSweep());
        ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(running); }, 20)) << RecentCalls();
    }
    EXPECT_TRUE(frame->rcPanel->isStopped());
    EXPECT_FALSE(DecodingOf(frame)->SaveAwaitingSweep());
    EXPECT_FALSE(DecodingOf(frame)->WantsSweeps());
    const std::array<std::vector<double>, 4> saved = SavedInputs(running);

    // The last sweep the instrument finished, and each input's samples read of it.
    const std::vector<vantor_sim::Call> finished = CallsNamed("Vantor_wait_for_request_finish");
    ASSERT_FALSE(finished.empty());
    ASSERT_EQ(finished.back().status, SUCCESS);
    const std::string request = finished.back().args.substr(finished.back().args.find(", ") + 2);
    std::array<std::size_t, 4> read{};
    for (const vantor_sim::Call& call : CallsNamed("Vantor_read_data")) {
        const auto at = call.args.find(", " + request + ", ");
        if (call.status == SUCCESS && at != std::string::npos)
            ++read[call.args[at + request.size() + 4] - '1'];
    }
    const std::vector<vantor_sim::Call> requests = CallsNamed("Vantor_request_data");
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().args.find(", 600, "), std::string::npos) << requests.back().text();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(saved[c].size(), read[c]) << "Ch" << c + 1 << " of " << request;
    EXPECT_EQ(read[0], 600u);
    // No sweep was asked for after it: the canvas shows the one saved.
    ASSERT_NO_FATAL_FAILURE(ExpectSameVolts(saved, CanvasVolts(frame)));

    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK, wxString::FromUTF8(stopped));
    ASSERT_TRUE(RunMenu(frame, Vantor_Save_Sigrok));
    EXPECT_FALSE(DecodingOf(frame)->SaveAwaitingSweep());
    ASSERT_TRUE(std::filesystem::exists(stopped));
    ExpectSameVolts(SavedInputs(stopped), saved);
}

// A save waiting for the sweep in progress, stopped before its end: the
// session holds what the canvas shows, as a save while stopped does.
TEST_F(Decoders, SessionAwaitingASweepStoppedHoldsWhatIsShown) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn({1, 2});
    SetTimeBase(kTenMsPerDiv);
    frame->rcPanel->SetSelection(0);
    const int before = SweepsCompleted();
    // Some way into a sweep: one just begun has nothing to save yet.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return SweepsCompleted() > before && CopyPairs(frame->graphPanel->newTraceData[0]).size() > 100;
        },
        20));

    const TempFolder folder;
    const std::string file = (folder.path / "stopped.sr").string();
    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK, wxString::FromUTF8(file));
    ASSERT_TRUE(RunMenu(frame, Vantor_Save_Sigrok));
    ASSERT_TRUE(DecodingOf(frame)->SaveAwaitingSweep());
    // Before any event: a sweep end on its way is one of before the stop.
    frame->rcPanel->SetSelection(2);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(file); }, 20))
        << (dialogs.shown.empty() ? "no dialog" : dialogs.shown[0].message);
    EXPECT_FALSE(DecodingOf(frame)->SaveAwaitingSweep());
    EXPECT_FALSE(DecodingOf(frame)->WantsSweeps());
    ExpectSameVolts(SavedInputs(file), CanvasVolts(frame));
}
