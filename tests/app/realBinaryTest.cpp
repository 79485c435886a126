// The program as installed: the real `vantor` executable, finding its device
// library through its relative library path, connects to the simulated
// instrument, sweeps, and ends with status 0 when its window is closed the way
// a window manager closes it. Started again on the same display, it still
// picks a plain visual for its canvas where the renderer is a software one.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with GoogleTest.
#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kBin = VANTOR_INSTALLED_BIN;
const std::string kLib = VANTOR_INSTALLED_LIB;

/// The instrument's state through the installed control tool; null when it
/// cannot be read (the program not listening yet).
nlohmann::json SimState() {
    FILE* tool = popen((kBin + "/vantor-simctl state 2>/dev/null").c_str(), "r");
    if (!tool)
        return nullptr;
    std::string answer;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, tool))
        answer.append(buffer, n);
    pclose(tool);
    return nlohmann::json::parse(answer, nullptr, false);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

/// The process that owns `window`, as GTK sets it in _NET_WM_PID; 0 if none says.
pid_t WindowPid(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32 && items == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

/// The top-level window of process `pid` titled `title` that takes
/// WM_DELETE_WINDOW, or 0. The other GUI tests show windows of the same title
/// on the same X server: closing one of theirs would end their test.
Window FindWindow(Display* display, Window root, const std::string& title, Atom deleteWindow, pid_t pid) {
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        Atom* protocols = nullptr;
        int protocolCount = 0;
        if (XFetchName(display, children[i], &name) && name && title == name &&
            WindowPid(display, children[i]) == pid &&
            XGetWMProtocols(display, children[i], &protocols, &protocolCount)) {
            for (int p = 0; p < protocolCount; ++p)
                found = protocols[p] == deleteWindow ? children[i] : found;
            XFree(protocols);
        }
        if (name)
            XFree(name);
        if (!found)
            found = FindWindow(display, children[i], title, deleteWindow, pid);
    }
    if (children)
        XFree(children);
    return found;
}

/// Asks the window of `pid` to close as a window manager's close box does.
bool CloseWindowTitled(const std::string& title, pid_t pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // The other tests' windows may go while the tree is walked: Xlib's own
    // handler would end this test on the first BadWindow.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window window = FindWindow(display, DefaultRootWindow(display), title, deleteWindow, pid);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (window) {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = protocols;
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(deleteWindow);
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &close);
        XFlush(display);
    }
    XCloseDisplay(display);
    return window != 0;
}

/// Whether Mesa says the display's renderer is a software one.
bool SoftwareRenderer(Display* display) {
    const int screen = DefaultScreen(display);
    const char* extensions = glXQueryExtensionsString(display, screen);
    auto* query = reinterpret_cast<PFNGLXQUERYRENDERERINTEGERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
    unsigned int accelerated = 1;
    return extensions && std::strstr(extensions, "GLX_MESA_query_renderer") && query &&
           query(display, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated) && accelerated == 0;
}

/// Windows at and below `window` whose visual has multisample buffers.
int MultisampledWindows(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 0;
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int matches = 0;
    int sampleBuffers = 0;
    if (XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &wanted, &matches)) {
        glXGetConfig(display, visual, GLX_SAMPLE_BUFFERS, &sampleBuffers);
        XFree(visual);
    }
    int count = sampleBuffers > 0 ? 1 : 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned childCount = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &childCount)) {
        for (unsigned i = 0; i < childCount; ++i)
            count += MultisampledWindows(display, children[i]);
        if (children)
            XFree(children);
    }
    return count;
}

/// This process's connection for looking at visuals, or null. Kept open:
/// closing it would unload Mesa's driver, which ThreadSanitizer's library
/// suppressions do not allow.
Display* GlxDisplay() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

/// Multisampled windows in the window titled `title`, or -1 without one.
int MultisampledWindowsIn(const std::string& title, pid_t pid) {
    Display* display = GlxDisplay();
    if (!display)
        return -1;
    // Tooltips and the like may go while the tree is walked.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window window = FindWindow(display, DefaultRootWindow(display), title,
                                     XInternAtom(display, "WM_DELETE_WINDOW", False), pid);
    const int count = window ? MultisampledWindows(display, window) : -1;
    XSync(display, False);
    XSetErrorHandler(previous);
    return count;
}

bool SoftwareRendererOnThisDisplay() {
    return GlxDisplay() && SoftwareRenderer(GlxDisplay());
}

bool MapsInstalledLibrary(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    bool installed = false;
    while (std::getline(maps, line)) {
        if (line.find("libvantorapi.so") != std::string::npos)
            installed = line.find(kLib + "/libvantorapi.so") != std::string::npos;
    }
    return installed;
}

}  // namespace

/// Starts the installed program, sees it sweep, and closes its window.
void StartSweepAndClose() {
    char dir[] = "/tmp/vantor-binary-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string socket = std::string(dir) + "/sim.sock";
    // Read by the program's library and by the control tool alike.
    setenv("VANTOR_SIM_CONTROL", socket.c_str(), 1);
    // 2 s/div sweeps last 24 virtual seconds: sped up, two take half a second.
    setenv("VANTOR_SIM", "speed=50", 1);
    unsetenv("LD_LIBRARY_PATH");

    const std::string program = kBin + "/vantor";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0) << program;

    int status = -1;
    bool exited = false;
    const auto reaped = [&] {
        exited = exited || waitpid(pid, &status, WNOHANG) == pid;
        return exited;
    };
    nlohmann::json state;
    const bool sweeping = WaitFor(
        [&] {
            state = SimState();
            return reaped() || (state.is_object() && state["open"].get<bool>() &&
                                state["sweeps_completed"].get<int>() >= 2);
        },
        120s);
    EXPECT_FALSE(exited) << "the program ended by itself, status " << status;
    EXPECT_TRUE(sweeping) << "last state: " << state.dump();
    EXPECT_TRUE(exited || MapsInstalledLibrary(pid)) << "the library next to the program is the one loaded";

    // Mesa's software renderers pay for four samples a pixel in every frame
    // and drop the short segments a quiet trace is made of.
    if (!exited && SoftwareRendererOnThisDisplay()) {
        EXPECT_EQ(MultisampledWindowsIn("Vantor", pid), 0) << "the canvas has a multisampled visual";
    }

    if (!exited) {
        EXPECT_TRUE(WaitFor([pid] { return CloseWindowTitled("Vantor", pid); }, 30s))
            << "no window titled Vantor";
        if (!WaitFor(reaped, 60s)) {
            ADD_FAILURE() << "the program did not end after its window was closed";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    rmdir(dir);
}

TEST(RealBinary, ConnectsSweepsAndClosesWithStatusZero) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    // The second start finds the display's GLX already used by the first.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_NO_FATAL_FAILURE(StartSweepAndClose());
    }
}
