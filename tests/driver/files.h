// Real files for the tests that save and read them, and the output of the
// commands that read them too.
#ifndef VANTOR_FILES_H
#define VANTOR_FILES_H

#include <filesystem>
#include <string>
#include <vector>

/// A fresh folder under /tmp, removed with everything in it when it goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// The names of the files in it, sorted.
    std::vector<std::string> Names() const;

    std::filesystem::path path;
};

/// The names of the files in `folder`, sorted.
std::vector<std::string> SortedNames(const std::filesystem::path& folder);
/// The file's bytes; empty if it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);
/// What a shell command prints, its standard error with it.
std::string CommandOutput(const std::string& command);

#endif  // VANTOR_FILES_H
