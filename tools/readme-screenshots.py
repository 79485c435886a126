"""Makes the README's pictures from the real program.

The program runs under Xvfb on the simulated instrument (the journeys' Session
from tests/e2e/vantor_e2e.py) and is set up the way a user would set it up:
real clicks and keys, and the accessibility interface for the sliders.

docs/vantor.png: the main window with A1's sine on input 1 and P1's pulses on
input 3.
docs/measurements.png: the same with the measurements window beside it and
the cursors on.
docs/spectrum.png: the main window with A1's 1 kHz sine on input 1 and P1's
100 Hz pulses on input 3 at 5 ms/div, and the spectrum window beside it.
docs/persistence.png: input 1 alone, A1's sine at about 1 kHz triggered at
500 μs/div with Infinite persistence while its frequency wanders by a few per
cent: the later periods spread into a band. The menu item is chosen through
the accessibility interface's action, as a screen reader chooses it.
docs/reference.png: the same sine kept as Ref A, then A1's frequency raised
by a tenth and the time base made faster: the live trace runs ahead of the
reference, which stays where it was taken.
docs/decoding.png: A1's 1 kHz sine on input 1 and the instrument's 9600-baud
UART text on input 3 at 1 ms/div, a UART decoder on input 3 (added and set up
through the decoders window, shown beside) with its annotations under the
traces.
docs/math.png: A1's 1 kHz sine on input 1 at 1 ms/div and the math window
beside the main one, M1 = ch1 * ch1 typed into its expression field and
switched on: its trace, at twice the frequency, drawn over the input's.
docs/frequency-response.png: the frequency response window beside the main
one, opened by its accelerator, after a sweep with its defaults (A1 into
input 1, and through a 1 kHz low-pass into input 2, 10 Hz to 20 kHz).
docs/zoom.png: the same stopped sweep zoomed into with Ctrl and the wheel over
the graph: a few UART bytes across the graph, their annotations following, and
the overview strip with the zoom's readout.
docs/logger.png: the logger beside the main window, logging input 1's
default readings and the watts each sweep at 1 ms/div while A1's frequency is
stepped about 1 kHz, its trend plot drawn and its cursor placed by a click.

Usage: /usr/bin/python3 tools/readme-screenshots.py [--build build] [--docs docs]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from vantor_e2e import Session  # noqa: E402
from gi.repository import GLib  # noqa: E402

SENSITIVITY_MAX = 55  # the sensitivity sliders: 56 positions
TIME_SLIDER_MAX = 160  # the time base slider: 17 steps of 10
HALF_VOLT_PER_DIV = 35
TWO_HUNDRED_MS_PER_DIV = 3
FIVE_MS_PER_DIV = 8
FIVE_HUNDRED_US_PER_DIV = 11
ONE_MS_PER_DIV = 10
UART_BAUD = 9600
# The output frequency sliders: 100 × log10(hertz), A1's from -100, P1's from 0.
ANALOG_FREQUENCY_RANGE = (-100, 440)
PULSE_FREQUENCY_RANGE = (0, 440)
ONE_KILOHERTZ = 300


def set_up_signals(s):
    s.wait_for(lambda: s.state()["open"], "the instrument open")
    s.wait_for_states("toggle button", "Ch3 Off", want=("sensitive", ))
    s.click(s.widget("toggle button", "A1 Off"))
    s.click(s.widget("radio button", "Bipolar"))
    s.wait_for(lambda: s.state()["analog"][0]["on"] and not s.state()["analog"][0]["unipolar"], "A1 on, bipolar")
    s.click(s.widget("toggle button", "P1 Off"))
    s.click(s.widget("toggle button", "Ch3 Off"))
    s.wait_for(lambda: s.state()["pulse"][0]["on"] and s.state()["channels"][2]["on"], "P1 and input 3 on")
    s.sliders_with_maximum(SENSITIVITY_MAX)[0].queryValue().currentValue = HALF_VOLT_PER_DIV
    s.wait_for(lambda: s.state()["channels"][0]["gain"] == 2.0, "input 1 at 500 mV/div")
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * TWO_HUNDRED_MS_PER_DIV
    s.wait_for(lambda: s.state()["interval_us"] == 250.0, "200 ms/div, two inputs")


def first_slider_of_range(s, bounds):
    """The topmost slider whose range is `bounds`: output 1's of its kind."""
    found = [
        w for w in s.widgets("slider")
        if (round(w.queryValue().minimumValue), round(w.queryValue().maximumValue)) == bounds
    ]
    return min(found, key=lambda w: s.extents(w)[1])


def set_up_spectrum_signals(s):
    s.wait_for(lambda: s.state()["open"], "the instrument open")
    s.wait_for_states("toggle button", "Ch3 Off", want=("sensitive", ))
    s.click(s.widget("toggle button", "A1 Off"))
    s.click(s.widget("radio button", "Bipolar"))
    s.click(s.widget("toggle button", "P1 Off"))
    s.click(s.widget("toggle button", "Ch3 Off"))
    first_slider_of_range(s, ANALOG_FREQUENCY_RANGE).queryValue().currentValue = 300
    first_slider_of_range(s, PULSE_FREQUENCY_RANGE).queryValue().currentValue = 200
    s.wait_for(
        lambda: s.state()["analog"][0]["on"] and s.state()["pulse"][0]["on"] and s.state()["channels"][2]["on"] and
        round(s.state()["analog"][0]["freq"]) == 1000 and round(s.state()["pulse"][0]["freq"]) == 100,
        "A1 at 1 kHz and P1 at 100 Hz on, input 3 on")
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * FIVE_MS_PER_DIV
    s.wait_for(lambda: s.state()["interval_us"] == 50.0, "5 ms/div, two inputs")


def set_up_decoding(s):
    """A1's 1 kHz sine on input 1, the instrument's UART text on input 3,
    1 ms/div, and a UART decoder reading it."""
    s.wait_for(lambda: s.state()["open"], "the instrument open")
    s.wait_for_states("toggle button", "Ch3 Off", want=("sensitive", ))
    s.sim("pattern 3 uart %d Hello, Vantor!" % UART_BAUD)
    s.click(s.widget("toggle button", "A1 Off"))
    s.click(s.widget("radio button", "Bipolar"))
    s.click(s.widget("toggle button", "Ch3 Off"))
    first_slider_of_range(s, ANALOG_FREQUENCY_RANGE).queryValue().currentValue = ONE_KILOHERTZ
    s.wait_for(
        lambda: s.state()["analog"][0]["on"] and s.state()["channels"][2]["on"] and round(s.state()["analog"][0][
            "freq"]) == 1000, "A1 at 1 kHz on, input 3 on")
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * ONE_MS_PER_DIV
    s.wait_for(lambda: s.state()["interval_us"] == 10.0, "1 ms/div, two inputs")
    decoders = s.open_decoders()
    s.add_decoder("asynchronous receiver", "1: UART")
    s.choose_decoder_setting("RX (optional)", "Ch3")
    s.set_decoder_text("Baud rate", str(UART_BAUD))
    s.choose_decoder_setting("Data format", "ascii")
    s.wait_for_sweeps(3)
    # Stopped, so that the table holds still while it is read.
    s.click(s.widget("radio button", "Stop"))
    s.wait_for_states("radio button", "Stop", want=["checked"])
    s.wait_for(lambda: decoded_text_shown(s), "the decoded text in the table")
    return decoders


def decoded_text_shown(s):
    # A cell the table dropped while it was walked is asked for in vain.
    try:
        return any(c.name == "V" for c in s.widgets("table cell"))
    except GLib.GError:
        return False


def zoom_in(s, notches):
    """Ctrl and the wheel turned away from the user over the graph, `notches` times."""
    # Into the graph, off its centre line, whatever its size.
    s._xdotool("mousemove", "--window", s.window, "260", "240")
    s._xdotool("keydown", "ctrl")
    s._xdotool("click", "--repeat", str(notches), "--delay", "50", "4")
    s._xdotool("keyup", "ctrl")


def choose_menu_item(s, submenu, item):
    """Chooses `item` of the Capture menu's `submenu` through the accessibility interface."""
    menu = s.widget("menu", submenu)
    found = s._pyatspi().findDescendant(menu, lambda a: a.name == item)
    found.queryAction().doAction(0)


def set_up_persistence(s):
    """A1's sine alone, triggered, Infinite persistence, its frequency wandering."""
    s.click(s.widget("toggle button", "Ch3 On"))
    s.wait_for(lambda: not s.state()["channels"][2]["on"], "input 3 off")
    frequency = first_slider_of_range(s, ANALOG_FREQUENCY_RANGE)
    frequency.queryValue().currentValue = ONE_KILOHERTZ
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * FIVE_HUNDRED_US_PER_DIV
    s.click(s.widget("toggle button", "Trigger Off"))
    s.wait_for(lambda: s.state()["trigger"]["on"] and s.state()["interval_us"] == 2.5, "triggered at 500 μs/div")
    choose_menu_item(s, "Persistence", "Infinite")
    for step in [0, 1, -1, 2, -2, 1, -1] * 12:
        frequency.queryValue().currentValue = ONE_KILOHERTZ + step
        s.wait_for_sweeps(2)
    frequency.queryValue().currentValue = ONE_KILOHERTZ
    s.wait_for_sweeps(3)


def set_up_reference(s):
    """Persistence off, the sine kept as Ref A, then a faster sine on a faster time base."""
    choose_menu_item(s, "Persistence", "Off")
    s.wait_for_sweeps(3)
    choose_menu_item(s, "Save as Reference", "Ref A")
    first_slider_of_range(s, ANALOG_FREQUENCY_RANGE).queryValue().currentValue = ONE_KILOHERTZ + 4
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * (FIVE_HUNDRED_US_PER_DIV + 1)
    s.wait_for(lambda: s.state()["interval_us"] == 1.0, "200 μs/div")
    s.wait_for_sweeps(3)


def set_up_math(s):
    """A1's 1 kHz sine on input 1 at 1 ms/div; Capture → "Math...", M1 typed
    and switched on with real keys and clicks. Returns the math window."""
    s.wait_for(lambda: s.state()["open"], "the instrument open")
    s.wait_for_states("toggle button", "Ch3 Off", want=("sensitive", ))
    s.click(s.widget("toggle button", "A1 Off"))
    s.click(s.widget("radio button", "Bipolar"))
    first_slider_of_range(s, ANALOG_FREQUENCY_RANGE).queryValue().currentValue = ONE_KILOHERTZ
    s.wait_for(lambda: s.state()["analog"][0]["on"] and round(s.state()["analog"][0]["freq"]) == 1000,
               "A1 at 1 kHz on")
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * ONE_MS_PER_DIV
    s.wait_for(lambda: s.state()["interval_us"] == 5.0, "1 ms/div, one input")
    choose_menu_item(s, "Capture", "Math...")
    window = s.dialog_window("Math")
    s.wait_for(lambda: s.widget("text", "M1 expression"), "the math window's M1 expression")
    field = s.widget("text", "M1 expression")
    s.click(field)
    s.type_into(window, text="ch1 * ch1")
    s.type_into(window, "Return")
    s.click(s.widget("toggle button", "M1 Off"))
    s.wait_for_states("toggle button", "M1 On", want=("checked", ))
    s.wait_for_sweeps(3)
    return window


def sweep_a_lowpass(s):
    """Input 2 behind a 1 kHz low-pass from A1, swept with the window's
    defaults by a real click on Start; returns the window's X id once the
    sweep is over and its markers are listed."""
    s.wait_for(lambda: s.state()["open"], "the instrument open")
    s.wait_for_states("radio button", "Single", want=("sensitive", ))
    s.sim("dut 2 a1 lowpass 1k")
    window = s.open_frequency_response()
    s.click(s.widget("push button", "Start"))
    s.wait_for_states("push button", "Stop", want=("sensitive", ))
    s.wait_for_states("push button", "Start", want=("sensitive", ))
    s.wait_for(lambda: "-3 dB above" in s.cell_texts(), "the marker table filled")
    return window


def set_up_logging(s, path):
    """A1's sine on input 1 alone logged each sweep into `path`
    through the logger's save dialog, A1's frequency stepped."""
    set_up_signals(s)
    s.click(s.widget("toggle button", "Ch3 On"))
    s.wait_for(lambda: not s.state()["channels"][2]["on"], "input 3 off")
    frequency = first_slider_of_range(s, ANALOG_FREQUENCY_RANGE)
    frequency.queryValue().currentValue = ONE_KILOHERTZ
    s.sliders_with_maximum(TIME_SLIDER_MAX)[0].queryValue().currentValue = 10 * ONE_MS_PER_DIV
    s.wait_for_sweeps(3)
    s.click(s.widget("menu", "Capture"))
    s.click(s.wait_for(lambda: s.widget("menu item", "Logger..."), "the menu item Logger..."))
    logger = s.dialog_window("Logger")
    s.wait_for(lambda: s.widget("push button", "Start..."), "the logger's Start button")
    s.click(s.widget("push button", "Start..."))
    title = "Log measurements to CSV"
    # By X alone: while the chooser is open the accessibility answers stall.
    s.type_into(s.dialog_window(title), "ctrl+l")
    # The chooser selects the proposed name without its extension.
    s.type_into(s.dialog_window(title), "ctrl+a", text=path)
    s.close_dialog(title)
    s.wait_for(lambda: os.path.exists(path), "the log %s" % path)
    for step in [0, 6, 12, 18, 12, 6, 0, -6]:
        frequency.queryValue().currentValue = ONE_KILOHERTZ + step
        s.wait_for_sweeps(40)
    return logger


def shoot(s, windows, out):
    """The part of the screen that holds `windows`, saved as `out`."""
    boxes = [s.window_geometry(w) for w in windows]
    left = min(b[0] for b in boxes)
    top = min(b[1] for b in boxes)
    right = max(b[0] + b[2] for b in boxes)
    bottom = max(b[1] + b[3] for b in boxes)
    subprocess.run(["import", "-window", "root", "-crop",
                    "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage", out],
                   env=s.env,
                   check=True,
                   timeout=120)
    print(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--docs", default=os.path.join(ROOT, "docs"))
    args = parser.parse_args()
    vantor = os.path.abspath(os.path.join(args.build, "src", "vantor"))
    os.makedirs(args.docs, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="vantor-shots-") as artifacts:
        with Session(vantor, os.path.join(artifacts, "session"), "seed=1") as s:
            # At the left edge, so that the measurements window fits beside it.
            s._xdotool("windowmove", "--sync", s.window, "0", "0")
            set_up_signals(s)
            s.wait_for_sweeps(3)
            shoot(s, [s.window], os.path.join(args.docs, "vantor.png"))
            measurements = s.open_measurements(cursors=True)
            s.wait_for_sweeps(3)
            shoot(s, [s.window, measurements], os.path.join(args.docs, "measurements.png"))
            s.click_cursors(False)
            set_up_persistence(s)
            shoot(s, [s.window], os.path.join(args.docs, "persistence.png"))
            set_up_reference(s)
            shoot(s, [s.window], os.path.join(args.docs, "reference.png"))
            # Afresh, without the measurements window or persistence; the
            # accessibility bus, and this process's connection to it, stay.
            s.exit_app()
            s.start_app()
            s._xdotool("windowmove", "--sync", s.window, "0", "0")
            set_up_spectrum_signals(s)
            s.wait_for_sweeps(3)
            spectrum = s.open_spectrum()
            s.wait_for_sweeps(3)
            # The tables follow the picture twice a second at most.
            s.wait_for(lambda: any(c.name.endswith(" bits") for c in s.widgets("table cell")),
                       "the distortion table filled")
            shoot(s, [s.window, spectrum], os.path.join(args.docs, "spectrum.png"))
            s.exit_app()
            s.start_app()
            s._xdotool("windowmove", "--sync", s.window, "0", "0")
            decoders = set_up_decoding(s)
            shoot(s, [s.window, decoders], os.path.join(args.docs, "decoding.png"))
            zoom_in(s, 8)
            # The readout shows once the canvas has drawn the zoom.
            time.sleep(1)
            shoot(s, [s.window], os.path.join(args.docs, "zoom.png"))
            s.exit_app()
            s.start_app()
            s._xdotool("windowmove", "--sync", s.window, "0", "0")
            math = set_up_math(s)
            shoot(s, [s.window, math], os.path.join(args.docs, "math.png"))
            s.exit_app()
            s.start_app()
            s._xdotool("windowmove", "--sync", s.window, "0", "0")
            response = sweep_a_lowpass(s)
            shoot(s, [s.window, response], os.path.join(args.docs, "frequency-response.png"))
            s.exit_app()
            s.start_app()
            s._xdotool("windowmove", "--sync", s.window, "0", "0")
            logger = set_up_logging(s, os.path.join(artifacts, "log.csv"))
            x, y, width, height = s.window_geometry(logger)
            # The cursor a third of the way along the trend, near the window's foot.
            s.click_at(x + width // 3, y + height - 120)
            s.wait_for_sweeps(2)
            shoot(s, [s.window, logger], os.path.join(args.docs, "logger.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
