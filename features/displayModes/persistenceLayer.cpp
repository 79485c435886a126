/*
 * Keeps a fading picture of past traces for four inputs and draws it as one texture over the plot
 * area. AddSweep turns samples into pixel positions and feeds the images; Revision tells the
 * canvas when the picture differs from the last frame; Draw shades the images into one buffer and
 * uploads the lit part. They share `picture`, the settings the images were made under, which
 * FollowPicture brings up to date from AddSweep and Revision. Draw uses it as it stands, so
 * Revision has to come first in a frame.
 */
#include "persistenceLayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "completeSweep.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"

// The scales are compared exactly, as they are copied settings and not results of arithmetic.
// Channels that are off count as well, so changing the scale of a hidden input also clears the
// images.
bool PersistenceLayer::Picture::operator==(const Picture& o) const {
    for (int c = 0; c < 4; ++c) {
        if (on[c] != o.on[c] || mVdiv[c] != o.mVdiv[c] || mVmid[c] != o.mVmid[c])
            return false;
    }
    return width == o.width && height == o.height && xy == o.xy && rolling == o.rolling &&
           pictureChanges == o.pictureChanges;
}

PersistenceLayer::Picture PersistenceLayer::CurrentPicture() const {
    Picture p;
    p.width = static_cast<int>(canvas.width);
    p.height = static_cast<int>(canvas.height);
    p.xy = VantorFrame->hcPanel->xyButton->GetValue();
    p.rolling = canvas.RollsNow();
    p.pictureChanges = VantorFrame->dManager->pictureChanges;
    for (int c = 0; c < 4; ++c) {
        // The API numbers channels from 1, the arrays here from 0.
        Vantor_get_ChX_on(Vantor, c + 1, &p.on[c]);
        p.mVdiv[c] = VantorFrame->icPanels[c]->mVdiv;
        p.mVmid[c] = VantorFrame->icPanels[c]->mVmid;
    }
    return p;
}

// The steady clock does not jump when the system time is set, which would age the traces wrongly.
// Its zero point is arbitrary, so only differences between two readings mean something.
double PersistenceLayer::Now() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PersistenceLayer::SetPersistence(double newSeconds) {
    seconds = newSeconds;
    // The step in the revision is also what brings on the frame in which Draw deletes the texture
    // after switching off.
    ++revision;
    if (seconds <= 0) {
        // Off keeps no memory; the texture goes at the next frame, with the context current.
        for (PersistenceImage& image : images)
            image.Configure(0, 0, 0.0);
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<unsigned char>().swap(rgba);
        shaded = CellBox{};
        return;
    }
    // Taken now so that the next FollowPicture does not mistake the present settings for a change.
    picture = CurrentPicture();
    for (PersistenceImage& image : images)
        image.Configure(picture.width, picture.height, seconds);
}

void PersistenceLayer::Clear() {
    for (PersistenceImage& image : images)
        image.Clear();
    ++revision;
}

// New sizes need images of new dimensions, while any other change only makes the old traces wrong
// for the new scales. Going from 800x400 to 800x500 configures the images again; a changed mVdiv
// just clears them.
void PersistenceLayer::FollowPicture() {
    const Picture now = CurrentPicture();
    if (now == picture)
        return;
    const bool resized = now.width != picture.width || now.height != picture.height;
    picture = now;
    for (PersistenceImage& image : images) {
        if (resized)
            image.Configure(picture.width, picture.height, seconds);
        else
            image.Clear();
    }
    ++revision;
}

void PersistenceLayer::AddSweep(const CompleteSweep& sweep) {
    if (seconds <= 0)
        return;
    // Comes before any point is placed, so that traces of the old scales and of the new ones never
    // share an image.
    FollowPicture();
    if (picture.xy || picture.rolling || picture.width <= 0 || picture.height <= 0)
        return;
    const double now = Now();
    for (int c = 0; c < 4; ++c) {
        const std::vector<double>& volts = sweep.volts[c];
        if (!picture.on[c] || volts.empty())
            continue;
        const std::size_t n = volts.size();
        xs.resize(n);
        ys.resize(n);
        // Placed as the canvas places a sweep's samples, relative to the plot area.
        const double last = n > 1 ? static_cast<double>(n - 1) : 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = static_cast<float>(i / last * canvas.width);
            ys[i] = static_cast<float>(canvas.VoltsToY(volts[i], picture.mVdiv[c], picture.mVmid[c]) -
                                       canvas.top);
        }
        images[c].AddTrace(xs.data(), ys.data(), n, now);
    }
    ++revision;
}

float PersistenceLayer::BrightnessAt(int channel, int x, int y) const {
    if (seconds <= 0 || channel < 1 || channel > 4)
        return 0.0f;
    // The images start at the plot area's corner, not the canvas's: with canvas.left at 10, canvas
    // pixel 25 is column 15.
    return images[channel - 1].Brightness(x - static_cast<int>(canvas.left), y - static_cast<int>(canvas.top),
                                          Now());
}

unsigned long PersistenceLayer::Revision() {
    if (seconds <= 0)
        return revision;
    FollowPicture();
    // A fading picture changes with time alone, until its last trace is gone.
    if (seconds != PersistenceImage::kInfinite) {
        const double now = Now();
        const bool lit = std::any_of(images.begin(), images.end(),
                                     [now](const PersistenceImage& image) { return image.Lit(now); });
        // The first look after the last trace has faded counts as a change too, as the canvas
        // needs one more frame to remove it. From then on the revision rests until something is
        // added or changed.
        if (lit || wasLit)
            ++revision;
        wasLit = lit;
    }
    return revision;
}

void PersistenceLayer::Draw(VantorGraphGL&) {
    if (seconds <= 0) {
        if (texture != 0) {
            glDeleteTextures(1, &texture);
            texture = 0;
            textureWidth = textureHeight = 0;
        }
        return;
    }
    const int w = picture.width;
    const int h = picture.height;
    if (picture.xy || picture.rolling || w <= 0 || h <= 0)
        return;
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    if (rgba.size() != bytes) {
        rgba.assign(bytes, 0);
        shaded = CellBox{};
    }
    // Only what the last frame wrote needs clearing: traces cover little of the picture.
    if (!shaded.Empty()) {
        for (int y = shaded.y0; y <= shaded.y1; ++y)
            std::memset(&rgba[(static_cast<std::size_t>(y) * w + shaded.x0) * 4], 0,
                        static_cast<std::size_t>(shaded.x1 - shaded.x0 + 1) * 4);
    }
    const double now = Now();
    // Starts inside out, so the first box written replaces it in the min and max below. If no
    // channel writes anything it stays empty and nothing is drawn.
    CellBox box{w, -1, h, -1};
    for (int c = 0; c < 4; ++c) {
        if (!picture.on[c])
            continue;
        const wxColour& colour = canvas.chColors[c];
        const unsigned char rgb[3] = {colour.Red(), colour.Green(), colour.Blue()};
        const CellBox written = images[c].Shade(now, rgb, rgba.data());
        if (written.Empty())
            continue;
        box.x0 = std::min(box.x0, written.x0);
        box.x1 = std::max(box.x1, written.x1);
        box.y0 = std::min(box.y0, written.y0);
        box.y1 = std::max(box.y1, written.y1);
    }
    shaded = box;
    if (!box.Empty())
        DrawShaded(box);
}

// Uploads the box and draws it as one quad, a texel to a pixel. The rest of the texture may hold
// old or undefined content, as glTexImage2D is given no data, so the quad must not reach beyond
// the box.
void PersistenceLayer::DrawShaded(const CellBox& box) {
    const int w = picture.width;
    const int h = picture.height;
    glEnable(GL_TEXTURE_2D);
    if (texture == 0)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (textureWidth != w || textureHeight != h) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        textureWidth = w;
        textureHeight = h;
    }
    // Only the box the traces lit goes to the texture and the screen.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Makes OpenGL read the box out of the full-width buffer: with x0 at 100 and y0 at 50 it
    // starts at pixel 100 of row 50 and steps w pixels per row. The values are put back to their
    // defaults afterwards, because they would affect later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, box.x0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, box.y0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, box.x0, box.y0, box.x1 - box.x0 + 1, box.y1 - box.y0 + 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    // The colours are premultiplied by their coverage.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The box's corners are inclusive, hence the + 1: cells 10 to 19 are ten pixels, from left +
    // 10 to left + 20.
    const double x0 = canvas.left + box.x0, x1 = canvas.left + box.x1 + 1;
    const double y0 = canvas.top + box.y0, y1 = canvas.top + box.y1 + 1;
    const double s0 = static_cast<double>(box.x0) / w, s1 = static_cast<double>(box.x1 + 1) / w;
    const double t0 = static_cast<double>(box.y0) / h, t1 = static_cast<double>(box.y1 + 1) / h;
    glBegin(GL_QUADS);
    glTexCoord2d(s0, t0);
    glVertex2d(x0, y0);
    glTexCoord2d(s1, t0);
    glVertex2d(x1, y0);
    glTexCoord2d(s1, t1);
    glVertex2d(x1, y1);
    glTexCoord2d(s0, t1);
    glVertex2d(x0, y1);
    glEnd();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blending)
        glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
