// What a window manager does to the program's windows, through the X server.
#ifndef VANTOR_WINDOW_MANAGER_H
#define VANTOR_WINDOW_MANAGER_H

#include <wx/string.h>

/// Sends WM_DELETE_WINDOW to this process's top-level window titled `title`,
/// as a window manager's close button does; GTK reads it with the next
/// events. False if no such window is on the screen.
bool SendCloseRequest(const wxString& title);

#endif  // VANTOR_WINDOW_MANAGER_H
