/*
 * Packs rendered texts into one alpha texture and queues the quads that show them. SizeOf and Draw
 * both go through LabelOf, which renders and uploads a text the first time it is asked for and
 * then finds it in `labels` until Forget. A frame runs BeginFrame, then SizeOf and Draw as needed,
 * then Flush, with the same OpenGL context current throughout.
 */
#include "labelAtlas.h"

#include <GL/gl.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

#include "textPicture.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 512;

}  // namespace

void LabelAtlas::BeginFrame(double contentScale) {
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kWidth, kHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    }
    // Starting afresh between frames, once past row 256 of 512, makes it less likely that the
    // texture fills in the middle of one.
    if (scale != contentScale || nextY > kHeight / 2) {
        Forget();
        scale = contentScale;
    }
}

LabelAtlas::Size LabelAtlas::SizeOf(const std::string& text) {
    const Label& label = LabelOf(text);
    return {label.width, label.height};
}

// The reference holds until the next Forget, which a later call may bring about, so callers copy
// from it at once.
const LabelAtlas::Label& LabelAtlas::LabelOf(const std::string& text) {
    const auto found = labels.find(text);
    if (found != labels.end())
        return found->second;
    const wxFont font =
        wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Scaled(static_cast<float>(0.85 * scale));
    wxSize size;
    const std::vector<unsigned char> coverage = CoverageOfText(font, wxString::FromUTF8(text), &size);
    Label label;
    label.width = std::min(size.x, kWidth);
    label.height = std::min(size.y, kHeight);

    // Shelves of labels in one texture, which a frame draws in one batch.
    if (nextX + label.width > kWidth) {
        // With nextX at 1000, a label 40 wide would end at 1040, past 1024, so it opens a new
        // shelf below the tallest label of the last.
        nextX = 0;
        nextY += shelfHeight;
        shelfHeight = 0;
    }
    if (nextY + label.height > kHeight) {
        // Full: what is already placed for this frame is drawn first.
        Flush();
        Forget();
    }
    label.x = nextX;
    label.y = nextY;
    nextX += label.width;
    shelfHeight = std::max(shelfHeight, label.height);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are read without padding; at the default alignment of 4, a row of 5 bytes would be
    // taken as 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A label wider than the texture is cut: its rows are longer than it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, size.x);
    glTexSubImage2D(GL_TEXTURE_2D, 0, label.x, label.y, label.width, label.height, GL_ALPHA, GL_UNSIGNED_BYTE,
                    coverage.data());
    // The row length is context state, so it is put back for later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return labels.emplace(text, label).first->second;
}

// Clears the bookkeeping alone; the texels stay until overwritten. Queued labels still point at
// them, hence the Flush before this in LabelOf.
void LabelAtlas::Forget() {
    labels.clear();
    nextX = 0;
    nextY = 0;
    shelfHeight = 0;
}

void LabelAtlas::Draw(const std::string& text, double x, double y) {
    // LabelOf may flush and empty `pending`, but it runs before push_back, so the new entry is
    // kept. The entry holds a copy of the label, which outlasts `labels`.
    pending.push_back({LabelOf(text), std::round(x), std::round(y)});
}

void LabelAtlas::Flush() {
    if (pending.empty())
        return;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3ub(colour.Red(), colour.Green(), colour.Blue());
    const double w = kWidth;
    const double h = kHeight;
    glBegin(GL_QUADS);
    for (const Placed& p : pending) {
        // Texel positions become fractions of the texture: x 512 and width 256 span 0.5 to 0.75.
        const Label& l = p.label;
        glTexCoord2d(l.x / w, l.y / h);
        glVertex2d(p.left, p.top);
        glTexCoord2d((l.x + l.width) / w, l.y / h);
        glVertex2d(p.left + l.width, p.top);
        glTexCoord2d((l.x + l.width) / w, (l.y + l.height) / h);
        glVertex2d(p.left + l.width, p.top + l.height);
        glTexCoord2d(l.x / w, (l.y + l.height) / h);
        glVertex2d(p.left, p.top + l.height);
    }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    pending.clear();
}
