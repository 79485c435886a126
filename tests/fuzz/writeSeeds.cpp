// Writes the fuzzers' seed corpora (corpus/<harness>/) from the program's own
// writers and the shapes the tests use: writeSeeds CORPUS_FOLDER.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "allSetupSections.h"
#include "sessionMembers.h"
#include "sigrokSession.h"

namespace fs = std::filesystem;

namespace {

// Each seed lands at folder/harness/name, replacing a file of that name. Binary mode matters
// because several seeds depend on exact bytes, such as the CRLF line ends and the zipped session.
// The stream is a temporary, so the file is closed when the statement ends.
void Write(const fs::path& folder, const std::string& harness, const std::string& name,
           const std::string& bytes) {
    fs::create_directories(folder / harness);
    std::ofstream(folder / harness / name, std::ios::binary) << bytes;
}

SetupSettings EverySetting() {
    SetupSettings setup;
    for (int i = 0; i < 4; ++i) {
        // The first field alternates, true for inputs 0 and 2, and the last runs -0.125, 0, 0.125,
        // 0.25, so the seed holds both flags and negative, zero and positive values.
        setup.inputs[i] = {i % 2 == 0, kSetupSensitivities[i], 0.125 * (i - 1)};
    }
    setup.microsecondsPerDivision = 500;
    setup.xyDisplay = false;
    setup.xInput = 2;
    setup.yInput = 3;
    setup.trigger = {true, 2, false, -0.75};
    setup.runMode = 2;
    setup.analogOutputs[0] = {true, true, false, 1234.5, 3.25};
    setup.pulseOutputs[1] = {false, 3.7, 99};
    setup.normalTriggerMode = true;
    // JSON has no number for infinity, so this seed carries whatever form WriteSetup gives it,
    // which a finite value would not exercise.
    setup.persistenceSeconds = std::numeric_limits<double>::infinity();
    setup.averageDepth = 64;
    setup.roll = true;
    setup.measurements = {true, true, 3, std::array<double, 2>{0.001, 0.0042},
                          std::array<double, 2>{-1.5, 2.25}};
    setup.spectrum = {true, 3, 1, true, false, 0.25, 1.5, 2, 37};
    setup.decoders.open = true;
    setup.decoders.decoders = std::vector<SetupDecoder>{
        {"uart", -1, {{"rx", 3}}, {{"baudrate", "9600"}, {"parity", "even"}}, {}, true},
    };
    setup.decoders.thresholds[2] = {4, -0.25, 1.75};
    return setup;
}

// Every channel and the logic hold four samples, one logic byte per sample. The single logic name
// uses bit 0, so the bytes are just 0 or 1; they are set by hand, not derived from the voltages.
SessionContent TwoInputsAndLogic() {
    SessionContent content;
    content.intervalS = 20e-6;
    content.analog = {{"CH1", {0.0, 1.25, -4.999, 2.5}}, {"CH3", {0.5, 0.5, 0.5, -0.5}}};
    content.logic = {0, 1, 1, 0};
    content.logicNames = {"uart.rx"};
    return content;
}

/// The members of a session file, for the harness that zips them itself.
SessionMembers MembersOf(const std::string& bytes) {
    SessionMembers members;
    // The 0 tells libzip neither to copy nor to free the buffer, so `bytes` has to outlive the
    // archive; it does, as the archive is discarded before returning.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, nullptr) : nullptr;
    if (!archive)
        return members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        // The entry is opened only once its stat succeeded, since both the name and the size used
        // below come from `stat`. An entry that fails either step is left out.
        zip_file_t* file =
            zip_stat_index(archive, i, 0, &stat) == 0 ? zip_fopen_index(archive, i, 0) : nullptr;
        if (!file)
            continue;
        std::string content(stat.size, '\0');
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // `stat.name` points into the archive's memory; the pair copies it into its own string, so
        // the members stay valid after the discard.
        members.emplace_back(stat.name, content);
    }
    // Discarding closes the archive without writing anything back and releases the source it took
    // over when it was opened.
    zip_discard(archive);
    return members;
}

// `items` is inserted as raw markup, which lets a caller pass an item lacking the usual parts.
std::string Feed(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Vantor</title>" +
           items + "</channel></rss>";
}

// CDATA keeps the notes literal to the XML parser: `&amp;` stays five characters and tags are not
// parsed as elements. Notes must not contain `]]>`, which would end the section early.
std::string Item(const std::string& version, const std::string& notes) {
    return "<item><title>Vantor " + version + "</title><description><![CDATA[" + notes +
           "]]></description><enclosure url=\"https://downloads.example.org/vantor-" + version +
           ".tar.gz\" sparkle:version=\"" + version + "\" sparkle:os=\"linux\" length=\"1000\"/></item>";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: writeSeeds CORPUS_FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1];

    Write(folder, "setupFileFuzzer", "every-setting.vantor", WriteSetup(EverySetting()));
    Write(folder, "setupFileFuzzer", "empty.vantor", WriteSetup(SetupSettings()));
    // Written by hand rather than by WriteSetup; the second decoder's `stackedOn` of 0 refers to
    // the first entry in the list, the i2c one.
    Write(folder, "setupFileFuzzer", "stacked-decoders.vantor",
          R"({"format": "Vantor setup", "version": 1, "windows": {"decoders": {"decoders": [)"
          R"({"id": "i2c", "channels": {"scl": 0, "sda": 1}}, {"id": "eeprom24xx", "stackedOn": 0}]}}})");

    // Rows are 0.02 ms apart, and the last two leave the third column empty after its comma, so Ch
    // 3 has fewer values than Ch 1.
    Write(folder, "referenceCsvFuzzer", "milliseconds.csv",
          "Time (ms), Ch 1 (volts), Ch 3 (volts)\r\n  0.00000,       1.2500,      -0.0040\r\n"
          "  0.02000,       1.5000,\r\n  0.04000,      -4.9990,\r\n");
    // `nan` is text that the C library's number parsing accepts, so it tests more than plain
    // letters would.
    Write(folder, "referenceCsvFuzzer", "not-a-number.csv", "Time (ms), Ch 1 (volts)\n0,nan\n1,1\n");
    // The time unit here is seconds, with rows 5 ms apart, and input 4 is the only one present.
    Write(folder, "referenceCsvFuzzer", "seconds.csv",
          "Time  (s), Ch 4 (volts)\n  0.00000, 1\n  0.00500, 2\n");

    std::string error;
    const std::string session = SigrokSessionBytes(TwoInputsAndLogic(), &error);
    if (session.empty()) {
        std::cerr << "writeSeeds: " << error << "\n";
        return 1;
    }
    Write(folder, "sigrokSessionFuzzer", "two-inputs-and-logic.sr", session);
    // This harness zips its input itself, so it gets the same session unpacked into
    // length-prefixed members. That format holds names of up to 255 bytes and contents of up to
    // 65535; 300 bytes would be stored as length bytes 0x2C 0x01.
    Write(folder, "sigrokMembersFuzzer", "two-inputs-and-logic.members", JoinMembers(MembersOf(session)));

    Write(folder, "releaseFeedFuzzer", "two-releases.xml",
          Feed(Item("0.9.0", "<p>Faster sweeps &amp; more</p><ul><li>Less noise</li></ul>") +
               Item("0.8.2", "")));
    Write(folder, "releaseFeedFuzzer", "no-release.xml", Feed("<item><title>no enclosure</title></item>"));
    // The description is an entity whose replacement text is itself markup, and this root element
    // does not declare the `sparkle` prefix that the enclosure uses.
    Write(folder, "releaseFeedFuzzer", "entity-in-a-doctype.xml",
          "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY notes \"<b>bold</b>\">]><rss><channel>"
          "<item><description>&notes;</description><enclosure url=\"https://example.org/\" "
          "sparkle:version=\"1.0\"/></item></channel></rss>");
    // The channel's end tag arrives while the title and item are still open, so this is not
    // well-formed XML.
    Write(folder, "releaseFeedFuzzer", "malformed.xml", "<rss><channel><item><title>broken</channel>");

    Write(folder, "controlSocketFuzzer", "every-command.txt",
          "plug\nunplug\nreplug 0.5\nsleep\nwake\nshort\novercurrent\ncomm-error\nfw 0.9\nfw "
          "1.40\nstate\nbogus\n");
    // A line break splits `state` in two, and the final `wake` has no newline: only the harness
    // shutting down its sending side marks its end.
    Write(folder, "controlSocketFuzzer", "pieces-and-no-newline.txt", "sta\r\nte\nwake");
    // The `state` after the 300 characters gives the server another command to deal with once the
    // long line is over.
    Write(folder, "controlSocketFuzzer", "line-too-long.txt", std::string(300, 'x') + "\nstate\n");

    Write(folder, "simOptionsFuzzer", "every-option.txt",
          "absent,asleep,fw=0.95,loader-after=1,replug-after=0.5,seed=9,speed=4,noise=0.01,unpaced");
    // The pattern's own text contains a comma, in `Hi, there`, although commas also separate the
    // options.
    Write(folder, "simOptionsFuzzer", "patterns.txt",
          "noise=0.001,pattern=1 i2c 2 100k write 50 01 02 03; 4 uart 9600 Hi, there");
    return 0;
}
