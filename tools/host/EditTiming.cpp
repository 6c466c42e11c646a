// fluxgrid-host edit --timing: the editor's speed on a real X window, side by side with a baseline
// plug-in's editor measured in the same run. Every sample runs in a process of its own (forked
// before anything is loaded), so that each first open really is the first of its process; the
// two plug-ins take turns, and the report gives medians and their ratios.
#include "tools/host/Commands.h"
#include "tools/host/PluginHost.h"

#include <X11/Xlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fluxhost {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

/// The figures of one sample, all in milliseconds except restCpu (percent of one core).
struct Sample {
    double firstOpen = 0.0;   ///< effEditOpen + the first effEditIdle, first open of the process
    double reopen = 0.0;      ///< the same after a close, median of kReopens
    double longestIdle = 0.0; ///< the longest effEditIdle while the window moves and the pointer sweeps
    double restCpu = 0.0;     ///< CPU of the process while idled at rest
};
constexpr int kFigures = 4;

constexpr int kReopens = 3;
/// Before the rest: the cables settle and the window system's repaint timers run out.
constexpr double kSettleSeconds = 5.0;
constexpr double kRestSeconds = 3.0;
constexpr double kSwingSeconds = 3.0;
/// The window moves this far every kSwingPeriodMs while the longest idle is measured.
constexpr int kSwingStep = 40;
constexpr int kSwingPeriodMs = 300;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

/// One idle as a host gives it; answers its duration with the X round trip it causes.
double idleOnce(const Plugin& plugin, Display* dpy) {
    const auto start = Clock::now();
    plugin.dispatch(effEditIdle);
    XSync(dpy, False);
    return millisSince(start);
}

/// Idles every kEditIdleMs for `seconds`, draining the window's events; calls `between` (the
/// time since the start) before each idle; answers the longest idle.
template <class F> double idleFor(const Plugin& plugin, Display* dpy, double seconds, F between) {
    double longest = 0.0;
    const auto start = Clock::now();
    while (millisSince(start) < seconds * 1000.0) {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
        }
        between(millisSince(start));
        longest = std::max(longest, idleOnce(plugin, dpy));
        std::this_thread::sleep_for(std::chrono::milliseconds(kEditIdleMs));
    }
    return longest;
}

/// Opens the editor in a new window, idles it once and answers the time both took.
double openAndFirstIdle(const Plugin& plugin, Display* dpy, Window window) {
    const auto start = Clock::now();
    plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(window));
    plugin.dispatch(effEditIdle);
    XSync(dpy, False);
    return millisSince(start);
}

/// Measures one plug-in in this process; false with `error` set when it cannot.
bool measure(const fs::path& path, Sample& sample, std::string& error) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        error = "edit needs an X display (DISPLAY is not set or cannot be opened)";
        return false;
    }
    Display* dpy = display.get();
    HostSettings settings;
    settings.processLevel = kVstProcessLevelUser;
    Host host(settings);
    std::unique_ptr<Plugin> plugin = Plugin::load(path, host, error);
    if (!plugin) {
        return false;
    }
    if ((plugin->effect()->flags & effFlagsHasEditor) == 0) {
        error = path.string() + " has no editor";
        return false;
    }
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(settings.sampleRate));
    plugin->dispatch(effSetBlockSize, 0, settings.blockSize);
    plugin->dispatch(effMainsChanged, 0, 1);

    int width = 0, height = 0;
    if (!editorSize(*plugin, width, height)) {
        width = 640;
        height = 480;
    }
    const int screen = DefaultScreen(dpy);
    const int left = 100, top = 100;
    const Window window = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), left, top,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                              BlackPixel(dpy, screen), BlackPixel(dpy, screen));
    XSelectInput(dpy, window, StructureNotifyMask);
    XMapWindow(dpy, window);
    for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
        XEvent event;
        if (XCheckTypedWindowEvent(dpy, window, MapNotify, &event)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    sample.firstOpen = openAndFirstIdle(*plugin, dpy, window);
    const auto nothing = [](double) {};
    idleFor(*plugin, dpy, kSettleSeconds, nothing);

    const double cpuStart = processCpuSeconds();
    const auto restStart = Clock::now();
    idleFor(*plugin, dpy, kRestSeconds, nothing);
    sample.restCpu = 100.0 * (processCpuSeconds() - cpuStart) / (millisSince(restStart) / 1000.0);

    // The window jumps back and forth and the pointer sweeps across the editor: cables swing.
    int step = -1;
    sample.longestIdle = idleFor(*plugin, dpy, kSwingSeconds, [&](double ms) {
        const int now = static_cast<int>(ms) / kSwingPeriodMs;
        if (now != step) {
            step = now;
            XMoveWindow(dpy, window, left + (step % 2) * kSwingStep, top);
        }
        const double phase = ms / (kSwingSeconds * 1000.0);
        XWarpPointer(dpy, None, window, 0, 0, 0, 0, static_cast<int>(phase * width), height / 2);
    });

    std::vector<double> reopens;
    for (int i = 0; i < kReopens; ++i) {
        plugin->dispatch(effEditClose);
        reopens.push_back(openAndFirstIdle(*plugin, dpy, window));
        idleFor(*plugin, dpy, 0.2, nothing);
    }
    sample.reopen = median(reopens);

    plugin->dispatch(effEditClose);
    XDestroyWindow(dpy, window);
    XSync(dpy, False);
    plugin->dispatch(effMainsChanged, 0, 0);
    return true;
}

/// Runs `measure` in a child process; false with `error` set when it failed.
bool measureInChild(const fs::path& path, Sample& sample, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot make a pipe";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        error = "cannot fork";
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        Sample s;
        std::string e;
        const bool ok = measure(path, s, e);
        std::array<double, kFigures + 1> figures{ok ? 1.0 : 0.0, s.firstOpen, s.reopen, s.longestIdle,
                                                 s.restCpu};
        const auto written = write(fds[1], figures.data(), sizeof figures);
        if (!ok) {
            std::fprintf(stderr, "fluxgrid-host: %s\n", e.c_str());
        }
        _exit(ok && written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
    }
    close(fds[1]);
    std::array<double, kFigures + 1> figures{};
    const auto got = read(fds[0], figures.data(), sizeof figures);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof figures) || figures[0] != 1.0) {
        error = "measuring " + path.string() + " failed";
        return false;
    }
    sample = {figures[1], figures[2], figures[3], figures[4]};
    return true;
}

} // namespace

int runEditTiming(const fs::path& plugin, const EditTimingOptions& options, std::ostream& out,
                  std::ostream& err) {
    std::array<std::vector<Sample>, 2> samples; // 0: the plug-in, 1: the baseline
    const std::array<const fs::path*, 2> paths{&plugin, &options.baseline};
    for (int round = 0; round < options.rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2; // alternate which one goes first
            Sample s;
            std::string error;
            if (!measureInChild(*paths[static_cast<std::size_t>(which)], s, error)) {
                err << "fluxgrid-host: " << error << "\n";
                return 1;
            }
            samples[static_cast<std::size_t>(which)].push_back(s);
        }
    }
    struct Row {
        const char* name;
        double Sample::*field;
        const char* unit;
    };
    const Row rows[] = {{"first-open", &Sample::firstOpen, "ms"},
                        {"reopen", &Sample::reopen, "ms"},
                        {"longest-idle", &Sample::longestIdle, "ms"},
                        {"rest-cpu", &Sample::restCpu, "%"}};
    out << "edit timing: " << options.rounds << " rounds, medians; plug-in " << plugin.string()
        << ", baseline " << options.baseline.string() << "\n";
    out << std::fixed << std::setprecision(2);
    for (const Row& row : rows) {
        std::array<double, 2> m{};
        for (std::size_t i = 0; i < 2; ++i) {
            std::vector<double> v;
            for (const Sample& s : samples[i]) {
                v.push_back(s.*row.field);
            }
            m[i] = median(v);
        }
        out << row.name << ": " << m[0] << " " << row.unit << " (baseline " << m[1] << " " << row.unit
            << ", ratio " << (m[1] > 0.0 ? m[0] / m[1] : 0.0) << ")\n";
    }
    return 0;
}

} // namespace fluxhost
