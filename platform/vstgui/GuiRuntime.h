// JUCE's GUI runtime inside a host process.
//
// JUCE's windows need its message manager, which belongs to the thread that starts it: start the
// runtime on the host's GUI thread (the thread that opens and idles the editor). The runtime is
// shared by every user in the process and counted: the first start() brings JUCE up, the last
// stop() takes it down. While it runs, the library that holds it stays loaded even when the host
// unloads it (scanners do, with instances still open), and a process that ends with users left
// leaves JUCE standing: JUCE is never taken down by a static destructor. The host's idle drives JUCE:
// dispatchPendingMessages() runs what JUCE has queued (timers, asynchronous updates, pop-up menu events)
// without ever blocking.
//
// JUCE's windows cannot work without an X display (they crash): everything that would show one
// asks isDisplayAvailable() first. Once a display has been prepared for them, the X errors of JUCE's
// own connection are kept from the host's X error handler while the runtime runs (XErrorFilter).
//
// JUCE's message thread is the editor's thread: the thread of the host's call into an editor
// running now (GuiThreadScope), whichever thread started the runtime. Hosts that make instances on
// one thread and open and idle their editors on another (Ardour) get every window, menu, dialog
// and continuation on the editor's thread, as hosts that use one thread for both.
#pragma once

namespace kit {

class GuiRuntime {
public:
    /// Takes one reference on JUCE's GUI runtime, starting it when it is the first.
    static void start();
    /// Drops one reference; the last stops the runtime. Extra calls are ignored.
    static void stop();
    static bool isRunning();

    /// True when an X display can be opened (DISPLAY names one that answers). Checked with a
    /// connection of its own, opened and closed at once; the answer is kept per DISPLAY value.
    static bool isDisplayAvailable();

    /// Makes sure the display holds the window manager atoms JUCE's windows rely on (a bare X
    /// server without a window manager lacks them), then runs the window setup if one is set.
    /// Call before JUCE opens a window (a frame in the host's window, a dialog).
    static void prepareDisplay();

    /// What must exist before JUCE's windows show, made only then: the plug-in's tooltip window
    /// and default look live in JUCE's Desktop, whose construction asks the desktop settings
    /// through a child process wherever the X server publishes none. A host that only scans or
    /// plays instances never opens a window, so no process is started inside it. Run by every
    /// prepareDisplay() on a display that opens; it must make its things once. Null removes it.
    using WindowSetup = void (*)();
    static void setWindowSetup(WindowSetup setup);

    /// Makes the calling thread JUCE's message thread, holding the lock of GuiThreadScope until
    /// the matching leaveEditorThread (calls nest).
    static void enterEditorThread();
    static void leaveEditorThread();

    /// Runs the JUCE messages that are pending now (at most a bounded number, never waiting).
    /// Does nothing while the runtime is not running.
    static void dispatchPendingMessages();
};

/// The time of a host's call into an editor (open, idle, close, keys) or of other work with
/// JUCE's windows outside one: the calling thread is JUCE's message thread while it lasts. Work of
/// two threads (a host idling editors from two threads) runs one call at a time: the scope holds
/// a lock of the process (re-entrant). Nothing done inside waits for another thread, so a host
/// thread that wants the lock waits for one call at most.
class GuiThreadScope {
public:
    GuiThreadScope() { GuiRuntime::enterEditorThread(); }
    ~GuiThreadScope() { GuiRuntime::leaveEditorThread(); }
    GuiThreadScope(const GuiThreadScope&) = delete;
    GuiThreadScope& operator=(const GuiThreadScope&) = delete;
};

/// Starts the runtime for the lifetime of a scope (tests, the command-line host).
class ScopedGuiRuntime {
public:
    ScopedGuiRuntime() { GuiRuntime::start(); }
    ~ScopedGuiRuntime() { GuiRuntime::stop(); }
    ScopedGuiRuntime(const ScopedGuiRuntime&) = delete;
    ScopedGuiRuntime& operator=(const ScopedGuiRuntime&) = delete;
};

} // namespace kit
