/*
 * Saves a block of bytes so that a failed write leaves the old file in place. WriteWholeFile fills
 * a temporary file beside the target and renames it over the target once everything is written,
 * synced and closed. It returns the reason for a failure, or empty text for success, which
 * SaveOrReport turns into a message box and a bool.
 */
#include "fileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

std::string SystemReason(int error) {
    return std::strerror(error);
}

}  // namespace

std::string WriteWholeFile(const wxString& path, const void* data, size_t size) {
    // A link is followed, so that the file it names is the one replaced.
    wxFileName target(path);
    // realpath gives null for a file that does not exist yet, and the path is then used as given.
    // Its buffer comes from malloc, hence the free.
    if (char* real = ::realpath(std::string(path.fn_str()).c_str(), nullptr)) {
        target.Assign(wxString(real, *wxConvFileName));
        std::free(real);
    }
    const std::string targetName(target.GetFullPath().fn_str());
    // The temporary file shares the target's folder because rename cannot cross file systems.
    const std::string folder(target.GetPath().empty() ? std::string(".")
                                                      : std::string(target.GetPath().fn_str()));

    std::random_device seed;
    std::mt19937 pick(seed());
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Short whatever the target's name: a name near the 255-byte limit
        // must still be savable.
        tempName = folder + "/.vantor-" + std::to_string(pick() % 1000000) + ".tmp";
        fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try.
        if (fd < 0 && errno != EEXIST)
            return "cannot create a file in its folder: " + SystemReason(errno);
    }
    if (fd < 0)
        return "cannot create a file in its folder: " + SystemReason(EEXIST);

    std::string failure;
    // A file replaced keeps the permissions it had.
    struct stat existing;
    if (::stat(targetName.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0)
        failure = "cannot write it: " + SystemReason(errno);
    const char* bytes = static_cast<const char*>(data);
    size_t written = 0;
    // write may take fewer bytes than asked: with 10 to write and 4 taken, the next call starts at
    // byte 4 with 6 left.
    while (failure.empty() && written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = "cannot write it: " + SystemReason(n < 0 ? errno : ENOSPC);
        else
            written += static_cast<size_t>(n);
    }
    // Synced before the rename, or a crash could leave the target's name on incomplete data.
    if (failure.empty() && ::fsync(fd) != 0)
        failure = "cannot write it: " + SystemReason(errno);
    // Closed even after a failure, but the first reason is kept.
    if (::close(fd) != 0 && failure.empty())
        failure = "cannot write it: " + SystemReason(errno);
    if (failure.empty() && ::rename(tempName.c_str(), targetName.c_str()) != 0)
        failure = "cannot replace it: " + SystemReason(errno);
    if (!failure.empty())
        ::unlink(tempName.c_str());
    return failure;
}

bool SaveOrReport(wxWindow* parent, const wxString& path, const void* data, size_t size) {
    const std::string failure = WriteWholeFile(path, data, size);
    if (failure.empty())
        return true;
    wxMessageBox(wxString::Format("Could not save \"%s\":\n%s.", path, wxString::FromUTF8(failure)), "Vantor",
                 wxOK | wxICON_ERROR, parent);
    return false;
}
