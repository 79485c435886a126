"""End-to-end driver: the real vantor binary on a private X server and
accessibility bus, driven by real X input (XTest through xdotool), watched
through the simulated instrument's control socket, the accessibility tree and
screenshots.

A journey gets a started Session and uses its helpers:
    session.sim("plug")                 one control command, its answer
    session.state()                     the instrument's state (a dict)
    session.wait_for(pred, what)        polls pred() until true, else fails
    session.widget(role, name)          a widget found by role and name
    session.click(widget)               a real mouse click on its centre
    session.key("alt+x")                real keys to the main window
    session.close_dialog(title)         Return in a dialog until it closes
    session.screen("label")             a screenshot, saved and analysed
Everything the session starts is ended when it closes, also on failure.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import numpy

# Generous: the machine running the tests may be heavily loaded.
DEFAULT_TIMEOUT = 60.0
POLL = 0.1
WALK_ATTEMPTS = 10
BESIDE_PX = 400  # how far right of its label a setting's control may be

GRAPH_BACKGROUND = (39, 39, 39)
WHITE = (255, 255, 255)
GRATICULE = (160, 160, 160)
LINE_GAP = 4

_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


class JourneyFailed(AssertionError):
    pass


def _die_with_parent():
    # A killed driver must not leave its X server or buses behind.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _start(argv, env, log, **kwargs):
    proc = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True, preexec_fn=_die_with_parent, **kwargs)
    log.write("started %s: pid %d\n" % (argv[0], proc.pid))
    log.flush()
    return proc


def _own_children():
    pids = set()
    for task in os.listdir("/proc/self/task"):
        with open("/proc/self/task/%s/children" % task) as children:
            pids.update(int(pid) for pid in children.read().split())
    return pids


def _end_orphans(grace=5.0):
    """Ends what the started processes left behind: daemons they forked off,
    which the driver inherits as their subreaper."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        pids = _own_children()
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + grace
        while pids and time.monotonic() < deadline:
            for pid in list(pids):
                try:
                    if os.waitpid(pid, os.WNOHANG)[0] == pid:
                        pids.discard(pid)
                except ChildProcessError:
                    pids.discard(pid)
            time.sleep(0.05)


def _end(proc, grace=5.0):
    """Ends a process this driver started, and its process group: politely
    first, then for sure."""
    if proc is None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass


# What the sanitizers print when they find something; under them any such
# line in the program's output fails the run, whatever its exit status.
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:|"
                              r"UndefinedBehaviorSanitizer")


def sanitizer_reports(path):
    """The lines of a log that start a sanitizer report."""
    try:
        with open(path, errors="replace") as log:
            return [line.rstrip() for line in log if SANITIZER_REPORT.search(line)]
    except FileNotFoundError:
        return []


class Image:
    """An RGB screenshot of the main window, in its own coordinates."""

    def __init__(self, pixels):
        self.pixels = pixels  # height x width x 3, uint8
        self.height, self.width = pixels.shape[:2]

    def mask(self, colour):
        return numpy.all(self.pixels == numpy.array(colour, dtype=numpy.uint8), axis=2)

    def graph_area(self):
        """The bounding box (x0, y0, x1, y1) of the dark graph area: the rows
        and columns mostly in the graph background colour."""
        dark = self.mask(GRAPH_BACKGROUND)
        rows = numpy.flatnonzero(dark.sum(axis=1) > self.width // 3)
        if rows.size == 0:
            raise JourneyFailed("no graph area (39, 39, 39) in the window")
        y0, y1 = rows[0], rows[-1] + 1
        cols = numpy.flatnonzero(dark[y0:y1].sum(axis=0) > (y1 - y0) // 3)
        return int(cols[0]), int(y0), int(cols[-1]) + 1, int(y1)

    def row_height(self):
        """The height of one of the plot's eight rows: the spacing of the
        graticule's horizontal lines, which span most of the graph area."""
        x0, y0, x1, y1 = self.graph_area()
        grey = self.mask(GRATICULE)[y0:y1, x0:x1]
        lines = numpy.flatnonzero(grey.sum(axis=1) > (x1 - x0) // 2)
        if lines.size < 3:
            raise JourneyFailed("no graticule in the graph area")
        # Traces may hide a line: count rows by the smallest gap.
        span = lines[-1] - lines[0]
        return span / round(span / numpy.diff(lines).min())

    def white_text(self):
        """The message panel's white text inside the graph area: its bounding
        box and its number of lines, or None when there is none."""
        x0, y0, x1, y1 = self.graph_area()
        # Away from the tab strips, which may carry white tabs.
        margin = 30
        white = self.mask(WHITE)[y0:y1, x0 + margin:x1 - margin]
        rows = numpy.flatnonzero(white.any(axis=1))
        if rows.size == 0:
            return None
        cols = numpy.flatnonzero(white.any(axis=0))
        # Rows of ink closer than this belong to one line (an underscore sits
        # apart from its line by a pixel or two).
        lines = 1 + int(numpy.count_nonzero(numpy.diff(rows) > LINE_GAP))
        box = (x0 + margin + int(cols[0]), y0 + int(rows[0]), x0 + margin + int(cols[-1]) + 1, y0 + int(rows[-1]) + 1)
        return {"box": box, "lines": lines, "area": (x0, y0, x1, y1)}


class _XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class _Xlib:
    """A window's pixels read straight from the X server: a screenshot in a
    few milliseconds, where running ImageMagick takes a good part of a second."""

    _ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)
    _Z_PIXMAP = 2

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XGetImage.restype = ctypes.POINTER(_XImage)
        self.lib.XGetImage.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
            ctypes.c_int
        ]
        self.lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Xlib's own handler ends the process on an error, such as a window
        # that vanished with the program: here the call just fails.
        self._on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        self.lib.XSetErrorHandler(self._on_error)
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise JourneyFailed("cannot open the display %s" % display)

    def capture(self, window):
        attributes = (ctypes.c_int * 64)()  # XWindowAttributes starts with x, y, width, height
        if not self.lib.XGetWindowAttributes(self.display, int(window), attributes):
            raise JourneyFailed("no window %s" % window)
        width, height = attributes[2], attributes[3]
        image = self.lib.XGetImage(self.display, int(window), 0, 0, width, height, self._ALL_PLANES, self._Z_PIXMAP)
        if not image:
            raise JourneyFailed("cannot read the window %s" % window)
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise JourneyFailed("a %d-bit window image" % img.bits_per_pixel)
            raw = numpy.ctypeslib.as_array(img.data, shape=(img.height * img.bytes_per_line, ))
            rows = raw.reshape(img.height, img.bytes_per_line)[:, :img.width * 4].reshape(img.height, img.width, 4)
            # Little-endian 24-bit TrueColor: blue, green, red, unused.
            return Image(numpy.ascontiguousarray(rows[:, :, 2::-1]))
        finally:
            self.lib.XDestroyImage(image)

    def close(self):
        self.lib.XCloseDisplay(self.display)


class Session:
    """The program under test with everything around it."""

    def __init__(self, vantor, artifacts, sim_options=""):
        self.vantor = vantor
        self.artifacts = artifacts
        self.sim_options = sim_options
        self.procs = {}
        self.tmp = None
        self.env = None
        self.app = None
        self.window = None
        self.shots = 0
        # A long run keeps only the screenshot taken at a failure.
        self.keep_screens = True
        self.app_logs = []
        self._found = {}
        self._x = None
        self._root = None
        # How often wait_for looks again; a long run looks more often.
        self.poll = POLL

    # -- life -----------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_all()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        if exc[0] is not None:
            try:
                self.keep_screens = True
                self.screen("failure")
            except Exception:
                pass
        self.close()
        if exc[0] is None:
            self.check_no_sanitizer_report()
        return False

    def _start_all(self):
        # Daemons that the buses fork off become the driver's children, so that
        # they too are ended and reaped.
        _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self.tmp = tempfile.mkdtemp(prefix="vantor-e2e-")
        self.log = open(os.path.join(self.artifacts, "processes.log"), "w")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "NO_AT_BRIDGE")}
        env["XDG_RUNTIME_DIR"] = self.tmp
        env["HOME"] = self.tmp
        env["DISPLAY"] = self._start_x(env)
        # A key held while a loaded machine is slow to release it would repeat
        # and type a letter twice.
        subprocess.run(["xset", "r", "off"], env=env, check=True, timeout=60)
        env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus(env)
        self.procs["a11y bus"] = _start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env,
                                        self.log)
        env["GTK_MODULES"] = "gail:atk-bridge"
        # The accessibility client library reads these when first used.
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        self.socket_path = os.path.join(self.tmp, "sim.sock")
        env["VANTOR_SIM_CONTROL"] = self.socket_path
        env["VANTOR_SIM"] = self.sim_options
        self.env = env
        self.start_app()

    def start_app(self):
        """Starts the program (again), its output in a log of its own, and
        waits for its window and its place on the accessibility bus."""
        path = os.path.join(self.artifacts, "vantor-%d.log" % (len(self.app_logs) + 1))
        self.app_logs.append(path)
        with open(path, "w") as log:
            self.app = _start([self.vantor], self.env, log)
        self.procs["vantor"] = self.app
        self.window = self._find_window()
        self.wait_for(lambda: self._app_accessible() is not None, "the program on the accessibility bus")

    def exit_app(self, timeout=DEFAULT_TIMEOUT):
        """Quits the program with its Alt-X accelerator; returns its exit
        status once it has ended."""
        self.key("alt+x")
        self.wait_for(lambda: self.app.poll() is not None, "the program to exit", timeout=timeout, may_exit=True)
        self.procs.pop("vantor", None)
        self.window = None
        return self.app.returncode

    def check_no_sanitizer_report(self):
        """Fails when a run of the program printed a sanitizer report."""
        for path in self.app_logs:
            reports = sanitizer_reports(path)
            if reports:
                raise JourneyFailed("sanitizer report in %s: %s" % (path, reports[0]))

    def _start_x(self, env):
        read_fd, write_fd = os.pipe()
        try:
            self.procs["Xvfb"] = _start([
                "Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-dpi", "96", "-nolisten",
                "tcp", "-noreset"
            ],
                                        env,
                                        self.log,
                                        pass_fds=(write_fd, ))
            os.close(write_fd)
            write_fd = -1
            number = b""
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise JourneyFailed("Xvfb did not start")
                chunk = os.read(read_fd, 16)
                if not chunk:
                    raise JourneyFailed("Xvfb ended at start")
                number += chunk
            return ":" + number.decode().strip()
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)

    def _start_session_bus(self, env):
        proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                env=env,
                                stdout=subprocess.PIPE,
                                stderr=self.log,
                                stdin=subprocess.DEVNULL,
                                start_new_session=True,
                                preexec_fn=_die_with_parent)
        self.procs["session bus"] = proc
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise JourneyFailed("the session bus did not start")
        return address

    def close(self):
        if self._x is not None:
            self._x.close()
            self._x = None
        # The program first, so that it does not see its buses and display vanish.
        for name in ("vantor", "a11y bus", "session bus", "Xvfb"):
            _end(self.procs.pop(name, None))
        _end_orphans()
        if getattr(self, "log", None):
            self.log.close()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    # -- waiting --------------------------------------------------------------

    def wait_for(self, predicate, what, timeout=DEFAULT_TIMEOUT, may_exit=False):
        """Polls predicate until it returns something true; returns that.
        Fails at once if the program ends, unless may_exit."""
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            if self.app is not None and not may_exit and self.app.poll() is not None:
                raise JourneyFailed("vantor ended (status %s) while waiting for %s" % (self.app.returncode, what))
            try:
                value = predicate()
                if value:
                    return value
            except JourneyFailed as error:
                last_error = error
            if time.monotonic() > deadline:
                raise JourneyFailed("timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))
            time.sleep(self.poll)

    # -- the instrument -------------------------------------------------------

    def sim(self, command):
        """Sends one control command; returns the answer line."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
            conn.settimeout(DEFAULT_TIMEOUT)
            conn.connect(self.socket_path)
            conn.sendall(command.encode() + b"\n")
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = conn.recv(65536)
                if not chunk:
                    break
                answer += chunk
        answer = answer.decode().strip()
        if answer.startswith("error:"):
            raise JourneyFailed("%s: %s" % (command, answer))
        return answer

    def state(self):
        return json.loads(self.sim("state"))

    def wait_for_socket(self):
        self.wait_for(lambda: os.path.exists(self.socket_path), "the control socket")

    def wait_for_sweeps(self, more):
        """Waits until `more` sweeps have completed from now; returns the new count."""
        start = self.state()["sweeps_completed"]
        return self.wait_for(lambda: (lambda n: n if n >= start + more else None)(self.state()["sweeps_completed"]),
                             "%d more sweeps after %d" % (more, start))

    # -- accessibility --------------------------------------------------------

    def _pyatspi(self):
        import pyatspi
        return pyatspi

    def _app_accessible(self):
        pyatspi = self._pyatspi()
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            # After a restart the ended program may linger on the bus a while.
            if app is not None and app.name == "vantor" and app.get_process_id() == self.app.pid:
                return app
        return None

    def widget(self, role, name):
        """The widget with this role (e.g. "radio button") and name, or fails."""
        # A search walks the whole tree over the bus; a widget found before
        # is taken again while it still bears the name.
        pid, found = self._found.get((role, name), (None, None))
        if pid == self.app.pid:
            try:
                found.clearCache()
                if found.name == name:
                    return found
            except Exception:
                pass
        pyatspi = self._pyatspi()
        app = self._app_accessible()
        if app is None:
            raise JourneyFailed("vantor is not on the accessibility bus")
        found = self._walk(app, lambda: pyatspi.findDescendant(app, lambda a: a.name == name and a.getRoleName() == role))
        if found is None:
            raise JourneyFailed("no %s named %r" % (role, name))
        self._found[(role, name)] = (self.app.pid, found)
        return found

    def states(self, role, name):
        """The names of the widget's states ("sensitive", "checked", ...)."""
        pyatspi = self._pyatspi()
        acc = self.widget(role, name)
        acc.clearCache()
        return {pyatspi.stateToString(s) for s in acc.getState().getStates()}

    def wait_for_states(self, role, name, want=(), absent=()):
        def check():
            have = self.states(role, name)
            if set(want) <= have and not set(absent) & have:
                return True
            raise JourneyFailed("%s %r has states %s" % (role, name, sorted(have)))

        self.wait_for(check, "%s %r %s%s" % (role, name, " ".join(want), "".join(" not " + a for a in absent)))

    # -- X input --------------------------------------------------------------

    def _xdotool(self, *args, check=True):
        """xdotool's output; fails on an error unless `check` is off (a
        search that finds nothing ends with status 1)."""
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise JourneyFailed("xdotool %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout.strip()

    def _find_window(self):
        def search():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vantor$"],
                                    env=self.env,
                                    capture_output=True,
                                    text=True,
                                    timeout=60)
            ids = result.stdout.split()
            return ids[0] if ids else None

        return self.wait_for(search, "the main window")

    def widgets(self, role):
        """Every widget with this role, in the tree's order."""
        pyatspi = self._pyatspi()
        app = self._app_accessible()
        if app is None:
            raise JourneyFailed("vantor is not on the accessibility bus")
        if role == "table cell":
            return self._walk(app, lambda: pyatspi.findAllDescendants(app, lambda a: a.getRoleName() == role))
        # Other widgets are not inside tables, whose rows may be refilled
        # several times a second: the walk passes them by.
        return self._walk(app, lambda: self._outside_tables(app, role))

    def cell_texts(self):
        """The text of every table cell, in the tree's order, read in the same
        walk: a table refilled after the walk drops the cells it found."""
        pyatspi = self._pyatspi()
        app = self._app_accessible()
        if app is None:
            raise JourneyFailed("vantor is not on the accessibility bus")
        return self._walk(app, lambda: [c.name for c in pyatspi.findAllDescendants(
            app, lambda a: a.getRoleName() == "table cell")])

    def _outside_tables(self, acc, role):
        found = []
        for child in acc:
            if child is None:
                continue
            child_role = child.getRoleName()
            if child_role == role:
                found.append(child)
            if child_role != "table":
                found += self._outside_tables(child, role)
        return found

    def _walk(self, app, search):
        """The result of a search through the program's tree, again while a
        window that rebuilds its rows (a table refilled, a decoder's settings
        shown anew) drops a widget during the walk."""
        from gi.repository import GLib
        for attempt in range(WALK_ATTEMPTS):
            app.clearCache()
            try:
                return search()
            except GLib.GError as error:
                if attempt == WALK_ATTEMPTS - 1:
                    raise JourneyFailed("the widgets changed while they were read: %s" % error)
                time.sleep(self.poll)

    def sliders_with_maximum(self, maximum):
        """Every slider whose range ends at `maximum`, top to bottom, left to right."""
        found = [w for w in self.widgets("slider") if w.queryValue().maximumValue == maximum]
        return sorted(found, key=lambda w: (self.extents(w)[1], self.extents(w)[0]))

    def extents(self, acc):
        """The widget's box (x, y, width, height) on the screen."""
        pyatspi = self._pyatspi()
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0:
            raise JourneyFailed("%r is not on screen" % acc.name)
        return box.x, box.y, box.width, box.height

    def click(self, acc, button=1):
        """A real click (left by default) on the middle of the widget."""
        x, y, width, height = self.extents(acc)
        self._xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        self._xdotool("click", str(button))

    def pointer_to(self, x, y):
        """Moves the pointer to (x, y) on the screen, no button held."""
        self._xdotool("mousemove", str(x), str(y))

    def click_at(self, x, y, button=1):
        """A real click at (x, y) on the screen."""
        self.pointer_to(x, y)
        self._xdotool("click", str(button))

    def wheel(self, acc, notches):
        """Real notches of the mouse wheel over the middle of the widget: up
        (button 4) for a positive count, down for a negative one."""
        x, y, width, height = self.extents(acc)
        self.pointer_to(x + width // 2, y + height // 2)
        self._xdotool("click", "--repeat", str(abs(notches)), "--delay", "100", "4" if notches > 0 else "5")

    def drag(self, x, y, to_y, steps=10):
        """A real left-button drag from (x, y) straight up or down to to_y, in
        the main window's coordinates, through several motions."""
        self._xdotool("mousemove", "--window", self.window, "--sync", str(x), str(y))
        self._xdotool("mousedown", "1")
        try:
            for i in range(1, steps + 1):
                at = y + round((to_y - y) * i / steps)
                self._xdotool("mousemove", "--window", self.window, "--sync", str(x), str(at))
                time.sleep(0.05)
        finally:
            self._xdotool("mouseup", "1")

    def key(self, *keys):
        """Real key presses, with the main window holding the input focus."""
        self._xdotool("windowfocus", "--sync", self.window)
        self._xdotool("key", "--clearmodifiers", *keys)

    def window_geometry(self, window=None):
        """The position and size (x, y, width, height) of an X window, the main
        one by default."""
        shell = self._xdotool("getwindowgeometry", "--shell", window or self.window)
        fields = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def window_size(self, window=None):
        """The width and height of an X window, the main one by default."""
        return self.window_geometry(window)[2:]

    def shown_dialog(self, title):
        """The X window of a shown dialog of the program whose title is
        exactly `title`, or None. Found by X alone: while a modal dialog is
        open the program's accessibility answers stall."""
        ids = self.dialogs(title)
        return ids[0] if ids else None

    def _root_window(self):
        if self._root is None:
            self._root = self._xdotool("search", "--maxdepth", "0", "--name", "")
        return self._root

    def dialog_window(self, title):
        """The X window of a shown dialog whose title is exactly `title`."""
        return self.wait_for(lambda: self.shown_dialog(title), "the dialog %r" % title)

    def close_dialog(self, title, key="Return", patience=2.0):
        """Presses `key` in the dialog titled `title` until it has closed:
        again whenever it is still shown `patience` seconds after a press, as
        a text field's completion can take a Return for itself."""

        def closed():
            window = self.shown_dialog(title)
            if window is None:
                return True
            self.type_into(window, key)
            deadline = time.monotonic() + patience
            while time.monotonic() < deadline:
                if self.shown_dialog(title) is None:
                    return True
                time.sleep(self.poll)
            return False

        self.wait_for(closed, "the dialog %r to close" % title)

    def dialogs(self, title):
        """The shown top-level X windows of the program titled exactly `title`,
        besides the main one (for "" also GTK's 1x1 leader windows)."""
        # Top-level windows only: the canvas and GTK's focus windows are
        # unnamed children. xdotool counts the root window in whatever the
        # process, and it is unnamed too. Without --all a window of the
        # process matches whatever its title.
        found = self._xdotool("search", "--all", "--onlyvisible", "--maxdepth", "1", "--pid", str(self.app.pid),
                              "--name", "^%s$" % re.escape(title), check=False).split()
        return [i for i in found if i not in (self.window, self._root_window())]

    def new_dialog(self, title, before):
        """The X window of a dialog titled `title` shown since `dialogs(title)`
        listed `before`: the biggest new window, as GTK maps a 1x1 one with it."""

        def search():
            new = [window for window in self.dialogs(title) if window not in before]
            if not new:
                return None
            return max(new, key=lambda window: numpy.prod(self.window_size(window)))

        return self.wait_for(search, "a new dialog %r" % title)

    def wait_for_dialogs(self, title, windows):
        """Waits until the shown windows titled `title` are `windows` again."""
        self.wait_for(lambda: set(self.dialogs(title)) == set(windows), "the dialogs %r to close" % title)

    def type_into(self, window, *keys, text=None):
        """Real key presses, then text typed, with `window` holding the focus."""
        self._xdotool("windowfocus", "--sync", window)
        if keys:
            self._xdotool("key", "--clearmodifiers", *keys)
        if text is not None:
            self._xdotool("type", "--clearmodifiers", "--delay", "30", text)

    # -- the measurements window ----------------------------------------------

    def open_measurements(self, cursors=True):
        """Opens the measurements window with its accelerator, switches the
        cursors on with a real click unless told not to, and returns the
        window's X id."""
        self.key("ctrl+m")
        window = self.dialog_window("Measurements")
        self.wait_for(lambda: self.widget("check box", "Cursors"), "the measurements window's check box")
        if cursors:
            self.click_cursors(True)
        return window

    def click_cursors(self, on):
        """A real click on the measurements window's Cursors check box, then
        waits until it is checked (`on`) or unchecked. A click toggles, so a
        box already in that state fails the wait."""
        self.click(self.widget("check box", "Cursors"))
        if on:
            self.wait_for_states("check box", "Cursors", want=("checked", ))
        else:
            self.wait_for_states("check box", "Cursors", absent=("checked", ))

    # -- the spectrum window ----------------------------------------------------

    def open_spectrum(self):
        """Opens the spectrum window with its accelerator and returns the
        window's X id once its controls are on the accessibility bus."""
        return self._open_window("ctrl+f", "Spectrum", "Peaks")

    def _open_window(self, accelerator, title, button):
        """Opens a window of the program with its accelerator and returns its
        X id once its push button `button` is on the accessibility bus."""
        self.key(accelerator)
        window = self.dialog_window(title)
        self.wait_for(lambda: self.widget("push button", button),
                      "the %s window's %s button" % (title.lower(), button))
        return window

    def open_frequency_response(self):
        """Opens the frequency response window with its accelerator and returns
        the window's X id once its controls are on the accessibility bus."""
        return self._open_window("ctrl+r", "Frequency Response", "Start")

    # -- the decoders window ----------------------------------------------------

    def open_decoders(self):
        """Opens the decoders window with its accelerator and returns the
        window's X id once its controls are on the accessibility bus."""
        return self._open_window("ctrl+d", "Decoders", "Add...")

    def add_decoder(self, search, label):
        """Adds the one decoder that `search` finds through the Add dialog,
        typed and chosen with real keys (by X alone, as the dialog is modal),
        and waits until the decoders' list shows it as `label`."""
        self.click(self.widget("push button", "Add..."))
        # One Return, after the text: another would reach the Add button
        # once the dialog has gone, and open it again.
        self.type_into(self.dialog_window("Add Decoder"), text=search)
        self.type_into(self.dialog_window("Add Decoder"), "Return")
        self.wait_for(lambda: self.shown_dialog("Add Decoder") is None, "the dialog 'Add Decoder' to close")
        self.wait_for(lambda: self.widget("table cell", label), "the decoder %r in the list" % label)

    def choose_decoder_setting(self, setting, item):
        """Chooses `item` ("Ch3") in the choice beside the decoder setting
        labelled `setting` ("RX (optional)"), through the choice's accessible
        selection as a screen reader does."""
        choice = self._beside(setting, "combo box")
        pyatspi = self._pyatspi()
        names = [a.name for a in pyatspi.findAllDescendants(choice, lambda a: a.getRoleName() == "menu item")]
        if item not in names:
            raise JourneyFailed("no %r among %s" % (item, names))
        choice.querySelection().selectChild(names.index(item))
        self.wait_for(lambda: (choice.clearCache(), choice.name)[1] == item, "%r to show %r" % (setting, item))

    def set_decoder_text(self, setting, value):
        """Types `value` into the text field beside the decoder setting
        labelled `setting` with real keys, and Return to take it."""
        field = self._beside(setting, "text")
        self.click(field)
        self.type_into(self.dialog_window("Decoders"), "ctrl+a", text=value)
        self.type_into(self.dialog_window("Decoders"), "Return")
        self.wait_for(lambda: field.queryText().getText(0, -1) == value, "%r to hold %r" % (setting, value))

    def _beside(self, label, role):
        """The one widget of `role` on the same line as the label named `label`."""

        def middle_y(acc):
            _, y, _, height = self.extents(acc)
            return y + height / 2

        x, y, width, height = self.extents(self.widget("label", label))
        beside = []
        for w in self.widgets(role):
            try:
                # To its right in the same grid, not in a window beside.
                left = self.extents(w)[0]
                if abs(middle_y(w) - (y + height / 2)) < height and x + width <= left < x + width + BESIDE_PX:
                    beside.append(w)
            except JourneyFailed:
                pass  # not on screen
        if len(beside) != 1:
            raise JourneyFailed("%d widgets of role %s beside %r" % (len(beside), role, label))
        return beside[0]

    # -- screenshots ----------------------------------------------------------

    def screen(self, label):
        """Saves a screenshot of the whole screen (unless `keep_screens` is
        off) and returns the main window's pixels, in window coordinates."""
        if self.keep_screens:
            self.shots += 1
            name = os.path.join(self.artifacts, "%02d-%s.png" % (self.shots, label))
            subprocess.run(["import", "-window", "root", name], env=self.env, check=True, timeout=120)
        if self._x is None:
            self._x = _Xlib(self.env["DISPLAY"])
        return self._x.capture(self.window)

    def message(self, label):
        """The message panel's text box and line count, or None."""
        return self.screen(label).white_text()
