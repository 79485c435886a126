// Session files as sigrok-cli reads them back: the rate, the channels' names
// and every sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sigrokSession.h"

namespace {

// Runs a shell command and returns what it printed. Standard error is mixed in, so that a
// complaint from the tool shows up in the text of a failed check. If the pipe can't be opened the
// result is empty.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Owns a file in /tmp for the length of a test. mkstemp creates it and fills in the X's of the
// name; the descriptor is closed at once because the file is used by its path, and the destructor
// deletes it.
struct TempFile {
    TempFile() {
        char name[] = "/tmp/vantor-session-XXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        path = name;
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

}  // namespace

TEST(SigrokSession, ReadBackBySigrokCli) {
    SessionContent content;
    // An interval of 312.5 ns, which has to read back as exactly 3200000 Hz.
    content.intervalS = 1.0 / 3.2e6;
    std::vector<double> a, b;
    for (int i = 0; i < 1000; ++i) {
        a.push_back(0.001 * i - 0.25);
        b.push_back(i % 7 == 0 ? 3.3 : -1.5);
        // Bit 0 changes every 10 samples and bit 2 every 3, while bits 1 and 3 stay 0. Sample 13
        // gives 1 and sample 33 gives 5, so swapped or shifted channels would show.
        content.logic.push_back(static_cast<uint8_t>((i / 10) % 2 | ((i / 3) % 2) << 2));
    }
    content.analog = {{"Ch1", a}, {"Ch3", b}};
    content.logicNames = {"L1", "L2", "L3", "L4"};
    std::string error;
    const std::string bytes = SigrokSessionBytes(content, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    TempFile file;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before sigrok-cli opens it.
    std::ofstream(file.path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const std::string show = Output("sigrok-cli -i " + file.path + " --show");
    EXPECT_NE(show.find("Samplerate: 3200000"), std::string::npos) << show;
    for (const char* name : {"L1: logic", "L4: logic", "Ch1: analog", "Ch3: analog"})
        EXPECT_NE(show.find(name), std::string::npos) << show;

    // Analog values as float32 gives them back, every sample, in order.
    std::istringstream csv(Output("sigrok-cli -i " + file.path + " -C Ch1,Ch3 -O csv"));
    std::string line;
    std::vector<std::pair<double, double>> read;
    while (std::getline(csv, line)) {
        // Past the comments, the titles and the units line.
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        double x = 0, y = 0;
        char comma = 0;
        std::istringstream cells(line);
        cells >> x >> comma >> y;
        read.emplace_back(x, y);
    }
    // An ASSERT, since the loop below indexes both lists by the same i.
    ASSERT_EQ(read.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_FLOAT_EQ(read[i].first, static_cast<float>(a[i])) << i;
        EXPECT_FLOAT_EQ(read[i].second, static_cast<float>(b[i])) << i;
    }

    // The logic levels bit for bit. (sigrok-cli's CSV output repeats the
    // logic rows once per analog channel: read back from a file with one.)
    content.analog.resize(1);
    const std::string oneAnalog = SigrokSessionBytes(content, &error);
    std::ofstream(file.path, std::ios::binary | std::ios::trunc)
        .write(oneAnalog.data(), static_cast<std::streamsize>(oneAnalog.size()));
    std::istringstream logic(Output("sigrok-cli -i " + file.path + " -C L1,L3 -O csv:header=false"));
    std::size_t sample = 0;
    int wrong = 0;
    while (std::getline(logic, line)) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;  // comments and the units line
        // A row such as "1,0" has L1 at character 0 and L3 at character 2.
        const int l1 = line[0] - '0', l3 = line[2] - '0';
        // The bounds test comes first, so a surplus row counts as wrong without reading past the
        // end. Missing rows are caught by the count after the loop.
        wrong += sample >= content.logic.size() || l1 != (content.logic[sample] & 1) ||
                 l3 != ((content.logic[sample] >> 2) & 1);
        ++sample;
    }
    EXPECT_EQ(sample, content.logic.size());
    EXPECT_EQ(wrong, 0);
}

// Failure is told by empty bytes together with a message in `error`.
TEST(SigrokSession, NothingToSaveIsAnError) {
    std::string error;
    EXPECT_TRUE(SigrokSessionBytes(SessionContent{}, &error).empty());
    EXPECT_FALSE(error.empty());
}
