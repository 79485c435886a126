#include "decoderAnnotationLayer.h"

#include <GL/gl.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

#include "VantorGraph.h"
#include "colours.h"
#include "decodersFeature.h"
#include "decodersWindow.h"
#include "horizontalControl.h"
#include "mainframe.h"

namespace {

/// The window while it has decoders on and the picture is Y-T; else null.
const DecodersWindow* Showing() {
    const DecodersWindow* window = OpenDecodersWindow();
    if (!window || !window->AnyOn() || VantorFrame->hcPanel->xyButton->GetValue())
        return nullptr;
    return window;
}

struct RowKey {
    int decoder;
    int row;
    bool operator<(const RowKey& o) const { return decoder != o.decoder ? decoder < o.decoder : row < o.row; }
    bool operator==(const RowKey& o) const { return decoder == o.decoder && row == o.row; }
};

}  // namespace

wxColour DecoderAnnotationLayer::LabelColour() {
    return wxColour(250, 250, 250);
}

wxColour DecoderAnnotationLayer::ClassColour(int annotationClass) {
    const double hue = std::fmod(0.07 + 0.381966 * annotationClass, 1.0);
    const wxImage::RGBValue rgb = wxImage::HSVtoRGB(wxImage::HSVValue(hue, 0.45, 0.95));
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

unsigned long DecoderAnnotationLayer::Revision() {
    return revision.Follow(Showing());
}

wxSize DecoderAnnotationLayer::TextExtent(wxDC& dc, const std::string& text) {
    // A sweep holds thousands of annotations and few distinct texts; each
    // measurement lays the text out anew.
    const auto [at, added] = extents.try_emplace(text);
    if (added)
        at->second = dc.GetTextExtent(wxString::FromUTF8(text));
    return at->second;
}

void DecoderAnnotationLayer::Render(const DecodersWindow& window, VantorGraphGL& canvas, int width) {
    const DecodeResult& result = window.LastResult();
    const auto& shown = window.RowsShown();
    std::vector<RowKey> rows;
    for (const Annotation& a : result.annotations) {
        if (a.decoder < static_cast<int>(shown.size()) && a.row < static_cast<int>(shown[a.decoder].size()) &&
            shown[a.decoder][a.row])
            rows.push_back({a.decoder, a.row});
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rowsDrawn = static_cast<int>(rows.size());
    pixels.clear();
    pixelsHeight = 0;
    const std::size_t samples = window.LastSamples();
    if (rows.empty() || width <= 0 || samples < 2)
        return;

    const int rowHeight = static_cast<int>(std::lround(VantorGraphGL::LineWidth(kRowHeight)));
    const int height = rowHeight * static_cast<int>(rows.size());
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(GraphBackground()));
    dc.Clear();
    dc.SetFont(canvas.GetFont().Scaled(static_cast<float>(0.8 * canvas.GetContentScaleFactor())));
    dc.SetTextForeground(*wxBLACK);
    // Each sample where the canvas draws it, in the part of the sweep it shows.
    const SweepSpan span = canvas.VisibleSpan();
    const double perSample =
        static_cast<double>(width - 1) / static_cast<double>(samples - 1) / span.Length();
    const double shift = span.begin * static_cast<double>(samples - 1) * perSample;
    const int pad = std::max(1, rowHeight / 9);
    int boxX0 = -1, boxX1 = -1, boxY = -1, boxClass = -1;
    for (const Annotation& a : result.annotations) {
        const auto found = std::lower_bound(rows.begin(), rows.end(), RowKey{a.decoder, a.row});
        if (found == rows.end() || !(*found == RowKey{a.decoder, a.row}))
            continue;
        const int y = static_cast<int>(found - rows.begin()) * rowHeight;
        const int x0 = static_cast<int>(std::lround(a.startSample * perSample - shift));
        const int x1 = std::max(x0 + 1, static_cast<int>(std::lround(a.endSample * perSample - shift)));
        if (x1 < 0 || x0 > width)
            continue;  // outside the part shown
        // Annotations narrower than a pixel land on the same box many times
        // over: each box and each colour is drawn once.
        if (!(x0 == boxX0 && x1 == boxX1 && y == boxY && a.annotationClass == boxClass)) {
            if (a.annotationClass != boxClass) {
                const wxColour colour = ClassColour(a.annotationClass);
                dc.SetPen(wxPen(colour.ChangeLightness(70)));
                dc.SetBrush(wxBrush(colour));
            }
            dc.DrawRectangle(x0, y + pad, x1 - x0, rowHeight - 2 * pad);
            boxX0 = x0;
            boxX1 = x1;
            boxY = y;
            boxClass = a.annotationClass;
        }
        // The longest text that fits, as the decoder offers them longest first.
        if (x1 - x0 <= 2 * pad)
            continue;
        for (const std::string& text : a.texts) {
            const wxSize extent = TextExtent(dc, text);
            if (extent.x + 2 * pad <= x1 - x0) {
                dc.DrawText(wxString::FromUTF8(text), (x0 + x1 - extent.x) / 2,
                            y + (rowHeight - extent.y) / 2);
                break;
            }
        }
    }
    // Each band named at its left end, as PulseView names its traces: the
    // decoder (numbered as in the window) and the row.
    dc.SetPen(wxPen(wxColour(120, 120, 120)));
    dc.SetBrush(wxBrush(LabelColour()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string label = window.RowLabel(rows[r].decoder, rows[r].row);
        const wxSize extent = TextExtent(dc, label);
        const int y = static_cast<int>(r) * rowHeight;
        dc.DrawRectangle(0, y + pad, extent.x + 4 * pad, rowHeight - 2 * pad);
        dc.DrawText(wxString::FromUTF8(label), 2 * pad, y + (rowHeight - extent.y) / 2);
    }
    dc.SelectObject(wxNullBitmap);

    extents.clear();  // the font goes with the DC

    const wxImage image = bitmap.ConvertToImage();
    pixelsHeight = height;
    pixels.resize(static_cast<std::size_t>(width) * height * 3);
    const unsigned char* rgb = image.GetData();
    for (int row = 0; row < height; ++row) {
        // OpenGL draws the bottom row first.
        std::copy_n(rgb + static_cast<std::size_t>(height - 1 - row) * width * 3,
                    static_cast<std::size_t>(width) * 3, &pixels[static_cast<std::size_t>(row) * width * 3]);
    }
}

void DecoderAnnotationLayer::Draw(VantorGraphGL& canvas) {
    const DecodersWindow* window = Showing();
    if (!window) {
        rowsDrawn = 0;
        return;
    }
    const int width = static_cast<int>(canvas.right - canvas.left);
    if (renderedRevision != revision.Current() || renderedWidth != width ||
        !(renderedSpan == canvas.VisibleSpan())) {
        Render(*window, canvas, width);
        renderedRevision = revision.Current();
        renderedWidth = width;
        renderedSpan = canvas.VisibleSpan();
    }
    if (pixels.empty())
        return;
    // At the foot of the picture or, moved there in the window, at its top.
    const int y = window->RowsAtTop() ? static_cast<int>(canvas.top) - 1 + pixelsHeight
                                      : static_cast<int>(canvas.bottom);
    glRasterPos2i(static_cast<int>(canvas.left), y);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(width, pixelsHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
