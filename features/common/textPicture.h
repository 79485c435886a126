// Text for an OpenGL canvas: set by the toolkit on black, whose brightness is
// each pixel's coverage, so that drawn with that as its alpha it covers
// nothing but its letters (a trace, a grid line, another label).
#ifndef VANTOR_TEXT_PICTURE_H
#define VANTOR_TEXT_PICTURE_H

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/string.h>

#include <vector>

class wxWindow;

/// Premultiplied RGBA, bottom row first, as glDrawPixels takes it.
struct TextPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

/// The font the canvas layers write in: the canvas's own at 0.9, in device pixels.
wxFont CanvasTextFont(const wxWindow& canvas);
/// A picture drawn on black: each pixel keeps its colour, its alpha the
/// brightest of its channels.
TextPicture PictureOfBitmap(const wxBitmap& bitmap);
/// `text` in white scaled by `brightness` (0 to 1).
TextPicture PictureOfText(const wxFont& font, const wxString& text, double brightness = 1.0);
/// `text`'s coverage alone, top row first, and its size.
std::vector<unsigned char> CoverageOfText(const wxFont& font, const wxString& text, wxSize* size);

#endif  // VANTOR_TEXT_PICTURE_H
