#include "files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    char pattern[] = "/tmp/vantor-test-XXXXXX";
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
