/*
 * Reads a file the user chose into memory and checks text for UTF-8, reporting each fault as a
 * sentence to show and success as an empty string. ReadUserFile opens first, then checks kind and
 * size on the open descriptor, and fills bytes only when the whole file was read within the limit.
 */
#include "userFile.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string OpenFault(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "There is no such file.";
        case EACCES:
        case EPERM:
            return "Permission is denied: this user may not read it.";
        case ELOOP:
            return "It is a link that leads round in a circle.";
        default:
            return std::string("It cannot be opened: ") + std::strerror(error) + ".";
    }
}

std::string KindFault(mode_t mode) {
    if (S_ISDIR(mode))
        return "It is a folder, not a file.";
    if (S_ISFIFO(mode))
        return "It is a named pipe, not a file: it is not read.";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "It is a device, not a file: it is not read.";
    return "It is not a regular file: it is not read.";
}

// Closes the descriptor on every return path of ReadUserFile. Copying is barred because two owners
// would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

}  // namespace

std::string ReadUserFile(const std::string& path, std::size_t largest, const std::string& tooLarge,
                         std::string* bytes) {
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return OpenFault(errno);
    struct stat status;
    // Asked of the descriptor rather than the path, so the file checked is the one read even if
    // the path is replaced meanwhile.
    if (fstat(file.Get(), &status) != 0)
        return OpenFault(errno);
    if (!S_ISREG(status.st_mode))
        return KindFault(status.st_mode);
    if (static_cast<unsigned long long>(status.st_size) > largest)
        return tooLarge;
    // Read to the end rather than trust the size: a file may grow meanwhile.
    std::string read;
    char chunk[1 << 16];
    // Runs until the end of the file or until the limit is passed, so a file of exactly the
    // largest size is accepted, and at most one chunk beyond the limit is held.
    while (read.size() <= largest) {
        const ssize_t n = ::read(file.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string("It cannot be read: ") + std::strerror(errno) + ".";
        if (n == 0)
            break;
        read.append(chunk, static_cast<std::size_t>(n));
    }
    if (read.size() > largest)
        return tooLarge;
    *bytes = std::move(read);
    return std::string();
}

std::string Utf8Fault(const std::string& bytes) {
    const gchar* end = nullptr;
    if (g_utf8_validate_len(bytes.data(), bytes.size(), &end))
        return std::string();
    // On failure end points at the first byte that does not fit, so the offset lies inside the
    // text. The message counts from 1: "ab" followed by 0xFF gives offset 2 and "byte 3 (0xFF)".
    const std::size_t offset = static_cast<std::size_t>(end - bytes.data());
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[offset]));
    return "it is not UTF-8 text: byte " + std::to_string(offset + 1) + " (" + hex +
           ") is not a character of it (a file in another encoding, or not text)";
}
