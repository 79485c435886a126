#include "VantorGraph.h"

#include <GL/glu.h>
#include <GL/glx.h>
#include <GL/glxext.h>
#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "VantorAPI.h"
#include "completeSweep.h"
#include "cursorLayer.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "screenScale.h"
#include "traceDecimation.h"
#include "triggerControl.h"

wxDEFINE_EVENT(VANTOR_CURSORS_MOVED, wxCommandEvent);
wxDEFINE_EVENT(VANTOR_SPAN_CHANGED, wxCommandEvent);

bool TraceCursors::operator==(const TraceCursors& o) const {
    return on == o.on && channel == o.channel && trace == o.trace && seconds[0] == o.seconds[0] &&
           seconds[1] == o.seconds[1] && volts[0] == o.volts[0] && volts[1] == o.volts[1];
}

int RotateTraceLists(plotDataList& old, plotDataList& fresh, int sweepLength, int samplesPerDiv,
                     bool withGap) {
    // A sweep spans 12 screen divisions; the gap is a fifth of one of them.
    const int gap = withGap ? sweepLength / (12 * samplesPerDiv) * (samplesPerDiv / 5) : 0;
    old.listlock();
    fresh.listlock();
    old.swap_locked(&fresh);
    fresh.clear_locked();
    for (int removed = 0; removed < gap && !old.empty_locked(); ++removed)
        old.pop_front_locked();
    fresh.listunlock();
    old.listunlock();
    return gap;
}

wxBEGIN_EVENT_TABLE(VantorGraphGL, wxGLCanvas)
    EVT_MOTION(VantorGraphGL::mouseMoved)
    EVT_LEFT_DOWN(VantorGraphGL::mouseDown)
    EVT_LEFT_UP(VantorGraphGL::mouseReleased)
    EVT_RIGHT_DOWN(VantorGraphGL::rightClick)
    EVT_MIDDLE_DOWN(VantorGraphGL::middleButton)
    EVT_MIDDLE_UP(VantorGraphGL::middleButton)
    EVT_LEAVE_WINDOW(VantorGraphGL::mouseLeftWindow)
    EVT_SIZE(VantorGraphGL::resized)
    EVT_KEY_DOWN(VantorGraphGL::keyPressed)
    EVT_KEY_UP(VantorGraphGL::keyReleased)
    EVT_MOUSEWHEEL(VantorGraphGL::mouseWheelMoved)
    EVT_PAINT(VantorGraphGL::render)
wxEND_EVENT_TABLE()

namespace {
constexpr int kRepaintMs = 16;
/// At most this many samples a division, each sample of a zoomed trace is
/// marked with a dot, as the line between them no longer shows where they are.
constexpr double kMarkedPerDivision = 10.0;
/// The side of a sample's mark, in 96-dpi pixels.
constexpr double kMarkSize = 4.0;

/// Whether the display's OpenGL renderer is a hardware one. Mesa says so
/// without a context; a display that cannot tell is taken to be accelerated.
bool RendererIsAccelerated() {
    static const bool accelerated = [] {
        const wxDisplayInfo display = wxGetDisplayInfo();
        if (display.type != wxDisplayX11 || !display.dpy)
            return true;
        auto* query = reinterpret_cast<PFNGLXQUERYRENDERERINTEGERMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
        auto* x = static_cast<Display*>(display.dpy);
        const int screen = DefaultScreen(x);
        // Mesa answers the query only once GLX has set up the screen, which
        // asking for its extensions does; otherwise the answer depends on
        // whether the toolkit happened to touch GLX first, and a software
        // renderer could end up with a multisampled visual.
        const char* extensions = glXQueryExtensionsString(x, screen);
        if (!extensions || !std::strstr(extensions, "GLX_MESA_query_renderer"))
            return true;
        unsigned int value = 1;
        if (!query || !query(x, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &value))
            return true;
        return value != 0;
    }();
    return accelerated;
}

/// The requested attributes, without multisampling where the display offers
/// no such visual, or where a software renderer would draw it: Mesa's drop the
/// short, nearly flat segments a quiet trace is made of, and paying for four
/// samples a pixel would take most of the frame.
std::vector<int> SupportedAttributes(const int* attribList) {
    std::vector<int> attributes;
    for (const int* a = attribList; *a != 0; ++a)
        attributes.push_back(*a);
    attributes.push_back(0);
    if (RendererIsAccelerated() && wxGLCanvas::IsDisplaySupported(attributes.data()))
        return attributes;

    std::vector<int> plain;
    for (size_t i = 0; attributes[i] != 0; ++i) {
        if (attributes[i] == WX_GL_SAMPLE_BUFFERS || attributes[i] == WX_GL_SAMPLES) {
            ++i;  // skip the value as well
            continue;
        }
        plain.push_back(attributes[i]);
    }
    plain.push_back(0);
    return plain;
}

}  // namespace

void VantorGraphGL::UseColour(const wxColour& colour) {
    glColor4ub(colour.Red(), colour.Green(), colour.Blue(), 255);
}

GLfloat VantorGraphGL::LineWidth(double w) {
    return static_cast<GLfloat>(ScreenPpiX() * ScreenScaleFactor() * w / 96.0);
}

VantorGraphGL::VantorGraphGL(wxWindow* parent, wxColour* chColors, int* attribList)
    : wxGLCanvas(parent, wxID_ANY, SupportedAttributes(attribList).data(), wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE, "GLCanvas", wxNullPalette),
      chColors(chColors),
      smoothLines(RendererIsAccelerated()) {
    m_context = new wxGLContext(this);
    refreshTimer = new wxTimer(this, wxID_ANY);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &VantorGraphGL::OnCaptureLost, this);
    Bind(wxEVT_TIMER, &VantorGraphGL::OnTimer, this, refreshTimer->GetId());
    // Settings and layers change on the GUI thread, in its event handlers; the
    // canvas looks once the handlers of a wake-up are done.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, &VantorGraphGL::OnIdle, this);
    for (int c = 0; c < 4; ++c) {
        newTraceData[c].WatchChanges(this);
        oldTraceData[c].WatchChanges(this);
    }
    cursorLayer =
        static_cast<CursorLayer*>(AddLayer(std::make_unique<CursorLayer>(*this), LayerPlace::OverTraces));
}

CanvasLayer* VantorGraphGL::AddLayer(std::unique_ptr<CanvasLayer> layer, LayerPlace place) {
    layers.push_back(PlacedLayer{place, std::move(layer)});
    return layers.back().layer.get();
}

void VantorGraphGL::DrawLayers(LayerPlace place) {
    for (PlacedLayer& placed : layers) {
        if (placed.place == place)
            placed.layer->Draw(*this);
    }
}

VantorGraphGL::~VantorGraphGL() {
    ActivateRenderLoop(false);
    delete refreshTimer;
    delete m_context;
}

void VantorGraphGL::ActivateRenderLoop(bool on) {
    if (on == renderLoopOn)
        return;
    renderLoopOn = on;
    if (on)
        RequestRepaint();
    else
        StopTicks();
}

bool VantorGraphGL::Show(bool show) {
    const bool changed = wxGLCanvas::Show(show);
    if (show) {
        RequestRepaint();
    } else {
        repaintPending = false;  // a paint asked for while hidden never comes
        StopTicks();
    }
    return changed;
}

void VantorGraphGL::StopTicks() {
    // Nothing can be drawn until the canvas is shown or switched on again,
    // and each of those asks for a repaint: until then a list change need
    // not wake anything.
    watching.exchange(true, std::memory_order_acq_rel);
    refreshTimer->Stop();
}

void VantorGraphGL::ListChanged() {
    // Any thread, under the list's lock. An exchange rather than a plain
    // load: it reads the flag as the GUI thread last left it, so a change
    // either sees the ticks stopped and wakes them, or the GUI thread's
    // clearing of the flag sees the change.
    if (!watching.exchange(true, std::memory_order_acq_rel))
        CallAfter(&VantorGraphGL::RequestRepaint);
}

void VantorGraphGL::RequestRepaint() {
    if (!renderLoopOn || !IsShown() || refreshTimer->IsRunning())
        return;
    watching.exchange(true, std::memory_order_acq_rel);
    refreshTimer->Start(kRepaintMs, wxTIMER_CONTINUOUS);
}

void VantorGraphGL::ShowLayerChange() {
    if (!refreshTimer->IsRunning())
        Refresh(false);
}

void VantorGraphGL::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (renderLoopOn && IsShown() && !refreshTimer->IsRunning() && FrameOutdated())
        RequestRepaint();
}

bool VantorGraphGL::FrameOutdated() {
    return !drawnValid || !(CurrentInputs() == drawn);
}

void VantorGraphGL::AskForPaint() {
    // On a busy machine the paint can come after the next tick; that tick
    // must not ask for the same frame a second time.
    repaintPending = true;
    Refresh(true, nullptr);
}

void VantorGraphGL::OnTimer(wxTimerEvent&) {
    if (!renderLoopOn || !IsShown()) {
        StopTicks();
        return;
    }
    if (repaintPending)
        return;
    if (FrameOutdated()) {
        AskForPaint();
        return;
    }
    // Nothing new: the ticks stop. The flag is cleared before the last look,
    // so that a list changed after that look wakes the canvas again.
    watching.exchange(false, std::memory_order_acq_rel);
    if (FrameOutdated()) {
        watching.exchange(true, std::memory_order_acq_rel);
        AskForPaint();
        return;
    }
    refreshTimer->Stop();
}

bool VantorGraphGL::FrameInputs::operator==(const FrameInputs& o) const {
    for (int c = 0; c < 4; ++c) {
        if (channelOn[c] != o.channelOn[c] || mVdiv[c] != o.mVdiv[c] || mVmid[c] != o.mVmid[c] ||
            newChanges[c] != o.newChanges[c] || oldChanges[c] != o.oldChanges[c])
            return false;
    }
    return w == o.w && h == o.h && xy == o.xy && xCh == o.xCh && yCh == o.yCh && xPick == o.xPick &&
           yPick == o.yPick && offeredRevisions == o.offeredRevisions && triggerOn == o.triggerOn &&
           triggerSource == o.triggerSource && triggerLevel == o.triggerLevel &&
           triggerDelay == o.triggerDelay && layerRevisions == o.layerRevisions && rolling == o.rolling &&
           shown == o.shown && shownRevision == o.shownRevision && span == o.span;
}

VantorGraphGL::FrameInputs VantorGraphGL::CurrentInputs() {
    FrameInputs in;
    in.w = graphWidth();
    in.h = graphHeight();
    in.xy = VantorFrame->hcPanel->xyButton->GetValue();
    in.xCh = VantorFrame->hcPanel->GetXData();
    in.yCh = VantorFrame->hcPanel->GetYData();
    if (in.xy) {
        in.xPick = VantorFrame->hcPanel->GetXPick();
        in.yPick = VantorFrame->hcPanel->GetYPick();
        for (const OfferedTrace& trace : VantorFrame->OfferedTraces())
            in.offeredRevisions += trace.revision;
    }
    for (int c = 0; c < 4; ++c) {
        if (!in.xy)
            Vantor_get_ChX_on(Vantor, c + 1, &in.channelOn[c]);
        in.mVdiv[c] = VantorFrame->icPanels[c]->mVdiv;
        in.mVmid[c] = VantorFrame->icPanels[c]->mVmid;
        in.newChanges[c] = newTraceData[c].changes();
        in.oldChanges[c] = oldTraceData[c].changes();
    }
    in.triggerOn = !in.xy && VantorFrame->tcPanel->IsOn();
    if (in.triggerOn) {
        Vantor_get_trigger_source(Vantor, &in.triggerSource);
        Vantor_get_trigger_level(Vantor, &in.triggerLevel);
        in.triggerDelay = VantorFrame->dManager->triggerDelayPercent;
    }
    for (PlacedLayer& placed : layers)
        in.layerRevisions += placed.layer->Revision();
    in.rolling = RollsNow();
    in.shown = VantorFrame->ShownSweep(&in.shownRevision);
    // After the layers: one may change the span as it looks at the controls.
    in.span = visibleSpan;
    return in;
}

bool VantorGraphGL::RollsNow() const {
    if (!rollAtSlowTimeBases || VantorFrame->hcPanel->xyButton->GetValue() || VantorFrame->tcPanel->IsOn())
        return false;
    return TimeSlider::uSecDiv[VantorFrame->hcPanel->tSlider->GetValue()] >= 100000;
}

void VantorGraphGL::resized(wxSizeEvent&) {
    Refresh(true, nullptr);
}

void VantorGraphGL::prepare2DViewport(int x0, int y0, int x1, int y1) {
    glClearColor(0.153f, 0.153f, 0.153f, 1.0f);
    // Every colour is opaque, so blending only matters for the coverage of
    // smoothed lines; a software renderer pays for it in every fragment.
    if (smoothLines)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(x0, x1, y1, y0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int VantorGraphGL::graphWidth() {
    return static_cast<int>(GetSize().x * GetContentScaleFactor());
}
int VantorGraphGL::graphHeight() {
    return static_cast<int>(GetSize().y * GetContentScaleFactor());
}
double VantorGraphGL::getHeight() {
    return height / GetContentScaleFactor();
}
double VantorGraphGL::getRowHeight() {
    return rowHeight / GetContentScaleFactor();
}
double VantorGraphGL::getYmid() {
    return ymid / GetContentScaleFactor();
}

void VantorGraphGL::render(wxPaintEvent&) {
    const bool asked = repaintPending;
    repaintPending = false;
    if (!IsShown())
        return;
    framesAsked += asked;
    SetCurrent(*m_context);
    if (!rendererChecked)
        CheckRenderer();
    { wxPaintDC paintDC(this); }  // the toolkit wants one in every paint handler

    // Taken before drawing: a list that changes during the frame makes the
    // next tick draw again.
    drawn = CurrentInputs();
    drawnValid = true;

    const int W = graphWidth();
    const int H = graphHeight();
    prepare2DViewport(0, 0, W, H);
    glLoadIdentity();
    UpdateGeometry(W, H);

    glDisable(GL_SCISSOR_TEST);
    glLineWidth(LineWidth(1));
    // The clear colour set by prepare2DViewport is the background grey; a
    // clear costs the software renderer far less than a blended full quad.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGraticule();

    if (drawn.xy) {
        if (!DrawXYPicture())
            return;  // no channel chosen: keep the last frame
    } else {
        DrawYTPicture();
    }

    glDisable(GL_LINE_SMOOTH);
    glFlush();
    SwapBuffers();
}

void VantorGraphGL::CheckRenderer() {
    // The visual was chosen without multisampling for a software renderer
    // already when the display could say which renderer it has; this covers
    // a display that could not.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const wxString renderer = wxString(name ? name : "").Lower();
    if (renderer.Contains("llvmpipe") || renderer.Contains("softpipe") || renderer.Contains("swrast")) {
        smoothLines = false;
        glDisable(GL_MULTISAMPLE);
    }
    rendererChecked = true;
}

void VantorGraphGL::EnableLineSmoothing() {
    if (smoothLines)
        glEnable(GL_LINE_SMOOTH);
}

void VantorGraphGL::UpdateGeometry(int W, int H) {
    left = 1;
    top = 1;
    right = W;
    bottom = H;
    height = bottom - top;
    width = right - left;
    xmid = left + width / 2;
    ymid = top + height / 2;
    rowHeight = height / numRows;
    colWidth = width / numCols;
}

void VantorGraphGL::DrawGraticule() {
    if (graticuleW != right || graticuleH != bottom)
        BuildGraticule();
    glColor4ub(160, 160, 160, 255);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, graticuleLines.data());
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    glDrawArrays(GL_LINES, 4, static_cast<GLsizei>(graticuleLines.size() / 2 - 4));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void VantorGraphGL::BuildGraticule() {
    // The graticule only moves when the canvas is resized, so its vertices
    // are kept rather than sent one by one every frame.
    graticuleLines.clear();
    auto add = [this](double x, double y) {
        graticuleLines.push_back(static_cast<GLfloat>(x));
        graticuleLines.push_back(static_cast<GLfloat>(y));
    };
    // The border, drawn as a closed loop.
    add(left, top);
    add(left, bottom);
    add(right, bottom);
    add(right, top);

    for (int i = 1; i < numRows; ++i) {
        const double y = height * i / numRows + top;
        add(left, y);
        add(right - 1, y);
    }
    for (int j = 1; j < numCols; ++j) {
        const double x = width * j / numCols + left;
        add(x, top);
        add(x, bottom - 1);
    }
    const int rowTicks = numRows * minor;
    for (int k = 1; k < rowTicks; ++k) {
        if (k % minor == 0)
            continue;
        const double y = height * k / rowTicks + top;
        add(left, y);
        add(left + 5, y);
        add(right - 6, y);
        add(right - 1, y);
        add(xmid - 5, y);
        add(xmid + 5, y);
    }
    const int colTicks = numCols * minor;
    for (int k = 1; k < colTicks; ++k) {
        if (k % minor == 0)
            continue;
        const double x = width * k / colTicks + left;
        add(x, top);
        add(x, top + 5);
        add(x, bottom - 6);
        add(x, bottom - 1);
        add(x, ymid - 5);
        add(x, ymid + 5);
    }
    graticuleW = static_cast<int>(right);
    graticuleH = static_cast<int>(bottom);
}

double VantorGraphGL::VoltsToY(double volts, double mVdiv, double mVmid) const {
    return ymid + (volts - mVmid / 1000) * (-1000 / mVdiv) * rowHeight;
}

void VantorGraphGL::DrawTriggerLines() {
    // Read from the device for this frame by CurrentInputs.
    const int source = drawn.triggerSource;
    const double level = drawn.triggerLevel;
    if (source < 1 || source > 4)
        return;  // no source chosen: nothing to place the level against
    const InputControl* channel = VantorFrame->icPanels[source - 1];
    const double y = VoltsToY(level, channel->mVdiv, channel->mVmid);
    const double x = PositionToX(drawn.triggerDelay);

    glColor4ub(255, 255, 255, 255);
    glLineStipple(1, 0x7070);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    glVertex2d(left, y);
    glVertex2d(right, y);
    glVertex2d(x, top);
    glVertex2d(x, bottom);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

void VantorGraphGL::DrawYTPicture() {
    glLineWidth(LineWidth(1.5));
    if (drawn.triggerOn)
        DrawTriggerLines();

    glScissor(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
              static_cast<int>(height));
    glEnable(GL_SCISSOR_TEST);
    EnableLineSmoothing();
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(LineWidth(1));
    DrawLayers(LayerPlace::UnderTraces);

    for (int c = 0; c < 4; ++c) {
        if (!drawn.channelOn[c])
            continue;
        UseColour(chColors[c]);
        const double mVdiv = VantorFrame->icPanels[c]->mVdiv;
        const double mVmid = VantorFrame->icPanels[c]->mVmid;
        DrawZeroLine(VoltsToY(0.0, mVdiv, mVmid));
        glLineWidth(LineWidth(1));
        if (drawn.shown) {
            DrawVolts(drawn.shown->volts[c], mVdiv, mVmid);
            continue;
        }
        // Rolling, the old list runs on to the left of the new one.
        const double oldEnd = DrawTrace(newTraceData[c], mVdiv, mVmid);
        DrawTrace(oldTraceData[c], mVdiv, mVmid, oldEnd);
    }
    DrawLayers(LayerPlace::OverTraces);
}

double VantorGraphGL::ScreenSeconds() {
    return 12e-6 * TimeSlider::uSecDiv[VantorFrame->hcPanel->tSlider->GetValue()];
}

TraceCursors VantorGraphGL::ClampedCursors() const {
    TraceCursors clamped = cursors;
    const double span = ScreenSeconds();
    const auto [mVdiv, mVmid] = VoltageCursorScale(cursors);
    const double lowest = (mVmid - 4 * mVdiv) / 1000;
    const double highest = (mVmid + 4 * mVdiv) / 1000;
    for (int i = 0; i < 2; ++i) {
        clamped.seconds[i] = std::clamp(cursors.seconds[i], 0.0, span);
        clamped.volts[i] = std::clamp(cursors.volts[i], lowest, highest);
    }
    return clamped;
}

std::pair<double, double> VantorGraphGL::VoltageCursorScale(const TraceCursors& c) const {
    if (!c.trace.empty()) {
        for (const OfferedTrace& trace : VantorFrame->OfferedTraces()) {
            if (trace.name == c.trace)
                return {trace.perDivision * 1000, trace.centre * 1000};
        }
    }
    const InputControl* input = VantorFrame->icPanels[c.channel - 1];
    return {input->mVdiv, input->mVmid};
}

double VantorGraphGL::SecondsToX(double seconds, double span) const {
    return PositionToX(seconds / span);
}

double VantorGraphGL::PositionToX(double position) const {
    // At the whole span this is left + position * width to the last bit, so
    // the unzoomed picture is the same pixels.
    return left + (position - drawn.span.begin) / drawn.span.Length() * width;
}

double VantorGraphGL::XToPosition(double x) const {
    return drawn.span.begin + (x - left) / width * drawn.span.Length();
}

void VantorGraphGL::SetVisibleSpan(const SweepSpan& span) {
    if (span == visibleSpan)
        return;
    visibleSpan = span;
    ShowLayerChange();
    // Queued: the span may change as a frame starts, and what listens
    // (a window's table) has no business inside a paint.
    wxCommandEvent changed(VANTOR_SPAN_CHANGED, GetId());
    changed.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(changed);
}

bool VantorGraphGL::MarksSamples(double step) const {
    return !drawn.span.Whole() && step > 0 && drawn.span.Length() / step / numCols <= kMarkedPerDivision;
}

void VantorGraphGL::MoveDraggedCursor(double x, double y) {
    if (draggedCursor < 2) {
        cursors.seconds[draggedCursor] = std::clamp(XToPosition(x), 0.0, 1.0) * ScreenSeconds();
    } else {
        const auto [mVdiv, mVmid] = VoltageCursorScale(cursors);
        const double row = std::clamp((ymid - y) / rowHeight, -4.0, 4.0);
        cursors.volts[draggedCursor - 2] = (mVmid + row * mVdiv) / 1000;
    }
    wxCommandEvent moved(VANTOR_CURSORS_MOVED, GetId());
    moved.SetEventObject(this);
    ProcessWindowEvent(moved);
}

void VantorGraphGL::EndCursorDrag() {
    draggedCursor = -1;
    if (HasCapture())
        ReleaseMouse();
}

void VantorGraphGL::OnCaptureLost(wxMouseCaptureLostEvent&) {
    draggedCursor = -1;
    listenerDrags = false;
}

void VantorGraphGL::DrawZeroLine(double y) {
    glDisable(GL_LINE_SMOOTH);
    glLineStipple(1, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    glLineWidth(LineWidth(1));
    glBegin(GL_LINES);
    glVertex2d(left, y);
    glVertex2d(right, y);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    EnableLineSmoothing();
}

// Inline: a frame makes one for every sample drawn.
inline void VantorGraphGL::AddTraceVertex(double position, double volts, double mVdiv, double mVmid) {
    stripVertices.push_back(static_cast<GLfloat>(PositionToX(position)));
    stripVertices.push_back(static_cast<GLfloat>(VoltsToY(volts, mVdiv, mVmid)));
}

SweepSpan VantorGraphGL::DrawnPositions() const {
    // Zoomed, most of the sweep lies beyond the graph's edges: samples wholly
    // outside, further than a marker dot reaches, cost the renderer and light
    // nothing. Unzoomed the sweep spans the graph, and only a rolling trace's
    // older part beyond the left edge goes.
    const double reach = LineWidth(kMarkSize) + 2;
    return SweepSpan{XToPosition(left - reach), XToPosition(right + reach)};
}

double VantorGraphGL::DrawTrace(plotDataList& trace, double mVdiv, double mVmid, double rollEnd) {
    stripVertices.clear();
    trace.listlock();
    double before = rollEnd;
    // Whatever the sweep's length, the pairs' positions step by one sample.
    double step = 0.0;
    if (trace.size_locked() > 1)
        step = (trace.begin_locked() + 1)->first - trace.begin_locked()->first;
    const auto first = trace.begin_locked();
    const double shift =
        drawn.rolling && !trace.empty_locked() ? rollEnd - (trace.end_locked() - 1)->first : 0.0;
    const SweepSpan drawnPositions = DrawnPositions();
    const auto [from, end] =
        CrossingRange(trace.size_locked(), drawnPositions.begin - shift, drawnPositions.end - shift,
                      [first](std::size_t i) { return (first + static_cast<std::ptrdiff_t>(i))->first; });
    for (auto it = first + static_cast<std::ptrdiff_t>(from); it != first + static_cast<std::ptrdiff_t>(end);
         ++it)
        AddTraceVertex(it->first + shift, it->second, mVdiv, mVmid);
    // Rolling, the list before this one ends a sample before its first.
    if (drawn.rolling && !trace.empty_locked())
        before = first->first + shift - step;
    trace.listunlock();
    DrawSamples(MarksSamples(step));
    return before;
}

void VantorGraphGL::DrawVolts(const std::vector<double>& volts, double mVdiv, double mVmid) {
    stripVertices.clear();
    const double last = volts.size() > 1 ? static_cast<double>(volts.size() - 1) : 1.0;
    const SweepSpan drawnPositions = DrawnPositions();
    const auto [from, end] = CrossingRange(volts.size(), drawnPositions.begin, drawnPositions.end,
                                           [last](std::size_t i) { return static_cast<double>(i) / last; });
    for (std::size_t i = from; i < end; ++i)
        AddTraceVertex(i / last, volts[i], mVdiv, mVmid);
    DrawSamples(volts.size() > 1 && MarksSamples(1.0 / last));
}

void VantorGraphGL::DrawSamples(bool markSamples) {
    // Marked samples are each drawn as a dot, so every one is kept. A line
    // wider than a pixel column lights its neighbours by where in its column
    // each segment runs, which the reduction moves: such lines keep every sample.
    if (reduceTraces && !markSamples && LineWidth(1) <= 1)
        ReduceToPixelColumns(stripVertices);
    DrawStripVertices(markSamples);
}

void VantorGraphGL::DrawStripVertices(bool markSamples) {
    // One call for the whole strip instead of one per sample: the same
    // vertices, so the same pixels, at a fraction of the driver overhead, and
    // the list is unlocked before the renderer starts.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, stripVertices.data());
    glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(stripVertices.size() / 2));
    if (markSamples) {
        glPointSize(LineWidth(kMarkSize));
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(stripVertices.size() / 2));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

bool VantorGraphGL::DrawXYPicture() {
    const int xCh = VantorFrame->hcPanel->GetXData() - 1;
    const int yCh = VantorFrame->hcPanel->GetYData() - 1;
    if (xCh < 0 || yCh < 0)
        return DrawOfferedXYPicture(xCh, yCh);

    UseColour(chColors[2]);
    const InputControl* xInput = VantorFrame->icPanels[xCh];
    const InputControl* yInput = VantorFrame->icPanels[yCh];
    glLineWidth(LineWidth(1));
    if (drawn.shown) {
        DrawXYVolts(drawn.shown->volts[xCh], drawn.shown->volts[yCh], *xInput, *yInput);
        return true;
    }
    DrawXYStrip(newTraceData[xCh], newTraceData[yCh], *xInput, *yInput);
    DrawXYStrip(oldTraceData[xCh], oldTraceData[yCh], *xInput, *yInput);
    return true;
}

bool VantorGraphGL::DrawOfferedXYPicture(int xCh, int yCh) {
    const std::vector<OfferedTrace> offered = VantorFrame->OfferedTraces();
    const wxString picks[2] = {VantorFrame->hcPanel->GetXPick(), VantorFrame->hcPanel->GetYPick()};
    const OfferedTrace* traces[2] = {nullptr, nullptr};
    for (int a = 0; a < 2; ++a) {
        for (const OfferedTrace& trace : offered) {
            if (picks[a] == wxString::FromUTF8(trace.name))
                traces[a] = &trace;
        }
    }
    // The sweep an input on the other axis is read from: the offered trace's.
    const OfferedTrace* pairedWith = traces[0] ? traces[0] : traces[1];
    if (!pairedWith)
        return false;
    XYAxis axes[2];
    for (int a = 0; a < 2; ++a) {
        if (traces[a]) {
            axes[a] = {traces[a]->samples, traces[a]->perDivision, traces[a]->centre};
            continue;
        }
        const int channel = a == 0 ? xCh : yCh;
        if (channel < 0)
            return false;
        const InputControl* input = VantorFrame->icPanels[channel];
        axes[a] = {pairedWith->inputs ? &(*pairedWith->inputs)[channel] : nullptr, input->mVdiv / 1000,
                   input->mVmid / 1000};
    }
    UseColour(chColors[2]);
    glLineWidth(LineWidth(1));
    DrawXYAxes(axes[0], axes[1]);
    return true;
}

void VantorGraphGL::DrawXYAxes(const XYAxis& x, const XYAxis& y) {
    if (!x.samples || !y.samples)
        return;
    stripVertices.clear();
    auto flush = [&] {
        if (stripVertices.size() >= 4)
            DrawStripVertices();
        stripVertices.clear();
    };
    for (std::size_t i = 0; i < x.samples->size() && i < y.samples->size(); ++i) {
        const double xValue = (*x.samples)[i];
        const double yValue = (*y.samples)[i];
        if (!std::isfinite(xValue) || !std::isfinite(yValue)) {
            flush();
            continue;
        }
        stripVertices.push_back(static_cast<GLfloat>(xmid + (xValue - x.centre) / x.perDivision * colWidth));
        stripVertices.push_back(
            static_cast<GLfloat>(VoltsToY(yValue, y.perDivision * 1000, y.centre * 1000)));
    }
    flush();
}

void VantorGraphGL::AddXYVertex(double xVolts, double yVolts, const InputControl& xInput,
                                const InputControl& yInput) {
    const double px = xmid + (xVolts - xInput.mVmid / 1000) * (1000 / xInput.mVdiv) * colWidth;
    stripVertices.push_back(static_cast<GLfloat>(px));
    stripVertices.push_back(static_cast<GLfloat>(VoltsToY(yVolts, yInput.mVdiv, yInput.mVmid)));
}

void VantorGraphGL::DrawXYVolts(const std::vector<double>& xVolts, const std::vector<double>& yVolts,
                                const InputControl& xInput, const InputControl& yInput) {
    stripVertices.clear();
    for (std::size_t i = 0; i < xVolts.size() && i < yVolts.size(); ++i)
        AddXYVertex(xVolts[i], yVolts[i], xInput, yInput);
    DrawStripVertices();
}

void VantorGraphGL::DrawXYStrip(plotDataList& xTrace, plotDataList& yTrace, const InputControl& xInput,
                                const InputControl& yInput) {
    const bool sameList = &xTrace == &yTrace;
    stripVertices.clear();
    xTrace.listlock();
    if (!sameList)
        yTrace.listlock();
    auto xIt = xTrace.begin_locked();
    auto yIt = yTrace.begin_locked();
    for (; xIt != xTrace.end_locked() && yIt != yTrace.end_locked(); ++xIt, ++yIt)
        AddXYVertex(xIt->second, yIt->second, xInput, yInput);
    xTrace.listunlock();
    if (!sameList)
        yTrace.listunlock();
    DrawStripVertices();
}

bool VantorGraphGL::OfferMouse(wxMouseEvent& event) {
    return inputListener && inputListener->CanvasMouse(event);
}

void VantorGraphGL::mouseMoved(wxMouseEvent& event) {
    if (listenerDrags || (event.MiddleIsDown() && draggedCursor < 0)) {
        OfferMouse(event);
        return;
    }
    if (draggedCursor < 0)
        return;
    if (!cursors.on || !event.LeftIsDown()) {
        EndCursorDrag();
        return;
    }
    const double scale = GetContentScaleFactor();
    MoveDraggedCursor(event.GetX() * scale, event.GetY() * scale);
}

void VantorGraphGL::mouseDown(wxMouseEvent& event) {
    // Cursors are drawn on the last frame's geometry; before it there are none.
    if (cursors.on && !drawn.xy && cursorLayer->Drawn().on && width > 0 && rowHeight > 0) {
        const double scale = GetContentScaleFactor();
        draggedCursor = cursorLayer->CursorNear(event.GetX() * scale, event.GetY() * scale);
    }
    if (draggedCursor < 0)
        listenerDrags = OfferMouse(event);
    // Held for the drag, so that a release outside the canvas still ends it.
    if ((draggedCursor >= 0 || listenerDrags) && !HasCapture())
        CaptureMouse();
}

void VantorGraphGL::mouseWheelMoved(wxMouseEvent& event) {
    // The plain wheel does nothing on the graph.
    if (event.ControlDown() || event.ShiftDown())
        OfferMouse(event);
}

void VantorGraphGL::middleButton(wxMouseEvent& event) {
    if (draggedCursor >= 0 || listenerDrags)
        return;
    const bool taken = OfferMouse(event);
    if (taken && event.MiddleDown() && !HasCapture())
        CaptureMouse();
    if (event.MiddleUp() && HasCapture())
        ReleaseMouse();
}

void VantorGraphGL::mouseReleased(wxMouseEvent& event) {
    if (draggedCursor >= 0)
        EndCursorDrag();
    if (listenerDrags) {
        listenerDrags = false;
        OfferMouse(event);
        if (HasCapture())
            ReleaseMouse();
    }
}
void VantorGraphGL::rightClick(wxMouseEvent&) {}
void VantorGraphGL::mouseLeftWindow(wxMouseEvent&) {}
void VantorGraphGL::keyPressed(wxKeyEvent& event) {
    // A key the canvas has no use for goes on to the window, whose menus'
    // accelerators would otherwise be dead while the canvas has the focus.
    if (!inputListener || !inputListener->CanvasKey(event))
        event.Skip();
}
void VantorGraphGL::keyReleased(wxKeyEvent&) {}
