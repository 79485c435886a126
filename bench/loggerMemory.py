#!/usr/bin/python3
"""The logger's memory over a long log: the Release program logs a row every
sweep at 200 us/div (four inputs, the measurements window open) and its RSS
and the file's rows are printed every 20 s for MINUTES minutes.

    xvfb-run -a /usr/bin/python3 bench/loggerMemory.py [MINUTES] [BUILD]"""

import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import frontEndBench as fb  # noqa: E402
from vantor_e2e import Session  # noqa: E402


def report(start, s, path):
    print("%6.0f s  rss %d KiB  rows %d" % (time.monotonic() - start, fb.rss_kib(s.app.pid), fb.csv_rows(path)),
          flush=True)


minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 4
build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "build-release")
with tempfile.TemporaryDirectory() as d:
    with Session(os.path.abspath(os.path.join(build, "src", "vantor")), os.path.join(d, "s"), "") as s:
        bench = fb.Bench(s, 2, 5)
        bench.start_for_ui()
        bench.live_200us()
        s.open_measurements(cursors=False)
        path = os.path.join(d, "log.csv")
        bench.menu_item("Capture", "Logger...")
        s.dialog_window("Logger")
        s.click(bench.shown_widget("push button", "Start..."))
        bench.save_as("Log measurements to CSV", path)
        start = time.monotonic()
        while time.monotonic() - start < minutes * 60:
            report(start, s, path)
            time.sleep(20)
        report(start, s, path)
