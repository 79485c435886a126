/*
 * Lets SCPI clients open and close the decoders window and read the decoders and annotations it
 * holds. Nothing about the window is kept between commands: a handler looks up the feature, and
 * mostly the window too, each time it runs. What stands in the way of an answer is thrown as a
 * ScpiError before anything is responded.
 */
#include "decoderCommands.h"

#include "common/controlActions.h"
#include "common/findFeature.h"
#include "decoders/decodersFeature.h"
#include "scpiError.h"
#include "scpiResponse.h"

namespace {

constexpr int kSettingsConflict = -221;
constexpr int kDataStale = -230;

DecodersFeature& FeatureOf(const MainFrame& frame) {
    DecodersFeature* feature = FindFeature<DecodersFeature>(frame);
    if (!feature)
        throw ScpiError(ScpiCode::kUndefinedHeader, "this program has no decoders");
    return *feature;
}

}  // namespace

DecoderCommands::DecoderCommands(MainFrame& frame) : frame_(frame) {}

// Looked up anew for each command, as the window may have been closed since the last one. The
// reference is for use within the handler only.
DecodersWindow& DecoderCommands::Window() const {
    DecodersWindow* window = FeatureOf(frame_).Window();
    if (!window)
        throw ScpiError(kSettingsConflict, "the decoders window is not open");
    return *window;
}

// With three decoders, suffix 3 gives index 2, while 0 and 4 throw. An empty list refuses every
// suffix.
int DecoderCommands::Decoder(const DecodersWindow& window, const ScpiCall& call) const {
    const int n = call.Suffix(0);
    const int count = static_cast<int>(window.Configurations().size());
    if (n < 1 || n > count)
        throw ScpiError(ScpiCode::kDataOutOfRange, "there is no decoder " + std::to_string(n) + " (" +
                                                       std::to_string(count) + " in the list)");
    return n - 1;
}

void DecoderCommands::RegisterInto(ScpiCommandTree& tree) {
    tree.Register(":DECoder:DISPlay", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        DecodersFeature& feature = FeatureOf(frame_);
        const bool open = call.Boolean(0);
        // Acts only when the state asked for differs from the present one, so repeating ON or OFF
        // does nothing. Closing is forced, which leaves the window no veto.
        if (open && !feature.Window())
            ControlActions::ChooseMenuItem(frame_, Vantor_Decoders);
        else if (!open && feature.Window())
            feature.Window()->Close(true);
    });
    // Answers for a closed window too, where the queries that go through Window() throw.
    tree.Register(":DECoder:DISPlay?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(FormatScpiBoolean(FeatureOf(frame_).Window() != nullptr));
    });
    tree.Register(":DECoder:COUNt?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(FormatScpiNr1(static_cast<long long>(Window().Configurations().size())));
    });
    // A sweep handed to the decode thread whose result is not shown yet:
    // the annotations read are still the sweep before's.
    tree.Register(":DECoder:BUSY?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(FormatScpiBoolean(Window().Decoding())); });
    tree.Register(":DECoder#:NAME?", ScpiArity::None(), [this](ScpiCall& call) {
        const DecodersWindow& window = Window();
        call.Respond(FormatScpiString(window.RowLabel(Decoder(window, call), -1)));
    });
    tree.Register(":DECoder#:ANNotations?", ScpiArity::None(), [this](ScpiCall& call) {
        const DecodersWindow& window = Window();
        const int decoder = Decoder(window, call);
        if (!window.Configurations()[decoder].on)
            throw ScpiError(kSettingsConflict, "decoder " + std::to_string(decoder + 1) + " is off");
        // Tested before the last result is looked at, so that a halted decoder reports its message
        // instead of handing out annotations from before it stopped.
        if (window.Halted(decoder))
            throw ScpiError(kDataStale, "decoder " + std::to_string(decoder + 1) +
                                            " stopped on an error: " + window.Message().utf8_string());
        const DecodeResult& last = window.LastResult();
        if (last.serial == 0 && last.annotations.empty())
            throw ScpiError(kDataStale, "no sweep decoded yet");
        // The error list can be shorter than the decoder list, so the index is checked first. A
        // decoder past its end counts as having no error.
        if (decoder < static_cast<int>(last.errors.size()) && !last.errors[decoder].empty())
            throw ScpiError(kDataStale,
                            "decoder " + std::to_string(decoder + 1) + ": " + last.errors[decoder]);
        call.Respond(FormatScpiBlock(window.LastDecodeCsv(decoder)));
    });
}
