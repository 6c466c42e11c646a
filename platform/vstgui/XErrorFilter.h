// The X errors of JUCE's own connection to the X server, kept from the host's handler.
//
// Xlib hands the errors of every connection of the process to one handler of the process, the one
// set last: the host's toolkit's (GTK's ends the process on any error), or Xlib's own, which ends
// it too. JUCE sets a handler of its own only in a standalone application, never in a plug-in, so
// inside a host an error raised by a request of JUCE's windows on their connection would reach the
// host's handler. JUCE asks about windows that are not its own (its focus handling walks up the
// tree from the window that has the focus, which may be a window manager's frame being destroyed
// meanwhile): such a request fails now and then, and must never end the host.
//
// While JUCE's runtime runs, a handler of ours stands in front of the one it replaced: it takes the
// errors of JUCE's connection (each goes to the log) and passes every other error on to the handler
// it replaced, unchanged. The first start of the runtime sets it; the last stop takes it out only
// when it is still the process's handler. When someone set a handler after ours (a host, another
// library, another plug-in of ours with a JUCE of its own) that may pass errors on to ours, ours
// stays in place and passes everything on, and the library that holds it stays loaded for the
// life of the process: no handler is ever left pointing into unloaded code, and none set after
// ours is dropped.
//
// Xlib is loaded as JUCE loads it; without it nothing is set.
#pragma once

namespace kit {

class XErrorFilter {
public:
    /// Sets our handler in front of the process's (the runtime's first start), unless it is the
    /// process's handler already.
    static void attach();
    /// Takes our handler out when it is still the process's (the runtime's last stop); otherwise
    /// leaves it passing every error on, and keeps its library loaded.
    static void detach();

    /// Notes JUCE's connection, once JUCE has opened it (the calling thread is JUCE's message
    /// thread).
    static void noteJuceDisplay();

    /// Marks the calling thread as working with JUCE's windows (a host's call into an editor, the
    /// runtime's start and stop): an error it raises before JUCE's connection is noted (while JUCE
    /// opens it) is JUCE's. Calls nest.
    static void enterJuceWork();
    static void leaveJuceWork();

    /// The errors of JUCE's connection taken so far.
    static long takenCount();
};

/// JUCE's work on the calling thread for the lifetime of a scope.
class JuceWorkScope {
public:
    JuceWorkScope() { XErrorFilter::enterJuceWork(); }
    ~JuceWorkScope() { XErrorFilter::leaveJuceWork(); }
    JuceWorkScope(const JuceWorkScope&) = delete;
    JuceWorkScope& operator=(const JuceWorkScope&) = delete;
};

} // namespace kit
