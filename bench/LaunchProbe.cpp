// Starts a program and measures, from just before the fork, how long it takes until a
// top-level window with the given title is mapped (the X server's MapNotify) and until
// the first pixels are drawn into it (its first X DAMAGE report: the first frame); then
// waits while the program idles and reads its peak resident memory (VmHWM). Ends the
// program.
//
//   mizuka_launch_probe --name TITLE [--idle-ms 1000] [--timeout-ms 30000] -- PROGRAM ARGS...
//
// Prints one line:
// "map_ms=<float> frame_ms=<float> hwm_kb=<int> rss_kb=<int> width=<int> height=<int>".

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The window's title: _NET_WM_NAME (UTF-8) when set, else WM_NAME.
std::string Title(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// Qt adds " — <display name>" to the titles it gives the window manager when the
// application has a display name; the window's own title is the part before it.
bool TitleMatches(const std::string& title, const std::string& name) {
    return title == name || title.rfind(name + " \u2014 ", 0) == 0;
}

long StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Ends the program: SIGTERM, then SIGKILL when it has not gone after two seconds.
void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int Usage() {
    std::fprintf(stderr, "usage: mizuka_launch_probe --name TITLE [--idle-ms N] "
                         "[--timeout-ms N] -- PROGRAM ARGS...\n");
    return 2;
}

int XErrorIgnored(Display*, XErrorEvent*) {
    return 0;
} // a window may vanish meanwhile

} // namespace

int main(int argc, char** argv) {
    std::string name;
    int idleMs = 1000, timeoutMs = 30000, i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return Usage();
        if (a == "--name")
            name = argv[++i];
        else if (a == "--idle-ms")
            idleMs = std::atoi(argv[++i]);
        else if (a == "--timeout-ms")
            timeoutMs = std::atoi(argv[++i]);
        else
            return Usage();
    }
    if (name.empty() || i >= argc) return Usage();

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "mizuka_launch_probe: cannot open display \"%s\"\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    XSetErrorHandler(XErrorIgnored);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
        std::fprintf(stderr, "mizuka_launch_probe: the X server has no DAMAGE extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("mizuka_launch_probe: fork");
        return 1;
    }
    if (pid == 0) {
        close(ConnectionNumber(d));
        execv(argv[i], argv + i);
        std::fprintf(stderr, "mizuka_launch_probe: cannot start %s: %s\n", argv[i],
                     std::strerror(errno));
        _exit(127);
    }

    // Every top-level window is watched for damage from its creation, before its title is
    // known, so that no drawing can slip in between the map and the watch.
    double mapped = -1, frame = -1;
    Window window = 0;
    std::map<Window, double> firstDamage;
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    while (frame < 0) {
        if (NowMs() - start > timeoutMs) {
            std::fprintf(stderr, "mizuka_launch_probe: no window \"%s\" drawn within %d ms\n",
                         name.c_str(), timeoutMs);
            Stop(pid);
            return 1;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "mizuka_launch_probe: %s ended before its window showed\n",
                         argv[i]);
            return 1;
        }
        if (!XPending(d)) poll(&pfd, 1, 20);
        const double now = NowMs();
        while (frame < 0 && XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
                XDamageCreate(d, ev.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (ev.type == damageEvent + XDamageNotify) {
                const auto* dn = reinterpret_cast<const XDamageNotifyEvent*>(&ev);
                firstDamage.emplace(dn->drawable, now);
            } else if (ev.type == MapNotify && mapped < 0 && !ev.xmap.override_redirect &&
                       TitleMatches(Title(d, ev.xmap.window), name)) {
                mapped = now;
                window = ev.xmap.window;
            }
            if (mapped >= 0) {
                auto it = firstDamage.find(window);
                if (it != firstDamage.end()) frame = it->second;
            }
        }
    }

    XWindowAttributes attrs{};
    XGetWindowAttributes(d, window, &attrs);
    usleep(static_cast<useconds_t>(idleMs) * 1000);
    const long hwm = StatusKb(pid, "VmHWM");
    const long rss = StatusKb(pid, "VmRSS");
    Stop(pid);
    XCloseDisplay(d);
    std::printf("map_ms=%.3f frame_ms=%.3f hwm_kb=%ld rss_kb=%ld width=%d height=%d\n",
                mapped - start, frame - start, hwm, rss, attrs.width, attrs.height);
    return 0;
}
