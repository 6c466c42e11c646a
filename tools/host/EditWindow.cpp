// fluxgrid-host edit: a plug-in's editor in a top-level X11 window of our own, idled as a host
// idles it. The window is the parent handed to effEditOpen; the plug-in puts its own window
// inside it. Only the VST 2.4 editor calls are used, so any maker's plug-in with an editor works.
// Keys that reach the window (while it has the focus, or passed on by the plug-in's window) go
// to the editor through effEditKeyDown and effEditKeyUp, as Linux hosts forward them. With
// --editor-thread the instance lives on the main thread and the editor's calls come from a thread
// of their own (EditorThread), as in Ardour.
#include "tools/host/Commands.h"
#include "tools/host/PluginHost.h"

#include "platform/vst2/X11Keys.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fluxhost {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

/// How long the window may take to appear on the display.
constexpr auto kMapTimeout = std::chrono::seconds(5);
/// How long a screenshot may wait, past the time asked, for the editor's first paint.
constexpr auto kScreenshotPaintLimit = std::chrono::seconds(60);
/// Size of a window whose plug-in gives no rectangle.
constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

/// The exit status of a host ended by an X error.
constexpr int kXErrorStatus = 3;

/// The process's X error handler, as Linux hosts' toolkits set it (GTK's ends the host on any X
/// error): an error that reaches it, of any connection of the process, the plug-in's included, ends
/// the host with the error on its error output. A plug-in must keep the errors of its own
/// connections from it.
int endOnXError(Display* display, XErrorEvent* error) {
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr,
                 "fluxgrid-host: ended by an X error: %s (error %d, request %d.%d, resource 0x%lx, "
                 "serial %lu)\n",
                 text, static_cast<int>(error->error_code), static_cast<int>(error->request_code),
                 static_cast<int>(error->minor_code), error->resourceid, error->serial);
    std::fflush(stderr);
    std::_Exit(kXErrorStatus);
}

} // namespace

bool editorSize(const Plugin& plugin, int& width, int& height) {
    ERect* rect = nullptr;
    plugin.dispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr) {
        return false;
    }
    const int w = rect->right - rect->left;
    const int h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0 || w > kMaxEditorSide || h > kMaxEditorSide) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

namespace {

/// The colour component of `pixel` under `mask`, scaled to 0..255.
juce::uint8 component(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    return static_cast<juce::uint8>(((pixel & mask) >> shift) * 255u / max);
}

/// Writes what the window shows (the plug-in's window inside it included) as a PNG file.
bool writeScreenshot(Display* display, Window window, const fs::path& file, std::string& error) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 ||
        attributes.height <= 0) {
        error = "cannot read the window's size";
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        error = "cannot read the window's pixels";
        return false;
    }
    juce::Image picture(juce::Image::RGB, attributes.width, attributes.height, false);
    {
        juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.setPixelColour(x, y,
                                      juce::Colour(component(p, image->red_mask),
                                                   component(p, image->green_mask),
                                                   component(p, image->blue_mask)));
            }
        }
    }
    XDestroyImage(image);

    juce::File target(fs::absolute(file).string());
    target.deleteFile();
    juce::FileOutputStream stream(target);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(picture, stream)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

/// What the window shows (the plug-in's window inside it included), as the X server has it, and
/// whether any of it differs from the window's own background: empty when it cannot be read.
struct WindowPixels {
    std::vector<char> bytes;
    bool painted = false;
};
WindowPixels readWindow(Display* display, Window window, unsigned long background) {
    WindowPixels shown;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 ||
        attributes.height <= 0) {
        return shown;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return shown;
    }
    shown.bytes.assign(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) *
                                                      static_cast<std::size_t>(image->height));
    for (int y = 0; y < image->height && !shown.painted; ++y) {
        for (int x = 0; x < image->width && !shown.painted; ++x) {
            shown.painted = XGetPixel(image, x, y) != background;
        }
    }
    XDestroyImage(image);
    return shown;
}

/// Hands a key of the window to the editor (effEditKeyDown / effEditKeyUp with the character, the
/// virtual key and the modifiers). This host has no use of its own for a key the editor leaves.
void forwardKey(const Plugin& plugin, XKeyEvent& key) {
    KeySym symbol = NoSymbol;
    char text[8];
    XLookupString(&key, text, sizeof text, &symbol, nullptr);
    const VstKeyCode code = vst2::keyCodeFromX11(symbol, key.state);
    plugin.dispatch(key.type == KeyPress ? effEditKeyDown : effEditKeyUp, code.character, code.virt, nullptr,
                    static_cast<float>(code.modifier));
}

/// The editor's host calls made on a thread of their own, as Ardour makes them for Linux VST
/// editors: open, then idle every kEditIdleMs until a close is asked. Each call holds the lock;
/// the thread that asks for the close takes it, sets the request and waits until the editor's
/// thread has closed the editor. Keys are handed to the editor's thread, which passes them on
/// before its next idle.
class EditorThread {
public:
    EditorThread(const Plugin& plugin, Window parent, int keypad) : plugin(plugin) {
        thread = std::thread([this, parent, keypad] { run(parent, keypad); });
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return opened; });
    }
    ~EditorThread() {
        close();
        thread.join();
    }
    EditorThread(const EditorThread&) = delete;
    EditorThread& operator=(const EditorThread&) = delete;

    /// Runs `call` while the editor's thread is between two of its calls.
    template <typename F> void betweenCalls(F&& call) {
        const std::lock_guard lock(mutex);
        call();
    }
    /// The idles made so far; call it between two calls.
    long idleCount() const { return idles; }
    void queueKey(const XKeyEvent& key) {
        const std::lock_guard lock(mutex);
        keys.push_back(key);
    }
    /// How long the editor's close call (effEditClose) took, once closed: the close asked by
    /// close() also waits for the idle in progress.
    long closeCallMs() const { return closeCall; }
    /// Asks for the close and waits until it is done (nothing when it already is).
    void close() {
        std::unique_lock lock(mutex);
        closeAsked = true;
        changed.wait(lock, [this] { return closed; });
    }

private:
    void run(Window parent, int keypad) {
        std::unique_lock lock(mutex);
        plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        if (keypad >= 0) {
            plugin.dispatch(effEditKeyDown, 0, VKEY_NUMPAD0 + keypad);
            plugin.dispatch(effEditKeyUp, 0, VKEY_NUMPAD0 + keypad);
        }
        opened = true;
        changed.notify_all();
        while (!closeAsked) {
            for (XKeyEvent& key : keys) {
                forwardKey(plugin, key);
            }
            keys.clear();
            plugin.dispatch(effEditIdle);
            ++idles;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(kEditIdleMs));
            lock.lock();
        }
        const auto closing = Clock::now();
        plugin.dispatch(effEditClose);
        closeCall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closing).count();
        closed = true;
        changed.notify_all();
    }

    const Plugin& plugin;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<XKeyEvent> keys;
    bool opened = false;
    bool closeAsked = false;
    bool closed = false;
    long idles = 0;
    long closeCall = 0;
    std::thread thread;
};

} // namespace

int runEdit(const fs::path& path, const EditOptions& options, std::ostream& out, std::ostream& err) {
    // Set as a host's toolkit sets it, before any plug-in is loaded.
    XSetErrorHandler(endOnXError);
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        err << "fluxgrid-host: edit needs an X display (DISPLAY is not set or cannot be opened)\n";
        return 1;
    }

    HostSettings settings;
    settings.processLevel = kVstProcessLevelUser;
    Host host(settings);
    std::string error;
    std::unique_ptr<Plugin> plugin = Plugin::load(path, host, error);
    if (!plugin) {
        err << "fluxgrid-host: " << error << "\n";
        return 1;
    }
    if ((plugin->effect()->flags & effFlagsHasEditor) == 0) {
        err << "fluxgrid-host: " << path.string() << " has no editor\n";
        return 1;
    }
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(settings.sampleRate));
    plugin->dispatch(effSetBlockSize, 0, settings.blockSize);
    plugin->dispatch(effMainsChanged, 0, 1);

    int width = kFallbackWidth, height = kFallbackHeight;
    editorSize(*plugin, width, height);

    Display* dpy = display.get();
    const int screen = DefaultScreen(dpy);
    const Window window = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                              BlackPixel(dpy, screen), BlackPixel(dpy, screen));
    const std::string title = printable(plugin->text(effGetEffectName));
    XStoreName(dpy, window, title.empty() ? "fluxgrid-host" : title.c_str());
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, window, &deleteWindow, 1);
    XSelectInput(dpy, window, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
    XMapWindow(dpy, window);
    for (const auto until = Clock::now() + kMapTimeout; Clock::now() < until;) {
        XEvent event;
        if (XCheckTypedWindowEvent(dpy, window, MapNotify, &event)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::unique_ptr<EditorThread> editorThread;
    // Calls the plug-in may answer with a host callback run between two of the editor's calls.
    const auto betweenCalls = [&](auto&& call) {
        if (editorThread) {
            editorThread->betweenCalls(call);
        } else {
            call();
        }
    };
    if (options.editorThread) {
        editorThread = std::make_unique<EditorThread>(*plugin, window, options.keypad);
    } else {
        plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(window));
    }
    // Some plug-ins know their size only once open.
    int openedWidth = width, openedHeight = height;
    bool resized = false;
    betweenCalls([&] { resized = editorSize(*plugin, openedWidth, openedHeight); });
    if (resized && (openedWidth != width || openedHeight != height)) {
        width = openedWidth;
        height = openedHeight;
        XResizeWindow(dpy, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    if (options.keypad >= 0 && !editorThread) {
        plugin->dispatch(effEditKeyDown, 0, VKEY_NUMPAD0 + options.keypad);
        plugin->dispatch(effEditKeyUp, 0, VKEY_NUMPAD0 + options.keypad);
    }
    XFlush(dpy);

    const double seconds = options.seconds > 0.0         ? options.seconds
                           : !options.screenshot.empty() ? kScreenshotSeconds
                                                         : 0.0;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool closed = false;
    long hostIdles = 0; // the idles made here, without an editor thread
    // Reads the window's events, follows the editor's size, and idles the editor (unless its thread
    // does), once.
    const auto step = [&] {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                closed = true;
            } else if (event.type == KeyPress || event.type == KeyRelease) {
                if (editorThread) {
                    editorThread->queueKey(event.xkey);
                } else {
                    forwardKey(*plugin, event.xkey);
                }
            }
        }
        int w = 0, h = 0;
        bool sizeAsked = false;
        betweenCalls([&] { sizeAsked = host.takeSizeRequest(w, h); });
        if (sizeAsked && w <= kMaxEditorSide && h <= kMaxEditorSide) {
            width = w;
            height = h;
            XResizeWindow(dpy, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        }
        if (!editorThread) {
            plugin->dispatch(effEditIdle);
            ++hostIdles;
        }
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(kEditIdleMs));
    };
    while (!closed && (seconds <= 0.0 || Clock::now() < deadline)) {
        step();
    }

    int status = 0;
    if (!options.screenshot.empty()) {
        // The time asked may run out before the editor has painted (a slow start, a busy machine):
        // the screenshot waits until the window shows something other than its own background, the
        // same after one more idle, so that it shows a whole paint.
        const unsigned long background = BlackPixel(dpy, screen);
        WindowPixels last;
        long lastIdle = -1;
        const auto paintedAndSettled = [&] {
            WindowPixels now;
            long idle = 0;
            betweenCalls([&] {
                now = readWindow(dpy, window, background);
                idle = editorThread ? editorThread->idleCount() : hostIdles;
            });
            if (idle == lastIdle) {
                return false;
            }
            const bool settled = now.painted && now.bytes == last.bytes;
            last = std::move(now);
            lastIdle = idle;
            return settled;
        };
        const auto paintLimit = Clock::now() + kScreenshotPaintLimit;
        bool painted = paintedAndSettled();
        while (!painted && !closed && Clock::now() < paintLimit) {
            step();
            painted = paintedAndSettled();
        }
        if (!painted) {
            err << "fluxgrid-host: the editor had not painted its window after "
                << std::chrono::duration_cast<std::chrono::seconds>(kScreenshotPaintLimit).count()
                << " s more; the screenshot shows the window as it is\n";
        }
        if (writeScreenshot(dpy, window, options.screenshot, error)) {
            out << "screenshot: " << options.screenshot.string() << " (" << width << " x " << height << ")\n";
        } else {
            err << "fluxgrid-host: " << error << "\n";
            status = 1;
        }
    }

    const auto closing = Clock::now();
    long closeCallMs = 0;
    if (editorThread) {
        editorThread->close();
        closeCallMs = editorThread->closeCallMs();
        editorThread.reset();
    } else {
        plugin->dispatch(effEditClose);
    }
    const auto closeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closing).count();
    if (!options.editorThread) {
        closeCallMs = closeMs;
    }
    XDestroyWindow(dpy, window);
    XSync(dpy, False);
    out << "close: " << closeMs << " ms (effEditClose: " << closeCallMs << " ms)\n";
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin.reset();
    out << "editor: " << (title.empty() ? path.string() : title) << ", " << width << " x " << height << "\n";
    return status;
}

} // namespace fluxhost
