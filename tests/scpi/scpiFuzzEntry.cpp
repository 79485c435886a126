/*
 * Runs arbitrary bytes through a fresh session and reports whether its answers stay whole and it
 * still serves a client afterwards. The bytes go in as growing pieces, open sweeps are finished,
 * and a probe line then has to be answered. The test drives the same entry with seeded mixtures of
 * valid commands.
 */
#include "scpiFuzzEntry.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scpiFixture.h"

bool ScpiFuzzOne(const std::uint8_t* data, std::size_t size) {
    RecordingInstrument instrument;
    const char* bytes = reinterpret_cast<const char*>(data);
    // Pieces of 1, 2, 3... bytes, as a socket may split them.
    for (std::size_t at = 0, piece = 1; at < size; at += piece, ++piece) {
        // The last piece is clipped to what is left: 8 bytes arrive as 1, 2, 3 and 2.
        instrument.session->Receive(bytes + at, std::min(piece, size - at));
        if (!instrument.output.empty() && instrument.output.back() != '\n') {
            return false;
        }
    }
    instrument.FinishSweeps();
    instrument.TakeOutput();
    // The leading LF ends any line the input left open.
    const std::string probe = "\n*CLS;*OPC?\n";
    instrument.session->Receive(probe.data(), probe.size());
    // That leftover line may itself have started a sweep, which *OPC? then waits for.
    instrument.FinishSweeps();
    const std::string output = instrument.TakeOutput();
    return output.size() >= 2 && output.compare(output.size() - 2, 2, "1\n") == 0;
}

namespace {

// Valid commands cut, spliced and salted with random bytes: deterministic,
// so a failure here is reproduced by the same seed.
TEST(ScpiFuzz, MangledInputNeverBreaksTheSession) {
    const std::vector<std::string> seeds = {
        ":CHAN2:SCAL 500mV;OFFS -1.5\n",  ":DISP:TEXT \"a;b\"\"c\"\r\n",    ":SING;*OPC?;*WAI;:RUN\n",
        ":SOUR1:FREQ 1.5MHZ;:OUTP1 ON\n", "*ESE 255;*SRE 32;*STB?;*ESR?\n", ":MEAS:VPP? CHAN3;:SYST:ERR?\n",
    };
    std::mt19937 random(20270104);
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        std::size_t pieces = 1 + random() % 6;
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::string& seed = seeds[random() % seeds.size()];
            std::size_t from = random() % seed.size();
            // The + 1 lets a cut take nothing or the whole rest.
            input += seed.substr(from, random() % (seed.size() - from + 1));
            if (random() % 3 == 0) {
                input += static_cast<char>(random() % 256);
            }
        }
        ASSERT_TRUE(ScpiFuzzOne(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()))
            << "round " << round;
    }
}

}  // namespace
