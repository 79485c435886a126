#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

/// The application icon in all its sizes (16 to 256 px), from the bytes embedded in the program.
wxIconBundle VantorIcons();

/// The 150 × 50 product logo with its transparency.
wxBitmap VantorLogo();
