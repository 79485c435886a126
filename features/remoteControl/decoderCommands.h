// The decoders window read remotely: its decoders, and each one's
// annotations of the last sweep decoded as the table lists them, with
// their times. The window is opened and closed through its menu item.
#ifndef VANTOR_DECODER_COMMANDS_H
#define VANTOR_DECODER_COMMANDS_H

#include "scpiCall.h"
#include "scpiCommandTree.h"

class MainFrame;
class DecodersWindow;

class DecoderCommands {
public:
    explicit DecoderCommands(MainFrame& frame);

    void RegisterInto(ScpiCommandTree& tree);

private:
    /// The window; throws while it is closed.
    DecodersWindow& Window() const;
    /// The decoder the header's suffix numbers (from 1 as the list numbers
    /// them), as an index; throws when there is none such.
    int Decoder(const DecodersWindow& window, const ScpiCall& call) const;

    MainFrame& frame_;
};

#endif  // VANTOR_DECODER_COMMANDS_H
