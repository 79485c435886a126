// Reading a file the user picked: a regular file is read whole up to the
// limit; anything else is refused with a reason, without waiting on a pipe
// or reading a device; text that is not UTF-8 is named at its first bad byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files.h"
#include "userFile.h"

namespace {

constexpr std::size_t kLimit = 100000;
const std::string kTooLarge = "It is too large.";

/// What ReadUserFile says of `path`; `bytes` shows whether it was left alone.
std::string Refusal(const std::string& path, std::string* bytes) {
    *bytes = "untouched";
    return ReadUserFile(path, kLimit, kTooLarge, bytes);
}

}  // namespace

TEST(UserFile, ARegularFileIsReadWholeUpToTheLimit) {
    TempFolder folder;
    const std::string exact(kLimit, 'x');
    WriteFile(folder.path / "exact", exact);
    WriteFile(folder.path / "over", exact + "y");
    WriteFile(folder.path / "empty", "");
    std::string bytes;
    EXPECT_EQ(ReadUserFile((folder.path / "exact").string(), kLimit, kTooLarge, &bytes), "");
    EXPECT_EQ(bytes, exact);
    EXPECT_EQ(ReadUserFile((folder.path / "empty").string(), kLimit, kTooLarge, &bytes), "");
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(Refusal((folder.path / "over").string(), &bytes), kTooLarge);
    EXPECT_EQ(bytes, "untouched");
}

TEST(UserFile, WhatIsNoRegularFileIsRefusedWithoutReadingIt) {
    TempFolder folder;
    const std::string pipe = (folder.path / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    // A pipe held the window until something wrote to it; /dev/zero filled
    // the memory, its size reading 0.
    const Case cases[] = {
        {pipe, "It is a named pipe, not a file: it is not read."},
        {"/dev/zero", "It is a device, not a file: it is not read."},
        {folder.path.string(), "It is a folder, not a file."},
        {(folder.path / "missing").string(), "There is no such file."},
        {(folder.path / "missing" / "below").string(), "There is no such file."},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(Refusal(c.path, &bytes), c.reason) << c.path;
        EXPECT_EQ(bytes, "untouched") << c.path;
    }
}

TEST(UserFile, AFileThisUserMayNotReadSaysSo) {
    TempFolder folder;
    const std::string path = (folder.path / "private").string();
    WriteFile(path, "secret");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
    // The tests may run as root, whom no mode stops: a child of another user reads it.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(answer[0]);
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(2);
        std::string bytes;
        const std::string why = ReadUserFile(path, kLimit, kTooLarge, &bytes);
        _exit(write(answer[1], why.data(), why.size()) == static_cast<ssize_t>(why.size()) ? 0 : 3);
    }
    close(answer[1]);
    char said[256] = {};
    const ssize_t n = read(answer[0], said, sizeof said - 1);
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::string(said, n > 0 ? n : 0), "Permission is denied: this user may not read it.");
}

TEST(UserFile, TextThatIsNotUtf8IsNamedAtItsFirstBadByte) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string fault;
    };
    const std::string tail = ") is not a character of it (a file in another encoding, or not text)";
    const Case cases[] = {
        {"UTF-8", "Time (ms), \xc2\xb5s\n", ""},
        {"a stray byte", "{\"format\": \xff}", "it is not UTF-8 text: byte 12 (0xFF" + tail},
        {"Latin-1", "caf\xe9", "it is not UTF-8 text: byte 4 (0xE9" + tail},
        {"UTF-16", std::string("\xff\xfe{\0", 4), "it is not UTF-8 text: byte 1 (0xFF" + tail},
        {"a sequence cut short", "ok \xe2\x82", "it is not UTF-8 text: byte 4 (0xE2" + tail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Fault(c.bytes), c.fault) << c.what;
}
