// Moves the pointer over a window at a fixed rate through the X test
// extension, as a mouse would, and reports what the program in the window
// paid for it and showed:
//   pointer_motion PID WINDOW HZ SECONDS
// PID owns WINDOW (an X window id, decimal or 0x hex). HZ motions a second
// (0: no motion at all, the idle figure) for SECONDS. Prints one line:
// the share of a core PID used (its utime + stime over the interval), the
// frames the window showed a second (each update of the window's contents
// is one damage report), the shortest gap between two frames, how long
// after a motion the frame that shows it came (mean and worst), and how much
// of that was added to what the pace of 60 frames a second makes anyway
// (the frame came later than the motion or than 1/60 s after the frame
// before, whichever is later).
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double now_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// User + system time of the process, in clock ticks.
long cpu_ticks(long pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold spaces, in parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pointer_motion PID WINDOW HZ SECONDS\n");
        return 2;
    }
    const long pid = std::atol(argv[1]);
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const double hz = std::atof(argv[3]);
    const double seconds = std::atof(argv[4]);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "pointer_motion: no X display\n");
        return 1;
    }
    int ev_base = 0, err_base = 0, test_ev = 0, test_err = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(dpy, &ev_base, &err_base) ||
        !XTestQueryExtension(dpy, &test_ev, &test_err, &major, &minor)) {
        std::fprintf(stderr, "pointer_motion: the X server lacks DAMAGE or XTEST\n");
        return 1;
    }
    XWindowAttributes wa{};
    if (!XGetWindowAttributes(dpy, window, &wa)) return 1;
    int wx = 0, wy = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, window, wa.root, 0, 0, &wx, &wy, &child);
    // Every drawing into the window reports its rectangle: one per frame.
    const Damage damage = XDamageCreate(dpy, window, XDamageReportRawRectangles);
    // The path: to and fro along lines in the middle of the window, two
    // window pixels a step, so that every motion moves the program's
    // pointer, and a line lower at each turn, so that no motion goes back to
    // where the pointer just was (a frame that would show nothing new).
    const int x0 = wx + wa.width / 4, x1 = wx + 3 * wa.width / 4, y0 = wy + wa.height / 3;
    int x = x0, y = y0, step = 2;
    XTestFakeMotionEvent(dpy, -1, x, y, 0);
    XSync(dpy, False);
    usleep(300000);
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
    }

    const long ticks0 = cpu_ticks(pid);
    const double t0 = now_s(), end = t0 + seconds;
    double next_motion = hz > 0 ? t0 : end;
    double pending = 0;  // when the oldest motion not yet shown was sent; 0: none
    double last_frame = 0, min_gap = 1e9, latency_sum = 0, latency_max = 0, added_sum = 0, added_max = 0;
    long frames = 0, shown_motions = 0, motions = 0;
    const int fd = ConnectionNumber(dpy);
    for (;;) {
        double t = now_s();
        if (t >= end) break;
        if (t >= next_motion) {
            x += step;
            if (x >= x1 || x <= x0) {
                step = -step;
                y = y < y0 + wa.height / 3 ? y + 2 : y0;
            }
            XTestFakeMotionEvent(dpy, -1, x, y, 0);
            XFlush(dpy);
            ++motions;
            if (pending == 0) pending = t;
            next_motion += 1.0 / hz;
            // A driver that fell behind skips what it missed, as a mouse would.
            if (next_motion < t) next_motion = t + 1.0 / hz;
        }
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type != ev_base + XDamageNotify) continue;
            const double tf = now_s();
            ++frames;
            const double previous = last_frame;
            if (last_frame > 0) min_gap = std::min(min_gap, tf - last_frame);
            last_frame = tf;
            if (pending > 0) {
                latency_sum += tf - pending;
                latency_max = std::max(latency_max, tf - pending);
                const double added = std::max(0.0, tf - std::max(pending, previous + 1.0 / 60));
                added_sum += added;
                added_max = std::max(added_max, added);
                ++shown_motions;
                pending = 0;
            }
        }
        const double wait = std::min(next_motion, end) - now_s();
        if (wait <= 0) continue;
        // To the microsecond: at 1000 Hz the next motion is never a whole millisecond away.
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(wait);
        ts.tv_nsec = static_cast<long>((wait - static_cast<double>(ts.tv_sec)) * 1e9);
        pollfd p{fd, POLLIN, 0};
        if (ppoll(&p, 1, &ts, nullptr) < 0 && errno != EINTR) break;
    }
    const double elapsed = now_s() - t0;
    const long ticks1 = cpu_ticks(pid);
    const double cpu = static_cast<double>(ticks1 - ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("%6.0f Hz: %5.1f%% of a core, %5.1f frames/s, shortest gap %s ms", hz, 100 * cpu / elapsed,
                static_cast<double>(frames) / elapsed,
                frames > 1 ? std::to_string(static_cast<int>(min_gap * 1000 + 0.5)).c_str() : "-");
    if (shown_motions > 0)
        std::printf(", motion to frame %.1f ms mean, %.1f worst, added to the pace %.1f ms mean, %.1f worst",
                    1000 * latency_sum / static_cast<double>(shown_motions), 1000 * latency_max,
                    1000 * added_sum / static_cast<double>(shown_motions), 1000 * added_max);
    std::printf(" (%ld motions)\n", motions);
    XDamageDestroy(dpy, damage);
    XCloseDisplay(dpy);
    return ticks0 < 0 || ticks1 < 0;
}
