// The oscilloscope screen: the locked sample lists shared with the acquisition
// thread, and the OpenGL canvas that draws them.
#ifndef VANTOR_GRAPH_H
#define VANTOR_GRAPH_H

#include <wx/glcanvas.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "canvasLayer.h"

/// Told of every change of a trace list, on whichever thread made it.
class ListWatcher {
public:
    virtual void ListChanged() = 0;

protected:
    ~ListWatcher() = default;
};

/// The (x, y) pairs of one channel: x the position in the sweep from 0 to 1,
/// y the sample in volts. Written by the acquisition thread, read by the GUI
/// thread; every access to the list happens under its own mutex.
class plotDataList {
public:
    using pLDiterator = std::vector<std::pair<double, double>>::iterator;

    plotDataList() = default;
    plotDataList(const plotDataList&) = delete;
    plotDataList& operator=(const plotDataList&) = delete;

    // Self-locking operations.
    int size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(pairs_.size() - head_);
    }
    void emplace_back(double x, double y) {
        std::lock_guard<std::mutex> lock(mutex_);
        pairs_.emplace_back(x, y);
        Changed();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        clear_locked();
    }
    bool empty() {
        std::lock_guard<std::mutex> lock(mutex_);
        return empty_locked();
    }
    /// The y values (volts), copied under the lock into `volts`, whose
    /// storage the caller may keep from sweep to sweep.
    void copy_volts(std::vector<double>& volts) {
        std::lock_guard<std::mutex> lock(mutex_);
        volts.resize(pairs_.size() - head_);
        for (std::size_t i = head_; i < pairs_.size(); ++i)
            volts[i - head_] = pairs_[i].second;
    }
    /// Does nothing on an empty list, so that the acquisition thread can pop
    /// without testing first while the GUI thread may clear the list at any time.
    void pop_front() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!empty_locked())
            pop_front_locked();
    }

    // For a caller that holds the lock through listlock(); these take none.
    void listlock() { mutex_.lock(); }
    void listunlock() { mutex_.unlock(); }
    pLDiterator begin_locked() { return pairs_.begin() + head_; }
    pLDiterator end_locked() { return pairs_.end(); }
    void clear_locked() {
        // Keeps the storage: the next sweep refills it without allocating.
        pairs_.clear();
        head_ = 0;
        Changed();
    }
    bool empty_locked() const { return head_ == pairs_.size(); }
    std::size_t size_locked() const { return pairs_.size() - head_; }
    /// Appends a block of pairs as one change.
    void append_locked(const std::vector<std::pair<double, double>>& block) {
        pairs_.insert(pairs_.end(), block.begin(), block.end());
        Changed();
    }
    /// Removes up to `count` pairs from the front, as one change.
    void drop_front_locked(std::size_t count) {
        head_ += std::min(count, pairs_.size() - head_);
        if (head_ == pairs_.size())
            clear_locked();
        Changed();
    }
    /// The caller tests empty_locked() first.
    void pop_front_locked() {
        if (++head_ == pairs_.size())
            clear_locked();
        Changed();
    }
    /// Constant time; the caller holds the locks of both lists.
    void swap_locked(plotDataList* other) {
        pairs_.swap(other->pairs_);
        std::swap(head_, other->head_);
        Changed();
        other->Changed();
    }

    /// Grows on every change of the contents; read without the lock, so that a
    /// repaint tick can tell whether there is anything new to draw.
    unsigned changes() const { return changes_.load(std::memory_order_relaxed); }
    /// From now on `watcher` hears of every change; set before any other
    /// thread uses the list.
    void WatchChanges(ListWatcher* watcher) { watcher_ = watcher; }

private:
    // Every writer holds the lock, so a plain increment (no locked
    // instruction) is enough.
    void Changed() {
        changes_.store(changes_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (watcher_)
            watcher_->ListChanged();
    }

    // The pairs in order are pairs_[head_ .. end): popping the front only moves
    // head_, and the storage is reused from sweep to sweep instead of one
    // allocation per sample.
    std::vector<std::pair<double, double>> pairs_;
    std::size_t head_ = 0;
    std::atomic<unsigned> changes_{0};
    ListWatcher* watcher_ = nullptr;
    std::mutex mutex_;
};

using pLDiterator = plotDataList::pLDiterator;

/// At the start of a sweep of `sweepLength` samples (`samplesPerDiv` per time
/// division): the last sweep moves from `fresh` to `old`, losing a fifth of a
/// screen division at its front so that the new trace is seen to overwrite it
/// (none when `withGap` is false: a rolling trace runs on without one), and
/// `fresh` starts empty. Takes both locks, old before new. Returns the gap in
/// pairs.
int RotateTraceLists(plotDataList& old, plotDataList& fresh, int sweepLength, int samplesPerDiv,
                     bool withGap = true);

/// Two time cursors (seconds from the graph's left edge) and two voltage
/// cursors (volts on one input), kept in those units so that they stay put
/// when the time base, sensitivity or level changes.
struct TraceCursors {
    bool on = false;
    double seconds[2] = {0.0, 0.0};
    double volts[2] = {0.0, 0.0};
    int channel = 1;  ///< the input (1 to 4) the voltage cursors belong to
    /// A trace the features offer (by name) that the voltage cursors are on
    /// in place of the input, in its unit; empty for the input.
    std::string trace;
    bool operator==(const TraceCursors& other) const;
};

/// Raised on the canvas (a command event, so its parents see it too)
/// whenever a drag moves a cursor.
wxDECLARE_EVENT(VANTOR_CURSORS_MOVED, wxCommandEvent);
/// Raised on the canvas, like VANTOR_CURSORS_MOVED, whenever the part of the
/// sweep it shows changes.
wxDECLARE_EVENT(VANTOR_SPAN_CHANGED, wxCommandEvent);

/// The part of the sweep the canvas shows across its width, as fractions of
/// the sweep from 0 (its first sample) to 1 (its last).
struct SweepSpan {
    double begin = 0.0;
    double end = 1.0;
    double Length() const { return end - begin; }
    bool Whole() const { return begin == 0.0 && end == 1.0; }
    bool operator==(const SweepSpan& o) const { return begin == o.begin && end == o.end; }
};

/// Hears the canvas's mouse and key input it has no use for itself: Ctrl or
/// Shift with the wheel, the middle button, Escape, and a left press no
/// cursor took (with the motion and release that follow it). Positions are
/// the event's, in logical pixels.
class CanvasInputListener {
public:
    /// True when the listener took the event; it may then hold the mouse.
    virtual bool CanvasMouse(wxMouseEvent& event) = 0;
    virtual bool CanvasKey(wxKeyEvent& event) = 0;

protected:
    ~CanvasInputListener() = default;
};

struct CompleteSweep;
class CursorLayer;
class InputControl;

/// The trace canvas: a 12 × 8 graticule with the four channels drawn against
/// time, or one channel against another, repainted when something it draws
/// changes, at most every 16 ms. Its own input is the left button dragging
/// the cursors, while they are on; what it leaves goes to an input listener.
class VantorGraphGL : public wxGLCanvas, private ListWatcher {
public:
    VantorGraphGL(wxWindow* parent, wxColour* chColors, int* attribList);
    ~VantorGraphGL() override;

    /// Lets the canvas repaint on changes (true) or not (false); GUI thread.
    /// A hidden canvas does not repaint either; shown again, it draws what
    /// changed meanwhile.
    void ActivateRenderLoop(bool on);
    /// Draws what has changed since the last frame at the next repaint tick,
    /// starting the ticks if they had stopped; GUI thread. Every
    /// trace list change asks for this by itself, from any thread, and so
    /// does the end of every batch of events the GUI thread handles (settings
    /// and layers are compared with the last frame's then).
    void RequestRepaint();
    /// A layer's picture changed by something other than the sweeps: while
    /// the ticks run, the next one draws it with the traces (drawing it now
    /// too would cost a frame more); a quiet canvas draws it at once.
    void ShowLayerChange();
    /// Asks for a paint if something the canvas draws has changed since the
    /// last frame it drew; with nothing changed and no paint on its way, the
    /// ticks stop until a change asks again.
    void OnTimer(wxTimerEvent& event);
    /// A tick has asked for a paint that has not come yet.
    bool RepaintAsked() const { return repaintPending; }
    /// Frames drawn because something changed, as against those the window
    /// system asked for.
    unsigned long FramesAsked() const { return framesAsked; }
    bool Show(bool show = true) override;

    void render(wxPaintEvent& event);
    void resized(wxSizeEvent& event);
    void prepare2DViewport(int left, int top, int right, int bottom);

    /// Window size in device pixels.
    int graphWidth();
    int graphHeight();
    /// Geometry of the last frame in window coordinates; 0 before the first paint.
    double getHeight();
    double getRowHeight();
    double getYmid();

    // Bound to every mouse and key event of the canvas: the left button's
    // press, motion and release drag the cursors; the rest is offered to the
    // input listener, if there is one.
    void mouseMoved(wxMouseEvent& event);
    void mouseDown(wxMouseEvent& event);
    void mouseWheelMoved(wxMouseEvent& event);
    void mouseReleased(wxMouseEvent& event);
    void middleButton(wxMouseEvent& event);
    void rightClick(wxMouseEvent& event);
    void mouseLeftWindow(wxMouseEvent& event);
    void keyPressed(wxKeyEvent& event);
    void keyReleased(wxKeyEvent& event);

    /// The cursors as set, in time and volts; drawn and read clamped to the
    /// graph (ClampedCursors). Changing them repaints at the next tick.
    TraceCursors cursors;
    /// `cursors` pulled inside what the graph shows now.
    TraceCursors ClampedCursors() const;
    /// The voltage cursors' scale, per division and at the centre line, in
    /// millivolts (thousandths of a trace's unit): that of the offered trace
    /// they are on while it is offered, else their input's.
    std::pair<double, double> VoltageCursorScale(const TraceCursors& c) const;
    /// Seconds across the whole graph at the current time base.
    static double ScreenSeconds();
    /// Draws the cursors; the first of the layers over the traces.
    CursorLayer* cursorLayer;

    /// Roll at slow time bases (off by default): while it applies (RollsNow),
    /// the newest sample is drawn at the right edge and the trace scrolls left.
    bool rollAtSlowTimeBases = false;
    /// Whether the traces roll now: roll is on, the display is Y versus time,
    /// the trigger is off and the time base is 100 ms/div or slower.
    bool RollsNow() const;

    /// Adds a layer the canvas draws from its next frame on, after those
    /// already in the same place; the canvas owns it.
    CanvasLayer* AddLayer(std::unique_ptr<CanvasLayer> layer, LayerPlace place);

    /// Line width in device pixels (OpenGL's) for a width of `w` at 96 dots per inch.
    static GLfloat LineWidth(double w);
    /// Makes `colour`, opaque, the colour of what is drawn next.
    static void UseColour(const wxColour& colour);
    /// Pixel row of `volts` on a channel with the given scale, in the last frame's geometry.
    double VoltsToY(double volts, double mVdiv, double mVmid) const;
    /// Pixel column of `seconds` from the sweep's start, the sweep being
    /// `span` seconds across, in the part of it shown.
    double SecondsToX(double seconds, double span) const;
    /// Pixel column of a position in the sweep (0 its first sample, 1 its
    /// last), in the part of it shown.
    double PositionToX(double position) const;
    /// The position in the sweep shown at pixel column `x`.
    double XToPosition(double x) const;

    /// The part of the sweep shown; the whole of it by default.
    const SweepSpan& VisibleSpan() const { return visibleSpan; }
    /// Shows `span` of the sweep from the next tick on, and, when it differs
    /// from the last, tells whoever listens once the events queued before are handled.
    void SetVisibleSpan(const SweepSpan& span);
    /// Hears the input the canvas does not use; null for none, not owned.
    CanvasInputListener* inputListener = nullptr;
    /// Draws each trace of one-pixel lines reduced to the extremes of its pixel
    /// columns: the same picture from far fewer vertices. Off, every sample is drawn.
    bool reduceTraces = true;

    wxGLContext* m_context;
    wxTimer* refreshTimer;
    wxColour* chColors;  ///< the main window's four channel colours, not owned
    bool renderLoopOn = false;

    plotDataList newTraceData[4];  ///< per channel, the sweep in progress
    plotDataList oldTraceData[4];  ///< per channel, what is left of the previous sweep

    int numRows = 8;
    int numCols = 12;
    int minor = 5;
    double width = 0, height = 0;
    double xmid = 0, ymid = 0;
    double top = 0, left = 0, right = 0, bottom = 0;
    double rowHeight = 0, colWidth = 0;

private:
    /// Everything a frame depends on, to tell whether a repaint tick would
    /// draw the same frame again.
    struct FrameInputs {
        int w = -1, h = -1;
        bool xy = false;
        int xCh = 0, yCh = 0;
        /// The pickers' texts, which tell apart traces the features offer.
        wxString xPick, yPick;
        unsigned long offeredRevisions = 0;  ///< the sum of the offered traces' revisions
        bool channelOn[4] = {};
        double mVdiv[4] = {}, mVmid[4] = {};
        bool triggerOn = false;
        int triggerSource = 0;
        double triggerLevel = 0, triggerDelay = 0;
        unsigned newChanges[4] = {}, oldChanges[4] = {};
        unsigned long layerRevisions = 0;  ///< the sum of the layers' revisions, each only ever growing
        bool rolling = false;
        /// The averaged sweep drawn in place of the trace lists, null for none.
        const CompleteSweep* shown = nullptr;
        unsigned long shownRevision = 0;
        SweepSpan span;
        bool operator==(const FrameInputs& other) const;
    };
    FrameInputs CurrentInputs();
    FrameInputs drawn;  ///< inputs of the last frame drawn
    bool drawnValid = false;
    bool repaintPending = false;  ///< a tick asked for a paint that has not come yet
    unsigned long framesAsked = 0;
    /// Set while the ticks run or a wake is on its way to the GUI thread, so
    /// that a list change wakes the GUI thread only after a quiet spell.
    std::atomic<bool> watching{true};
    void ListChanged() override;
    /// The ticks stopped, a change will not wake the canvas (hidden or off).
    void StopTicks();
    /// Compares what the canvas would draw now with the last frame.
    bool FrameOutdated();
    void AskForPaint();
    void OnIdle(wxIdleEvent& event);

    /// Smoothed traces need a hardware renderer: Mesa's software ones leave
    /// gaps in a smoothed trace of short, nearly flat segments.
    bool smoothLines;
    bool rendererChecked = false;
    std::vector<GLfloat> stripVertices;    ///< x, y pairs of the strip being drawn, reused every frame
    std::vector<GLfloat> graticuleLines;   ///< the graticule's line pairs, built when the size changes
    int graticuleW = -1, graticuleH = -1;  ///< the size graticuleLines was built for

    /// Turns smoothing and multisampling off on a software renderer; once the
    /// context is current for the first time.
    void CheckRenderer();
    /// Line smoothing, except on software renderers (see smoothLines).
    void EnableLineSmoothing();
    void UpdateGeometry(int W, int H);
    void DrawGraticule();
    void BuildGraticule();
    void DrawYTPicture();
    void DrawTriggerLines();
    void DrawZeroLine(double y);
    /// The positions in the sweep a strip is drawn between: the graph's and
    /// a little beyond, where a line or a marker dot still lights it.
    SweepSpan DrawnPositions() const;
    /// Draws a list as one strip. Rolling, its last pair goes at `rollEnd`
    /// (a fraction of the width) and the rest to its left; returns where the
    /// pair before its first would go, or `rollEnd` for an empty list.
    double DrawTrace(plotDataList& trace, double mVdiv, double mVmid, double rollEnd = 1.0);
    /// Draws a sweep's volts as one strip, its first sample at the left edge and its last at the right.
    void DrawVolts(const std::vector<double>& volts, double mVdiv, double mVmid);
    /// Adds the vertex of a sample at `position` in the sweep to `stripVertices`.
    void AddTraceVertex(double position, double volts, double mVdiv, double mVmid);
    /// Draws `stripVertices` as one line strip, with a dot on each vertex when `markSamples`.
    void DrawStripVertices(bool markSamples = false);
    /// Draws the trace in `stripVertices`, reduced to its pixel columns unless
    /// `markSamples` or `reduceTraces` is off.
    void DrawSamples(bool markSamples);
    /// Returns false, drawing nothing, when no channel is chosen for an axis.
    bool DrawXYPicture();
    void DrawXYStrip(plotDataList& xTrace, plotDataList& yTrace, const InputControl& xInput,
                     const InputControl& yInput);
    void DrawXYVolts(const std::vector<double>& xVolts, const std::vector<double>& yVolts,
                     const InputControl& xInput, const InputControl& yInput);
    /// An axis of the X-Y picture that a trace a feature offers takes part in:
    /// its samples and scale (per division and centre, in its unit).
    struct XYAxis {
        const std::vector<double>* samples = nullptr;
        double perDivision = 1.0;
        double centre = 0.0;
    };
    /// The picture when either axis is such a trace, paired with the inputs
    /// of the trace's own sweep; false, drawing nothing, when a pick is
    /// neither. `xCh`, `yCh`: the inputs picked from 0, -1 for none.
    bool DrawOfferedXYPicture(int xCh, int yCh);
    /// Draws the pairs as strips broken where either value is not finite.
    void DrawXYAxes(const XYAxis& x, const XYAxis& y);
    /// Adds the vertex of an X-versus-Y pair to `stripVertices`.
    void AddXYVertex(double xVolts, double yVolts, const InputControl& xInput, const InputControl& yInput);

    struct PlacedLayer {
        LayerPlace place;
        std::unique_ptr<CanvasLayer> layer;
    };
    std::vector<PlacedLayer> layers;
    void DrawLayers(LayerPlace place);

    /// Puts the dragged cursor at the device pixel (x, y) and tells whoever listens.
    void MoveDraggedCursor(double x, double y);
    void EndCursorDrag();
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    int draggedCursor = -1;  ///< 0 to 3 while the left button drags one
    SweepSpan visibleSpan;
    bool listenerDrags = false;  ///< the input listener took the left press and hears its drag
    /// Offers the event to the input listener; true if it took it.
    bool OfferMouse(wxMouseEvent& event);
    /// Whether a trace at the shown span has so few samples a division that
    /// each is marked; `step` is the position between two samples.
    bool MarksSamples(double step) const;

    wxDECLARE_EVENT_TABLE();
};

#endif  // VANTOR_GRAPH_H
