// Saving a file the user named without ever losing the one it replaces.
#ifndef VANTOR_FILE_SAVE_H
#define VANTOR_FILE_SAVE_H

#include <wx/string.h>
#include <wx/window.h>

#include <cstddef>
#include <string>

/// Writes `data` next to `path` and renames it over `path` only once it is
/// whole and on disk, so an existing file is never lost to a failed write.
/// Returns an empty string on success, otherwise the reason.
std::string WriteWholeFile(const wxString& path, const void* data, std::size_t size);

/// Saves `data` at `path`; on failure tells the user which file and why.
bool SaveOrReport(wxWindow* parent, const wxString& path, const void* data, std::size_t size);

#endif  // VANTOR_FILE_SAVE_H
