// Idle for the editors while one of our modal dialogs runs.
//
// A message box, a file chooser or a name prompt runs JUCE's modal loop inside one of the
// editor's own calls (a click handled during the host's idle), so the host waits and its idle
// does not reach any editor until the dialog closes: nothing would be repainted meanwhile, and a
// menu just closed would stay painted over the editor. While a Scope lives (the dialogs of the
// host seam make one), a JUCE timer on the GUI thread idles every open editor instead, every
// kIntervalMs. The editors keep painting; they take no keys and run none of the work that could
// change the widget tree under the handler that opened the dialog.
#pragma once

namespace kit {

class ModalIdle {
public:
    static constexpr int kIntervalMs = 20;

    /// An open editor: modalIdle runs on the GUI thread while a modal dialog is up.
    class Client {
    public:
        virtual void modalIdle() = 0;

    protected:
        ~Client() = default;
    };

    /// Registers an open editor (GUI thread); adding it twice keeps one entry.
    static void add(Client* client);
    /// Unregisters it; nothing when it is not registered.
    static void remove(Client* client);

    /// The time of one modal dialog (GUI thread, with JUCE's runtime started); dialogs may nest.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    /// Whether a modal dialog is up.
    static bool isRunning();
    /// One round of the timer: every registered editor's modalIdle.
    static void idleClients();
};

} // namespace kit
