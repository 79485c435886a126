"""The user's journeys through the real program, each one ctest entry.

A journey is a function decorated with @journey(sim_options); it receives a
started Session (see vantor_e2e.py) and fails by raising. `--list` prints the
journeys' names, which CMake turns into tests.
"""

import argparse
import os
import re
import struct
import sys
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vantor_e2e import JourneyFailed, Session  # noqa: E402

JOURNEYS = {}


def journey(sim_options=""):

    def register(function):
        JOURNEYS[function.__name__] = (function, sim_options)
        return function

    return register


def check(condition, what):
    if not condition:
        raise JourneyFailed(what)


# A single-line message centred in the graph area, as the connection messages are.
def centred_message(s, label):
    text = s.message(label)
    if text is None:
        raise JourneyFailed("no message shown")
    x0, _, x1, _ = text["area"]
    tx0, _, tx1, _ = text["box"]
    offset = (tx0 + tx1) / 2 - (x0 + x1) / 2
    if text["lines"] != 1 or abs(offset) > 8:
        raise JourneyFailed("message of %d lines, %+.0f px off centre" % (text["lines"], offset))
    return text


# A two-line message starting 40 px from the panel's left edge, as the firmware messages are.
def firmware_message(s, label):
    text = s.message(label)
    if text is None:
        raise JourneyFailed("no message shown")
    indent = text["box"][0] - text["area"][0]
    if text["lines"] != 2 or not 40 <= indent <= 46:
        raise JourneyFailed("message of %d lines starting %d px in" % (text["lines"], indent))
    return text


def no_message(s, label):
    text = s.message(label)
    if text is not None:
        raise JourneyFailed("a message is still shown at %s" % (text["box"], ))
    return True


def connected(s):
    """The window in its connected state: controls enabled, no message."""
    s.wait_for_states("radio button", "Single", want=["sensitive"])
    s.wait_for(lambda: no_message(s, "connected"), "the message to clear")

    def channel_1_only():
        state = s.state()
        return state["open"] and [c["on"] for c in state["channels"]] == [True, False, False, False]

    s.wait_for(channel_1_only, "the instrument open with channel 1 on and the others off")


def disconnected(s, label):
    s.wait_for(lambda: centred_message(s, label), "the connection message")
    s.wait_for_states("radio button", "Single", absent=["sensitive"])
    s.wait_for_states("radio button", "Continuous", absent=["sensitive"])


def mid_sweep(s, low, high):
    """Waits until the live sweep has captured between low and high of its samples."""

    def inside():
        sweep = s.state()["sweep"]
        return sweep is not None and low * sweep["samples"] <= sweep["captured"] <= high * sweep["samples"]

    s.wait_for(inside, "a sweep between %d%% and %d%% captured" % (100 * low, 100 * high))


def unchanged_for(s, seconds, keys):
    """After a pause, the given state counters have not moved. A slow machine
    can only make this pass more easily, never fail it."""
    before = {k: s.state()[k] for k in keys}
    time.sleep(seconds)
    after = {k: s.state()[k] for k in keys}
    check(before == after, "counters moved from %s to %s" % (before, after))


# 50 virtual seconds per second: a 24 s sweep at 2 s/div takes about half a second.
@journey("absent,speed=50")
def no_device_then_plug(s):
    s.wait_for_socket()
    disconnected(s, "no-device")
    check(not s.state()["open"], "the instrument opened while absent")
    s.sim("plug")
    connected(s)
    s.wait_for_sweeps(2)


# 10 virtual seconds per second: sweeps of 2.4 s, long enough to cut into.
@journey("speed=10")
def comm_error_mid_sweep(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    mid_sweep(s, 0.1, 0.6)
    s.sim("comm-error")
    disconnected(s, "lost-connection")
    check(not s.state()["open"], "the lost handle was not released")
    s.sim("plug")
    connected(s)
    s.wait_for_sweeps(2)


@journey("speed=10")
def sleep_stops_sweeps(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    mid_sweep(s, 0.1, 0.6)
    s.sim("sleep")
    s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to end")
    # Two sweeps' worth of real time.
    unchanged_for(s, 5.0, ["sweeps_completed", "requests"])


# 6 virtual seconds per second: sweeps of 4 s, so that a click lands well inside one.
@journey("speed=6")
def stop_then_single_takes_one_sweep(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_states("radio button", "Continuous", want=["checked"])
    s.wait_for_sweeps(1)
    mid_sweep(s, 0.0, 0.5)
    # "Stop" lets the sweep in progress finish and asks for no other.
    before = s.state()
    s.click(s.widget("radio button", "Stop"))
    s.wait_for_states("radio button", "Stop", want=["checked"])
    s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to finish")
    stopped = s.state()
    # Sweeps that ended before the click landed were each followed by a request.
    natural = stopped["requests"] - before["requests"]
    check(stopped["sweeps_completed"] == before["sweeps_completed"] + natural + 1,
          "the sweep in progress was not finished")
    unchanged_for(s, 6.0, ["sweeps_completed", "requests"])
    # "Single": exactly one more sweep, then back to "Stop".
    s.click(s.widget("radio button", "Single"))
    s.wait_for(lambda: s.state()["requests"] > stopped["requests"], "the sweep Single asks for")
    s.wait_for_states("radio button", "Stop", want=["checked"])
    after = s.state()
    check(after["sweeps_completed"] == stopped["sweeps_completed"] + 1,
          "%d sweeps completed after Single, not 1" % (after["sweeps_completed"] - stopped["sweeps_completed"]))
    # More than a sweep's worth of real time.
    unchanged_for(s, 6.0, ["sweeps_completed", "requests"])


# An instrument with older firmware is updated at once. At a quarter of real
# speed the one-second write lasts four seconds; it stays off the bus until
# the journey plugs it in again.
@journey("fw=0.9,replug-after=3600,speed=0.25")
def firmware_update_then_replug(s):
    s.wait_for_socket()
    s.wait_for(lambda: s.state()["link"] == "flashing", "the firmware write")
    firmware_message(s, "writing")
    s.wait_for(lambda: s.state()["link"] == "rebooting", "the instrument to wait for its replug")
    check(s.state()["fw"] == 1.0, "the new firmware is not installed")
    s.wait_for(lambda: firmware_message(s, "completed"), "the update's last message")
    s.wait_for_states("radio button", "Single", absent=["sensitive"])
    requests = s.state()["requests"]
    s.sim("plug")
    connected(s)
    s.wait_for(lambda: s.state()["requests"] > requests, "a sweep request after the replug")
    start = s.state()["sweep"]["captured"]
    s.wait_for(lambda: s.state()["sweep"]["captured"] > start, "the sweep to capture samples")


# Real time, at the default 2 s/div: one sweep lasts 24 s.
@journey("")
def alt_x_exits_while_sweeping(s):
    s.wait_for_socket()
    connected(s)
    mid_sweep(s, 0.05, 0.5)
    s.key("alt+x")
    delivered = time.monotonic()
    # The design asks for an exit within one second. The bound asserted is
    # looser so that a loaded machine cannot fail it, yet far below the 24 s a
    # close that waited for the sweep would take; the time is reported.
    status = s.wait_for(lambda: s.app.poll() is not None, "the program to exit", timeout=10.0, may_exit=True)
    elapsed = time.monotonic() - delivered
    with open(os.path.join(s.artifacts, "exit-seconds.txt"), "w") as out:
        out.write("%.3f\n" % elapsed)
    print("vantor exited %.3f s after Alt-X" % elapsed)
    check(status and s.app.returncode == 0, "exit status %s" % s.app.returncode)


# A1 is set up through its own controls, the amplitude typed in the entry its
# right click opens.
@journey("speed=10")
def analog_output_settings(s):
    s.wait_for_socket()
    connected(s)
    s.click(s.widget("toggle button", "A1 Off"))
    s.wait_for(lambda: s.state()["analog"][0]["on"], "A1 on")
    s.widget("toggle button", "A1 On")
    # Both outputs have these buttons; A1's come first.
    s.click(s.widget("radio button", "Triangle"))
    s.wait_for(lambda: s.state()["analog"][0]["wave"] == "triangle", "A1's triangle wave")
    s.click(s.widget("radio button", "Bipolar"))
    s.wait_for(lambda: not s.state()["analog"][0]["unipolar"], "A1 bipolar")
    s.click(amplitude_slider(s, "A1 On"), button=3)
    # The prompt has no title. It is modal, so it is driven by X alone; the
    # amplitude that changes shows it was A1's amplitude prompt.
    s.type_into(s.dialog_window(""), "ctrl+a", text="2.5")
    s.close_dialog("")
    s.wait_for(lambda: s.state()["analog"][0]["amp"] == 2.5, "A1's amplitude of 2.5 V")
    a1, a2 = s.state()["analog"]
    check(a1 == dict(a1, on=True, wave="triangle", unipolar=False, amp=2.5), "A1 is %s" % a1)
    check(a2 == dict(a2, on=False, wave="sine", unipolar=True, amp=1.0), "A2 changed too: %s" % a2)


def amplitude_slider(s, button_name):
    """The vertical slider nearest right of an output's on/off button."""
    bx, by, _, _ = s.extents(s.widget("toggle button", button_name))
    vertical = []
    for slider in s.widgets("slider"):
        x, y, width, height = s.extents(slider)
        if height > width and x > bx:
            vertical.append((abs(x - bx) + abs(y - by), slider))
    if not vertical:
        raise JourneyFailed("no vertical slider right of %r" % button_name)
    return min(vertical, key=lambda pair: pair[0])[1]


# The output sliders' ranges as the accessibility interface reports them.
OUTPUT_SLIDER_RANGES = {(2, 19): "amplitude", (-100, 440): "frequency", (0, 440): "pulse frequency", (1, 99): "duty"}


def output_sliders(s):
    """The eight output sliders by name ("A1 amplitude", "P2 duty", ...), told
    apart by their ranges and, for the two outputs of a kind, from the top."""
    found = {}
    for slider in s.widgets("slider"):
        value = slider.queryValue()
        kind = OUTPUT_SLIDER_RANGES.get((round(value.minimumValue), round(value.maximumValue)))
        if kind:
            found.setdefault(kind, []).append((s.extents(slider)[1], slider))
    named = {}
    for kind, sliders in found.items():
        output = "P" if kind in ("pulse frequency", "duty") else "A"
        for number, (_, slider) in enumerate(sorted(sliders, key=lambda pair: pair[0]), 1):
            named["%s%d %s" % (output, number, kind)] = slider
    check(len(named) == 8, "output sliders found: %s" % sorted(named))
    return named


def slider_positions(sliders):
    return {name: slider.queryValue().currentValue for name, slider in sliders.items()}


def point_along(s, slider, fraction):
    """The screen point at `fraction` of the slider's length from its minimum:
    from the left, or from the bottom on the vertical ones."""
    x, y, width, height = s.extents(slider)
    if height > width:
        return x + width // 2, y + height - 1 - round(fraction * (height - 1))
    return x + round(fraction * (width - 1)), y + height // 2


def track_point(s, slider):
    """A point on the slider's track well away from its thumb."""
    value = slider.queryValue()
    at = (value.currentValue - value.minimumValue) / (value.maximumValue - value.minimumValue)
    return point_along(s, slider, 0.7 if at < 0.5 else 0.25)


def near(value, want):
    return abs(value - want) <= 1e-6 * want


# A right click on the track of an output slider opens its typed entry and
# moves nothing, also once the entry is cancelled and the mouse moves on with
# no button held (GTK's own right-button gesture on the slider used to outlive
# the entry). The wheel and the accessibility interface move sliders whose
# value reaches the instrument at once: the position the slider shows is what
# its label is drawn from.
@journey("speed=10")
def output_sliders_right_click_wheel_and_assistive_set(s):
    s.wait_for_socket()
    connected(s)
    for output in ("A1", "A2", "P1", "P2"):
        s.click(s.widget("toggle button", output + " Off"))
        s.widget("toggle button", output + " On")

    def settings():
        state = s.state()
        return state["analog"] + state["pulse"]

    s.wait_for(lambda: all(output["on"] for output in settings()), "every output on")
    sliders = output_sliders(s)
    positions = slider_positions(sliders)
    held = settings()
    for name, slider in sorted(sliders.items()):
        click = track_point(s, slider)
        sweep = [point_along(s, slider, fraction) for fraction in (0.1, 0.3, 0.5, 0.8, 0.95)]
        windows = s.dialogs("")
        s.click_at(*click, button=3)
        # Only X input while the entry is up: a dialog stalls the accessibility bus.
        s.type_into(s.new_dialog("", windows), "Escape")
        s.wait_for_dialogs("", windows)
        for point in sweep:
            s.pointer_to(*point)
            time.sleep(0.05)
        # Any pointer-following happens as the motions arrive; a slow machine
        # only gives it longer to show.
        time.sleep(0.5)
        check(slider_positions(sliders) == positions,
              "after the entry of %s the sliders are at %s, not %s" % (name, slider_positions(sliders), positions))
        check(settings() == held, "after the entry of %s the instrument holds %s, not %s" % (name, settings(), held))

    a1_frequency, p1_duty = sliders["A1 frequency"], sliders["P1 duty"]
    s.wheel(a1_frequency, 3)
    s.wheel(p1_duty, 3)
    # Three notches of a page each: 54 positions of the frequency, 10 of the duty.
    s.wait_for(lambda: a1_frequency.queryValue().currentValue == 162, "A1's frequency three notches up")
    s.wait_for(lambda: p1_duty.queryValue().currentValue == 80, "P1's duty three notches up")
    s.wait_for(lambda: near(s.state()["analog"][0]["freq"], 10**1.62), "A1 at 41.69 Hz as its slider shows")
    s.wait_for(lambda: s.state()["pulse"][0]["duty"] == 80, "P1 at 80 % as its slider shows")

    sliders["A2 frequency"].queryValue().currentValue = 250.0
    s.wait_for(lambda: near(s.state()["analog"][1]["freq"], 10**2.5), "A2 at 316.2 Hz as set through AT-SPI")
    check(sliders["A2 frequency"].queryValue().currentValue == 250, "A2's frequency slider moved away")


CHANNEL_1_TAB = (233, 102, 86)


def channel_1_tab(s, label):
    """The middle (x, y) of channel 1's tab on the left strip, in window
    coordinates, and the plot's row height."""
    image = s.screen(label)
    x0, y0, _, y1 = image.graph_area()
    strip = image.mask(CHANNEL_1_TAB)[y0:y1, x0:x0 + 45]
    rows = numpy.flatnonzero(strip.any(axis=1))
    cols = numpy.flatnonzero(strip.any(axis=0))
    if rows.size == 0:
        raise JourneyFailed("no channel 1 tab on the left strip")
    return (x0 + int(cols[0] + cols[-1]) // 2, y0 + int(rows[0] + rows[-1]) // 2), image.row_height()


# The tab dragged up one division moves channel 1's zero line up by one
# division's volts: the input's level goes down by as much.
@journey("speed=10")
def drag_channel_1_tab_up_one_division(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    check(s.state()["channels"][0]["level"] == 0.0, "channel 1 does not start at level 0")
    (x, y), row_height = s.wait_for(lambda: channel_1_tab(s, "before-drag"), "channel 1's tab")
    s.drag(x, y, y - round(row_height))
    volts_per_division = 2.0
    want = -volts_per_division
    # The drag moves whole pixels: one pixel is worth this much.
    tolerance = volts_per_division / row_height
    s.wait_for(lambda: abs(s.state()["channels"][0]["level"] - want) <= tolerance,
               "channel 1's level near %.2f V" % want)
    level = s.state()["channels"][0]["level"]
    print("level %.4f V after a drag of %d px, one division %.2f px" % (level, round(row_height), row_height))
    (_, moved), _ = s.wait_for(lambda: channel_1_tab(s, "after-drag"), "channel 1's tab")
    check(abs(moved - (y - row_height)) <= 2, "the tab is drawn at %d, not near %.1f" % (moved, y - row_height))


@journey("speed=10")
def trigger_settings(s):
    s.wait_for_socket()
    connected(s)
    s.click(s.widget("toggle button", "Trigger Off"))
    s.wait_for(lambda: s.state()["trigger"]["on"], "the trigger on")
    s.widget("toggle button", "Trigger On")
    s.click(s.widget("radio button", "Falling Edge"))
    s.wait_for(lambda: s.state()["trigger"]["edge"] == "falling", "the falling edge")
    # Channel 1 is the source at start: another first, so that the click
    # shows. A source must be an input that is on.
    s.click(s.widget("toggle button", "Ch2 Off"))
    s.wait_for(lambda: s.state()["channels"][1]["on"], "channel 2 on")
    s.wait_for_states("radio button", "Channel 2", want=["sensitive"])
    s.click(s.widget("radio button", "Channel 2"))
    s.wait_for(lambda: s.state()["trigger"]["source"] == 2, "the trigger on channel 2")
    s.click(s.widget("radio button", "Channel 1"))
    s.wait_for(lambda: s.state()["trigger"]["source"] == 1, "the trigger on channel 1")
    trigger = s.state()["trigger"]
    check(trigger == dict(trigger, on=True, edge="falling", source=1), "the trigger is %s" % trigger)


def menu_item(s, menu, item):
    s.click(s.widget("menu", menu))
    s.click(s.wait_for(lambda: s.widget("menu item", item), "the menu item %r" % item))


def save_through_dialog(s, title, path):
    """Types the path into the GTK file chooser titled `title` and saves, by
    X alone: while the chooser is open the program's accessibility answers
    stall, so its Save button cannot be looked up."""
    s.type_into(s.dialog_window(title), "ctrl+l")
    # GTK may map the chooser anew while it lays out the location field, so
    # the window is looked up again rather than kept.
    s.type_into(s.dialog_window(title), text=path)
    s.close_dialog(title)
    s.wait_for(lambda: os.path.exists(path), "the file %s" % path)


# 50 virtual seconds per second: a 2400-sample sweep at 1250 µs lasts 0.6 s.
@journey("speed=50")
def capture_csv_and_screenshot(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    samples = s.wait_for(lambda: (s.state()["sweep"] or {}).get("samples"), "a sweep in progress")
    s.click(s.widget("radio button", "Stop"))
    s.wait_for_states("radio button", "Stop", want=["checked"])
    s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to finish")
    stopped = s.state()["sweeps_completed"]
    s.click(s.widget("radio button", "Single"))
    s.wait_for(lambda: s.state()["sweeps_completed"] == stopped + 1, "the single sweep")
    s.wait_for_states("radio button", "Stop", want=["checked"])

    csv_path = os.path.join(s.artifacts, "sweep.csv")
    menu_item(s, "Capture", "Save CSV...")
    save_through_dialog(s, "Save .csv file...", csv_path)
    with open(csv_path, newline="") as saved:
        lines = saved.read().split("\r\n")
    check(lines[-1] == "", "the file does not end with a line end")
    lines = lines[:-1]
    check(lines[0] == "Time  (s), Ch 1 (volts)", "the header is %r" % lines[0])
    check(len(lines) == 1 + samples, "%d rows, not %d" % (len(lines) - 1, samples))
    for i, line in enumerate(lines[1:4]):
        time_cell, volts_cell = line.split(", ")
        check(len(time_cell) == 9 and float(time_cell) == round(i * 0.00125, 5), "row %d is %r" % (i, line))
        # Input 1 sees nothing but noise while A1 is off.
        check(len(volts_cell) == 12 and abs(float(volts_cell)) < 0.05, "row %d is %r" % (i, line))

    png_path = os.path.join(s.artifacts, "window.png")
    menu_item(s, "Capture", "Save Screenshot...")
    save_through_dialog(s, "Save screenshot as PNG", png_path)
    with open(png_path, "rb") as saved:
        header = saved.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    width, height = struct.unpack(">II", header[16:24])
    # The client area: the window less its menu bar.
    window_width, window_height = s.window_size()
    _, _, _, menu_height = s.extents(s.widgets("menu bar")[0])
    check((width, height) == (window_width, window_height - menu_height),
          "a %dx%d picture of a %dx%d window with a %d px menu bar" %
          (width, height, window_width, window_height, menu_height))


# M1's own colour, which no input, cursor or tab wears.
M1_COLOUR = (255, 140, 0)


def m1_columns(s, label):
    """The graph area's columns that show M1's colour."""
    image = s.screen(label)
    x0, y0, x1, y1 = image.graph_area()
    return int(numpy.count_nonzero(image.mask(M1_COLOUR)[y0:y1, x0:x1].any(axis=0))), x1 - x0


# Capture → "Math...", an expression typed into M1's field with real keys and
# M1 switched on: its trace runs across the graph in its colour.
@journey("speed=10")
def math_trace_typed_and_drawn(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    menu_item(s, "Capture", "Math...")
    window = s.dialog_window("Math")
    field = s.wait_for(lambda: s.widget("text", "M1 expression"), "the math window's M1 expression")
    s.click(field)
    s.type_into(window, text="ch1 * 0 + 1")
    s.type_into(window, "Return")
    s.wait_for(lambda: field.queryText().getText(0, -1) == "ch1 * 0 + 1", "M1's expression typed")
    s.wait_for_sweeps(2)
    columns, width = m1_columns(s, "math-off")
    check(columns == 0, "M1 drawn in %d columns while off" % columns)
    s.click(s.widget("toggle button", "M1 Off"))
    s.wait_for_states("toggle button", "M1 On", want=("checked", ))
    s.wait_for(lambda: m1_columns(s, "math-on")[0] > 0.9 * width, "M1's trace across the graph")


@journey("speed=10")
def sleep_message_then_wake(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    s.sim("sleep")
    text = s.wait_for(lambda: centred_message(s, "asleep"), "the asleep message")
    x0, y0, x1, y1 = text["area"]
    _, ty0, _, ty1 = text["box"]
    offset = (ty0 + ty1) / 2 - (y0 + y1) / 2
    check(abs(offset) <= 12, "the message is %+.0f px off the middle height" % offset)
    s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to end")
    unchanged_for(s, 5.0, ["sweeps_completed", "requests"])
    s.sim("wake")
    s.wait_for(lambda: no_message(s, "awake"), "the message to clear")
    s.wait_for_sweeps(2)


# At a quarter of real speed the one-second write lasts four seconds; the
# instrument stays off the bus until the journey plugs it in again.
@journey("replug-after=3600,speed=0.25")
def firmware_update_from_menu_then_replug(s):
    s.wait_for_socket()
    connected(s)
    menu_item(s, "File", "Update firmware...")
    s.wait_for(lambda: s.state()["link"] == "flashing", "the firmware write")
    firmware_message(s, "writing")
    s.wait_for(lambda: s.state()["link"] == "rebooting", "the instrument to wait for its replug")
    s.wait_for(lambda: firmware_message(s, "completed"), "the update's last message")
    # The command closes the handle without taking the window to its
    # disconnected state: the controls stay as they were.
    check(not s.state()["open"], "the instrument is still open")
    requests = s.state()["requests"]
    s.sim("plug")
    connected(s)
    s.wait_for(lambda: s.state()["requests"] > requests, "a sweep request after the replug")
    start = s.state()["sweep"]["captured"]
    s.wait_for(lambda: s.state()["sweep"]["captured"] > start, "the sweep to capture samples")


CURSOR_COLOUR = (214, 122, 255)


# Ctrl+M opens the measurements window; screen readers read its table cell by
# cell, and its Cursors check box puts the cursors on the canvas and takes
# them away again.
@journey("speed=10")
def measurements_window_and_cursors(s):
    s.wait_for_socket()
    connected(s)
    check(not s.screen("before").mask(CURSOR_COLOUR).any(), "cursor colour on the canvas before any cursor")
    s.open_measurements(cursors=False)
    s.wait_for_sweeps(1)

    def rms_of_input_1():
        cells = s.cell_texts()
        for i, name in enumerate(cells[:-1]):
            if name == "RMS" and i > 0 and cells[i - 1] == "Ch1" and cells[i + 1].endswith("V"):
                return cells[i + 1]
        return None

    value = s.wait_for(rms_of_input_1, "input 1's RMS read from the table")
    print("input 1's RMS: %s" % value)
    s.click_cursors(True)
    s.wait_for(lambda: s.screen("cursors on").mask(CURSOR_COLOUR).sum() > 100, "the cursors on the canvas")
    s.wait_for(lambda: "\u0394t" in s.cell_texts(), "the cursors' readouts")
    s.click_cursors(False)
    s.wait_for(lambda: not s.screen("cursors off").mask(CURSOR_COLOUR).any(), "the cursors to go")


TIME_SLIDER_MAX = 160  # the time base slider: 17 steps of 10
ONE_MS_PER_DIV = 10


# Ctrl+F opens the spectrum window; screen readers read its marker table
# cell by cell: A1's 1 kHz sine is input 1's first marker.
@journey("speed=10")
def spectrum_window_markers(s):
    s.wait_for_socket()
    connected(s)
    s.click(s.widget("toggle button", "A1 Off"))
    s.wait_for(lambda: s.state()["analog"][0]["on"], "A1 on")
    output_sliders(s)["A1 frequency"].queryValue().currentValue = 300  # 100 × log10(1000 Hz)
    s.wait_for(lambda: near(s.state()["analog"][0]["freq"], 1000.0), "A1 at 1 kHz")
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * ONE_MS_PER_DIV
    s.wait_for(lambda: s.state()["interval_us"] == 5.0, "1 ms/div, one input")
    s.open_spectrum()

    def first_marker_of_input_1():
        cells = s.cell_texts()
        for i in range(len(cells) - 3):
            if cells[i:i + 3] == ["Ch1", "M1", "1.000 kHz"] and cells[i + 3].endswith(" dBV"):
                return cells[i + 3]
        return None

    level = s.wait_for(first_marker_of_input_1, "input 1's first marker at 1 kHz read from the table")
    print("input 1's first marker: 1.000 kHz, %s" % level)
    s.screen("spectrum")


HEX_BYTE = re.compile(r"^[0-9A-F]{2}$")
FIVE_HUNDRED_US_PER_DIV = 11


# Ctrl+D opens the decoders window; a UART decoder added through its Add
# dialog reads input 3, where the instrument sends text at the decoder's
# default 115 200 baud; screen readers read the annotation table cell by cell.
@journey("speed=10")
def decoders_window_reads_uart(s):
    s.wait_for_socket()
    connected(s)
    s.sim("pattern 3 uart 115200 Hello, Vantor!")
    s.click(s.widget("toggle button", "Ch3 Off"))
    s.wait_for(lambda: s.state()["channels"][2]["on"], "input 3 on")
    s.click(s.widget("toggle button", "Ch1 On"))
    s.wait_for(lambda: not s.state()["channels"][0]["on"], "input 1 off")
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * FIVE_HUNDRED_US_PER_DIV
    s.wait_for(lambda: s.state()["interval_us"] == 2.5, "500 µs/div, one input")
    s.open_decoders()
    s.add_decoder("asynchronous receiver", "1: UART")
    s.choose_decoder_setting("RX (optional)", "Ch3")
    # Stopped, the table keeps the last sweep's annotations while it is read.
    s.wait_for_sweeps(2)
    s.click(s.widget("radio button", "Stop"))
    s.wait_for_states("radio button", "Stop", want=["checked"])

    def received_text():
        cells = s.cell_texts()
        data = [cells[i] for i in range(2, len(cells))
                if cells[i - 2] == "1: UART" and cells[i - 1] == "RX" and HEX_BYTE.match(cells[i])]
        text = bytes(int(d, 16) for d in data).decode("latin-1")
        return text if "Hello, Vantor!" in text else None

    text = s.wait_for(received_text, "the text the instrument sent read from the annotation table")
    print("decoded: %r" % text)
    s.screen("decoded")


# Ctrl+R opens the frequency response window; its defaults measure the
# circuit between A1 and input 2 at once: Start sweeps a 1 kHz low-pass, and
# screen readers read its corner from the marker table.
@journey("speed=20")
def frequency_response_of_a_lowpass(s):
    s.wait_for_socket()
    connected(s)
    s.sim("dut 2 a1 lowpass 1k")
    s.open_frequency_response()
    requests = s.state()["requests"]
    s.click(s.widget("push button", "Start"))

    def corner():
        cells = s.cell_texts()
        for i in range(len(cells) - 2):
            if cells[i:i + 2] == ["Ch2", "-3 dB above"] and cells[i + 2].endswith("Hz"):
                return cells[i + 2]
        return None

    text = s.wait_for(corner, "input 2's corner read from the marker table")
    number, unit = text.split()
    hertz = float(number) * (1000.0 if unit == "kHz" else 1.0)
    check(abs(hertz - 1000.0) < 30.0, "the corner at %s, not 1 kHz" % text)
    # Over, the instrument is back as the main window shows it: A1 off.
    s.wait_for_states("push button", "Start", want=("sensitive", ))
    state = s.state()
    check(state["requests"] > requests + 35, "%d captures for 35 points" % (state["requests"] - requests))
    check(not state["analog"][0]["on"] and state["analog"][0]["unipolar"], "A1 given back: %s" % state["analog"][0])
    print("input 2's corner: %s" % text)
    s.screen("frequency-response")


def bench_settings(state):
    """What a setup puts back in the instrument."""
    return {key: state[key] for key in ("channels", "trigger", "analog", "pulse", "interval_us")}


@journey("speed=10")
def setup_saved_then_loaded_after_a_restart(s):
    s.wait_for_socket()
    connected(s)
    s.click(s.widget("toggle button", "Ch2 Off"))
    s.wait_for(lambda: s.state()["channels"][1]["on"], "channel 2 on")
    s.click(s.widget("toggle button", "Trigger Off"))
    s.wait_for(lambda: s.state()["trigger"]["on"], "the trigger on")
    s.click(s.widget("radio button", "Falling Edge"))
    s.wait_for(lambda: s.state()["trigger"]["edge"] == "falling", "the falling edge")
    s.click(s.widget("toggle button", "A1 Off"))
    s.wait_for(lambda: s.state()["analog"][0]["on"], "A1 on")
    s.click(s.widget("toggle button", "P2 Off"))
    s.wait_for(lambda: s.state()["pulse"][1]["on"], "P2 on")
    saved = bench_settings(s.state())

    path = os.path.join(s.artifacts, "bench.vantor")
    menu_item(s, "File", "Save Setup...")
    save_through_dialog(s, "Save setup", path)
    check(s.exit_app() == 0, "the program did not exit cleanly")

    s.start_app()
    connected(s)
    check(bench_settings(s.state()) != saved, "a new start already holds the saved settings")
    menu_item(s, "File", "Load Setup...")
    s.type_into(s.dialog_window("Load setup"), "ctrl+l")
    s.type_into(s.dialog_window("Load setup"), text=path)
    s.close_dialog("Load setup")
    s.wait_for(lambda: bench_settings(s.state()) == saved, "the instrument to hold the saved settings")
    s.widget("toggle button", "Trigger On")
    s.widget("toggle button", "A1 On")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--vantor", help="the program to run")
    parser.add_argument("--artifacts", help="where screenshots and logs go")
    parser.add_argument("--list", action="store_true", help="print the journeys' names")
    parser.add_argument("name", nargs="?")
    args = parser.parse_args()
    if args.list:
        print(";".join(JOURNEYS))
        return 0
    function, sim_options = JOURNEYS[args.name]
    with Session(args.vantor, os.path.join(args.artifacts, args.name), sim_options) as session:
        function(session)
    print("%s: passed" % args.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
