/*
 * Gives tests real files to work on: a temporary folder tied to an object's lifetime, whole-file
 * reads and writes, and the captured output of shell commands. Files are opened in binary mode, so
 * bytes pass through unchanged.
 */
#include "files.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    char pattern[] = "/tmp/vantor-test-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be a writable array. On failure the
    // path stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern))
        path = pattern;
}

TempFolder::~TempFolder() {
    if (!path.empty())
        fs::remove_all(path);
}

std::vector<std::string> TempFolder::Names() const {
    return SortedNames(path);
}

std::vector<std::string> SortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Appending by length keeps zero bytes in the output; a read of 0 ends the loop.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}
