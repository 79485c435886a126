#include "appImages.h"

#include <wx/icon.h>
#include <wx/image.h>

#include "embeddedImages.h"

namespace {

// NewFromPNGData decodes through wxImage, which needs the PNG handler even if the app never registered one.
wxBitmap Decode(const EmbeddedImage& png) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    return wxBitmap::NewFromPNGData(png.data, png.size);
}

}  // namespace

wxIconBundle VantorIcons() {
    wxIconBundle icons;
    for (std::size_t i = 0; i < kEmbeddedIconCount; ++i) {
        wxIcon icon;
        icon.CopyFromBitmap(Decode(kEmbeddedIcons[i]));
        icons.AddIcon(icon);
    }
    return icons;
}

wxBitmap VantorLogo() {
    return Decode(kEmbeddedLogo);
}
