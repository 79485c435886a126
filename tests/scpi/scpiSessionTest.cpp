// One client's session: the error queue, the status registers, operations
// that *OPC?, *OPC and *WAI wait for, and bytes as a socket delivers them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scpiErrorQueue.h"
#include "scpiFixture.h"
#include "scpiInputBuffer.h"

namespace {

TEST(ScpiErrorQueue, ReadsOldestFirstWithTextsThenNoError) {
    RecordingInstrument instrument;
    instrument.session->Execute(":BOGUS");
    instrument.session->Execute(":CHAN1:SCAL");
    instrument.session->Execute(":TRIG:SWE FAST");
    EXPECT_EQ(instrument.Ask("SYSTem:ERRor:NEXT?"), "-113,\"Undefined header\"");
    EXPECT_EQ(instrument.Ask("syst:err?"), "-109,\"Missing parameter\"");
    // The offending word follows the standard text after a ';', inside the same quotes.
    EXPECT_EQ(instrument.Ask(":SYST:ERR?"), "-224,\"Illegal parameter value; FAST\"");
    EXPECT_EQ(instrument.Ask(":SYST:ERR?"), "0,\"No error\"");
}

// The queue ends up as one -109, then -113 up to the last place but one, then -350 in the last
// place. The errors that did not fit are represented only by that mark.
TEST(ScpiErrorQueue, OverflowKeepsTheOldestAndMarksTheLast) {
    RecordingInstrument instrument;
    instrument.session->Execute(":CHAN1:SCAL");  // the first cause, which must survive
    for (std::size_t i = 0; i < ScpiErrorQueue::kCapacity + 5; ++i) {
        instrument.session->Execute(":BOGUS");
    }
    EXPECT_EQ(instrument.session->errors().size(), ScpiErrorQueue::kCapacity);
    EXPECT_EQ(instrument.Ask(":SYST:ERR?"), "-109,\"Missing parameter\"");
    // Reading one made room: the next error goes in after the overflow mark.
    instrument.session->Execute(":RUN 1");
    std::string codes;
    // One entry is already read and one was added, so kCapacity entries remain: -113 for i up to
    // kCapacity - 2, the overflow mark at kCapacity - 1, and the late -108 at kCapacity.
    for (std::size_t i = 1; i < ScpiErrorQueue::kCapacity + 1; ++i) {
        std::string entry = instrument.Ask(":SYST:ERR?");
        codes = entry.substr(0, entry.find(','));
        if (i < ScpiErrorQueue::kCapacity - 1) {
            ASSERT_EQ(codes, "-113") << i;
        } else if (i == ScpiErrorQueue::kCapacity - 1) {
            EXPECT_EQ(entry, "-350,\"Queue overflow\"");
        } else {
            EXPECT_EQ(codes, "-108");
        }
    }
    EXPECT_EQ(instrument.Ask(":SYST:ERR?"), "0,\"No error\"");
}

TEST(ScpiStatus, ClearResetAndTheEventRegister) {
    RecordingInstrument instrument;
    instrument.session->Execute(":BOGUS;*ESE 300");
    // -113 sets the command error bit; *ESE never ran, as the line was dropped.
    EXPECT_EQ(instrument.Ask("*ESR?"), "32");
    // Reading the register cleared it, so the second read finds nothing.
    EXPECT_EQ(instrument.Ask("*ESR?"), "0");
    // Here *ESE does run and is out of range. It and :FAIL are both execution errors, which share
    // the bit worth 16.
    instrument.session->Execute("*ESE 300;:FAIL");
    EXPECT_EQ(instrument.Ask("*ESR?"), "16");

    // *RST keeps the queue, *CLS empties it.
    EXPECT_EQ(instrument.Ask("*RST;:SYST:ERR:NEXT?").substr(0, 4), "-113");
    EXPECT_EQ(instrument.resets, 1);
    EXPECT_EQ(instrument.ErrorsOf("*CLS"), "");
    instrument.session->Execute(":BOGUS");
    instrument.session->Execute("*CLS");
    EXPECT_EQ(instrument.Ask("*ESR?;:SYST:ERR?"), "0;0,\"No error\"");
}

TEST(ScpiStatus, StatusByteSummarisesQueueAnswersAndEnabledEvents) {
    RecordingInstrument instrument;
    EXPECT_EQ(instrument.Ask("*STB?"), "0");
    // The 16 comes from the *IDN? answer earlier in the same line; a lone *STB? has no answer
    // ahead of it and reads 0.
    EXPECT_EQ(instrument.Ask("*IDN?;*STB?"), "Vantor,Test,SN1,0.1;16");  // an answer waits
    instrument.session->Execute(":BOGUS");
    EXPECT_EQ(instrument.Ask("*STB?"), "4");  // an error waits
    // The event bit of the earlier :BOGUS has not been read yet, so enabling it afterwards still
    // raises the summary.
    instrument.session->Execute("*ESE 32;*SRE 255");
    // 191 is 255 - 64: the service request mask does not keep the bit of the request summary
    // itself.
    EXPECT_EQ(instrument.Ask("*ESE?;*SRE?"), "32;191");
    // 4 for the queued error, 32 for the enabled event, and 64 because the mask lets at least one
    // of them request service.
    EXPECT_EQ(instrument.Ask("*STB?"), std::to_string(4 + 32 + 64));
    instrument.session->Execute("*CLS");
    EXPECT_EQ(instrument.Ask("*STB?"), "0");
}

TEST(ScpiOperations, OpcQueryAnswersOnlyOnceTheSweepIsDone) {
    RecordingInstrument instrument;
    instrument.session->Execute(":SING;*OPC?");
    EXPECT_TRUE(instrument.session->waiting());
    EXPECT_EQ(instrument.TakeOutput(), "");
    // What the client sends meanwhile waits its turn.
    instrument.session->Execute(":CHAN1:SCAL 1;*IDN?");
    EXPECT_EQ(instrument.TakeLog(), "SINGLE");
    // Ending the sweep resumes the session: *OPC? answers first, then the held line runs, which
    // gives the order of the two output lines below.
    instrument.FinishSweeps();
    EXPECT_FALSE(instrument.session->waiting());
    EXPECT_EQ(instrument.TakeOutput(), "1\nVantor,Test,SN1,0.1\n");
    EXPECT_EQ(instrument.TakeLog(), "CHAN1:SCAL 1");
    // Finished operations stay listed in the fixture, so this call finishes the same one again.
    instrument.FinishSweeps();  // twice is harmless
    EXPECT_EQ(instrument.Ask("*OPC?"), "1");
}

TEST(ScpiOperations, WaiHoldsTheRestOfTheLineAndOpcSetsItsBit) {
    RecordingInstrument instrument;
    // *OPC answers nothing but sets bit 0 once the sweep ends. *ESR? stands behind *WAI, so it
    // reads that bit as 1.
    instrument.session->Execute(":SING;*OPC;*WAI;:CHAN2:SCAL 2;*ESR?");
    EXPECT_EQ(instrument.TakeLog(), "SINGLE");
    instrument.FinishSweeps();
    EXPECT_EQ(instrument.TakeLog(), "CHAN2:SCAL 2");
    EXPECT_EQ(instrument.TakeOutput(), "1\n");

    // *CLS forgets an *OPC still waiting.
    instrument.session->Execute(":SING;*OPC;*CLS");
    // With no *WAI in the line, *CLS ran while the sweep was still open; finishing it now must not
    // set the bit.
    instrument.FinishSweeps();
    EXPECT_EQ(instrument.Ask("*ESR?"), "0");
}

TEST(ScpiOperations, FinishingAfterTheClientLeftIsHarmless) {
    RecordingInstrument instrument;
    instrument.session->Execute(":SING;*OPC?");
    // The fixture still holds the operation after the session is gone, so finishing it must not
    // reach into the destroyed session.
    instrument.session.reset();
    instrument.FinishSweeps();
    EXPECT_EQ(instrument.TakeOutput(), "");
}

TEST(ScpiOperations, AClientSendingAheadForeverIsRefused) {
    RecordingInstrument instrument;
    // *WAI ends its line here, so each later line is held whole until the sweep finishes.
    instrument.session->Execute(":SING;*WAI");
    for (std::size_t i = 0; i < ScpiSession::kMostHeldMessages + 3; ++i) {
        instrument.session->Execute(":RUN");
    }
    instrument.FinishSweeps();
    std::string log = instrument.TakeLog();
    std::size_t runs = 0;
    for (std::size_t at = log.find("RUN"); at != std::string::npos; at = log.find("RUN", at + 1)) {
        ++runs;
    }
    EXPECT_EQ(runs, ScpiSession::kMostHeldMessages);
    // The empty message adds no error of its own; each of the three lines beyond the limit left
    // one -223.
    EXPECT_EQ(instrument.ErrorsOf(""), "-223 -223 -223");
}

TEST(ScpiInput, LinesArriveInPiecesTogetherAndWithCrLf) {
    RecordingInstrument instrument;
    // The cuts fall inside a header, between CR and LF, and inside a number's command, and one
    // piece carries the ends of several lines. The final *OPC? has no LF yet, so it stays
    // unanswered until the lone LF below.
    for (const char* piece : {"*ID", "N?\r", "\n:CHAN1:SC", "AL 1\n*OPC?\n*OPC?\r\n", "*OPC?"}) {
        instrument.session->Receive(piece, std::strlen(piece));
    }
    EXPECT_EQ(instrument.TakeOutput(), "Vantor,Test,SN1,0.1\n1\n1\n");
    EXPECT_EQ(instrument.TakeLog(), "CHAN1:SCAL 1");
    instrument.session->Receive("\n", 1);
    EXPECT_EQ(instrument.TakeOutput(), "1\n");
}

TEST(ScpiInput, AMegabyteLineIsRefusedWithinTheBoundAndTheNextIsServed) {
    ScpiInputBuffer buffer(1024);
    const std::string chunk(4096, 'A');
    // 256 chunks of 4096 bytes make one line of 1 MiB. The bound is checked after each chunk, so
    // the buffer may not grow even for a while.
    for (int i = 0; i < 256; ++i) {
        buffer.Append(chunk.data(), chunk.size());
        ASSERT_LE(buffer.pending(), 1024u);
    }
    buffer.Append("\n*IDN?\n", 7);
    ScpiInputLine line;
    // The whole refused line comes out as a single entry without text, once its LF has arrived.
    ASSERT_TRUE(buffer.Next(&line));
    EXPECT_TRUE(line.tooLong);
    EXPECT_TRUE(line.text.empty());
    ASSERT_TRUE(buffer.Next(&line));
    EXPECT_FALSE(line.tooLong);
    EXPECT_EQ(line.text, "*IDN?");
    EXPECT_FALSE(buffer.Next(&line));

    RecordingInstrument instrument;
    // A line of bare semicolons holds only empty commands, which raise no error, so the -223 below
    // can come only from its length.
    const std::string huge(1 << 20, ';');
    instrument.session->Receive(huge.data(), huge.size());
    instrument.session->Receive("\n*OPC?\n", 7);
    EXPECT_EQ(instrument.TakeOutput(), "1\n");
    EXPECT_EQ(instrument.ErrorsOf(""), "-223");
}

TEST(ScpiInput, BinaryGarbageLeavesTheSessionServing) {
    RecordingInstrument instrument;
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        // 151 is odd, so any 256 steps in a row give each byte value once. LF is among them, which
        // splits the garbage into many lines.
        garbage += static_cast<char>((i * 151 + 7) % 256);
    }
    instrument.session->Receive(garbage.data(), garbage.size());
    EXPECT_FALSE(instrument.session->errors().empty());
    const std::string after = "\n*CLS;*IDN?\n";
    instrument.session->Receive(after.data(), after.size());
    const std::string output = instrument.TakeOutput();
    const std::string identity = "Vantor,Test,SN1,0.1\n";
    ASSERT_GE(output.size(), identity.size());
    // Only the end is compared, because the garbage may have drawn answers of its own.
    EXPECT_EQ(output.substr(output.size() - identity.size()), identity);
    EXPECT_EQ(instrument.ErrorsOf(""), "");
}

}  // namespace
