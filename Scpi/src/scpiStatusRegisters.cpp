/*
 * Maps error codes to event bits and derives the status byte from them; events stay latched until
 * they are read or cleared.
 */
#include "scpiStatusRegisters.h"

void ScpiStatusRegisters::RaiseForError(int code) {
    if (code <= -100 && code > -200) {
        Raise(ScpiEvent::kCommandError);
    } else if (code <= -200 && code > -300) {
        Raise(ScpiEvent::kExecutionError);
    } else if (code <= -400 && code > -500) {
        Raise(ScpiEvent::kQueryError);
    } else if (code != 0) {
        // Takes what is left: -300 to -399, -500 and below, and positive codes.
        Raise(ScpiEvent::kDeviceError);
    }
}

std::uint8_t ScpiStatusRegisters::TakeEvents() {
    std::uint8_t events = events_;
    events_ = 0;
    return events;
}

std::uint8_t ScpiStatusRegisters::StatusByte(bool errorAvailable, bool messageAvailable) const {
    std::uint8_t status = 0;
    if (errorAvailable) {
        status |= ScpiStatusBit::kErrorAvailable;
    }
    if (messageAvailable) {
        status |= ScpiStatusBit::kMessageAvailable;
    }
    if (events_ & eventEnable_) {
        status |= ScpiStatusBit::kEventSummary;
    }
    // Comes last, because the master bit sums up the bits set above under the service mask.
    if (status & serviceEnable_) {
        status |= ScpiStatusBit::kMasterSummary;
    }
    return status;
}
