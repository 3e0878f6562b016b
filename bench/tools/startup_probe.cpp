// SPDX-License-Identifier: GPL-3.0-or-later
// How long a program takes from exec to its window on the screen, and how much memory it then
// holds.
//
//   ubrin-bench-startup SETTLE-MS PROGRAM [ARG...]
//
// Starts PROGRAM in the current directory, waits until a top-level window of its own is mapped
// (the window manager's frame around it, or the window itself without a window manager), waits
// SETTLE-MS more, reads its resident memory and ends it. Prints one line:
//   startup mapped_us=N rss_kb=N hwm_kb=N

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

// Measures a child program's startup through the X server and its memory through /proc. The
// display is opened and map events are selected on the root before the child is spawned, so its
// first window cannot appear unobserved. Each MapNotify then goes to ownedBy, which ties the
// window to the child by process id, and the first match stops the clock. The memory is read while
// the child has not yet been signalled, since both statusKb calls depend on its /proc entry.
extern char **environ;

namespace {

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "ubrin-bench-startup: %s\n", what);
    std::exit(1);
}

// Checks the window itself, then recurses into its children, because a window manager's frame does
// not normally carry the client's pid. Depths 0, 1 and 2 are examined, so a client up to two
// levels inside the frame is found.
bool ownedBy(Display *display, Window window, pid_t pid, int depth = 0)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *value = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &value) == Success &&
        value) {
        // Xlib returns format 32 items as unsigned long, even where that is 64 bits wide, hence
        // the cast before narrowing to pid_t.
        const bool mine = items == 1 && format == 32 &&
                          static_cast<pid_t>(*reinterpret_cast<unsigned long *>(value)) == pid;
        XFree(value);
        if (mine) {
            return true;
        }
    }
    if (depth >= 2) {
        return false;
    }
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = ownedBy(display, children[i], pid, depth + 1);
        }
        XFree(children);
    }
    return found;
}

// The colon in the prefix makes the field name match whole. strtol skips the padding and stops at
// the unit, so "VmRSS:   5120 kB" gives 5120; an absent field or unreadable file gives -1.
long statusKb(pid_t pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTLE-MS PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fail("cannot open the display");
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // The round trip ensures the server has handled the event selection before the child starts.
    XSync(display, False);

    pid_t pid = 0;
    const std::int64_t exec = monotonicNs();
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        fail("cannot start the program");
    }
    std::int64_t mapped = 0;
    const std::int64_t giveUp = exec + 20'000'000'000;
    pollfd x{ConnectionNumber(display), POLLIN, 0};
    while (mapped == 0 && monotonicNs() < giveUp) {
        // Events already queued inside Xlib would not wake poll, so the queue is checked first.
        // The 100 ms limit lets the deadline be tested even when no event arrives.
        if (!XPending(display)) {
            poll(&x, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && ownedBy(display, event.xmap.window, pid)) {
            mapped = monotonicNs();
        }
    }
    if (mapped == 0) {
        kill(pid, SIGKILL);
        fail("the program showed no window within 20 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = statusKb(pid, "VmRSS");
    const long hwm = statusKb(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("startup mapped_us=%lld rss_kb=%ld hwm_kb=%ld\n",
                static_cast<long long>((mapped - exec) / 1000), rss, hwm);
    return 0;
}
