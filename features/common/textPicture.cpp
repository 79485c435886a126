/*
 * Draws text in white on a black bitmap and turns it into bytes for OpenGL. BitmapOfText feeds
 * both outputs: PictureOfText goes on through PictureOfBitmap to flipped RGBA rows, while
 * CoverageOfText keeps one byte per pixel in the image's own row order. Both take a pixel's
 * brightest channel as its coverage.
 */
#include "textPicture.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>

namespace {

/// `text` white on black, in a bitmap just its size (at least a pixel).
wxBitmap BitmapOfText(const wxFont& font, const wxString& text) {
    // A memory DC needs a bitmap selected before it can measure text, so a one-pixel one serves
    // until the size is known.
    wxBitmap measure(1, 1, 24);
    wxMemoryDC dc(measure);
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(text);
    wxBitmap bitmap(std::max(extent.x, 1), std::max(extent.y, 1), 24);
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(text, 0, 0);
    // Deselecting the bitmap releases it from the DC before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

wxFont CanvasTextFont(const wxWindow& canvas) {
    return canvas.GetFont().Scaled(static_cast<float>(0.9 * canvas.GetContentScaleFactor()));
}

TextPicture PictureOfBitmap(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    TextPicture picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    const unsigned char* rgb = image.GetData();
    for (int row = 0; row < picture.height; ++row) {
        // OpenGL draws the bottom row first.
        const unsigned char* from =
            rgb + static_cast<std::size_t>(picture.height - 1 - row) * picture.width * 3;
        unsigned char* to = &picture.pixels[static_cast<std::size_t>(row) * picture.width * 4];
        for (int x = 0; x < picture.width; ++x, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // On black the colour is already scaled by coverage, so a grey edge pixel (128, 128,
            // 128) gets alpha 128 and is premultiplied as it stands.
            to[3] = std::max({from[0], from[1], from[2]});
        }
    }
    return picture;
}

TextPicture PictureOfText(const wxFont& font, const wxString& text, double brightness) {
    TextPicture picture = PictureOfBitmap(BitmapOfText(font, text));
    if (brightness < 1.0) {
        // Alpha stays as it was, so dimmed text covers as much as bright: at 0.5 a white pixel
        // becomes (127, 127, 127, 255).
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            for (std::size_t c = 0; c < 3; ++c)
                picture.pixels[i + c] = static_cast<unsigned char>(picture.pixels[i + c] * brightness);
        }
    }
    return picture;
}

// `size` must not be null, as it is always written.
std::vector<unsigned char> CoverageOfText(const wxFont& font, const wxString& text, wxSize* size) {
    const wxImage image = BitmapOfText(font, text).ConvertToImage();
    *size = image.GetSize();
    const std::size_t pixels = static_cast<std::size_t>(size->x) * size->y;
    const unsigned char* rgb = image.GetData();
    std::vector<unsigned char> coverage(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        coverage[i] = std::max({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    return coverage;
}
