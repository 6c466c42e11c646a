#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstddef>

// Keys of the preferences store and the name of its file in the data directory.
struct DuzirazZalkPrefs {
    // The editor's height in pixels, a decimal integer.
    static constexpr const char* kZFGPrefWindowHeight = "windowheight";
    // True once the import of the old MIDI controller template has been attempted.
    static constexpr const char* kPrefConfigImported = "configimported";
    // The preferences file, "ZalkFluxgrid.prefs" in the data directory.
    static constexpr const char* kPreferencesFile = "ZalkFluxgrid.prefs";
};

// The user's preferences, shared by every plug-in instance of the process: one store, reached through
// Singleton<juce_zfgPreferencesManagerImplementation>::getInstance and kept until the process ends.
//
// The file holds one line per key: the key, ":", the value and a line feed (UTF-8); first the
// instrument's own keys ("windowheight", "configimported"), then the others, each group in the order
// its keys were first set. A save writes no more than the next start reads (kMaxFileBytes): the other
// keys follow only while their whole lines fit. Keys are compared without regard to case. Every
// change marks the store dirty and (re)starts a 300 ms timer; when it fires the file is written to a
// new sibling file which then replaces the preferences file, so a burst of changes is written once.
// A write that fails logs
// "Cannot save preferences file" and stays pending: the timer tries again 300 ms later.
//
// The timer runs on JUCE's message thread, so it is armed only while JUCE's GUI runtime runs (in a
// host, from the first instance's start-up; the editor's idle dispatches the messages). When the
// runtime stops, a save still waiting is written at once. Without a runtime a change stays pending
// until savePendingChanges or ensureWrittenToFile is called, or the runtime runs and a change comes.
//
// Every operation takes the property set's lock (recursive), also while the file is written.
class juce_zfgPreferencesManagerImplementation : public juce::PropertySet,
                                                 public juce::ChangeBroadcaster,
                                                 private juce::Timer {
public:
    juce_zfgPreferencesManagerImplementation();
    // Writes what is pending (logging a failure); not reached in the running system, where the
    // store is never deleted.
    ~juce_zfgPreferencesManagerImplementation() override;

    // Remembers file, creates it empty when it does not exist, and reads every line into the set
    // (adding and replacing keys, removing none) without notifying a change. A line feed, a carriage
    // return, both, or a zero byte end a line. A line that is not well-formed UTF-8, or is longer than
    // kMaxLineBytes, is left out (its key keeps its default, and a save does not write it back) and the
    // file is left as it is; only the first kMaxFileBytes of the file are read. A file that cannot be
    // read, or is not a regular file (a FIFO is never waited for), loads nothing.
    void setPreferenceFile(const juce::File& file);
    juce::File getPreferenceFile() const;

    // The value of key; a missing key is first set to defaultValue, which counts as a change.
    juce::String getPrefValue(juce::StringRef key, const juce::String& defaultValue);

    // Writes the file when there are unsaved changes; true when nothing was pending or the write
    // succeeded. A failed write leaves the changes pending and, while the runtime runs, re-arms the
    // timer.
    bool ensureWrittenToFile();

    // Does now what the timer does when it fires: writes the pending changes and logs
    // "Cannot save preferences file" when that fails. Answers the write's result.
    bool savePendingChanges();

    // True while changes wait to be written (the dirty flag).
    bool hasPendingChanges() const;
    // True while the timer waits to write them.
    bool isSaveScheduled() const { return isTimerRunning(); }

    // The delay between the last change and the write, in milliseconds.
    static constexpr int kSaveDelayMs = 300;
    // A line holds a short key and its value (a number, a flag): a longer one is no preference.
    static constexpr size_t kMaxLineBytes = 1024;
    // The file holds a few such lines; what lies beyond is not read, and a save writes nothing beyond.
    // (Each key taken is looked for among those taken before it: a file of a hundred thousand short
    // keys took minutes to read.)
    static constexpr size_t kMaxFileBytes = 4096;

protected:
    // Every change of a value: tells the change listeners, marks the store dirty, (re)starts the timer.
    void propertyChanged() override;

private:
    class RuntimeEndSave;

    // The timer's tick, on the message thread: savePendingChanges.
    void timerCallback() override;

    // Writes the keys (the instrument's own first, the others while they fit within kMaxFileBytes) to a
    // fresh sibling file and moves it over the preferences file.
    bool writeFile();
    // Starts (or restarts) the timer while JUCE's message manager exists. Under the lock.
    void scheduleSave();
    // Called when JUCE's runtime stops: writes what is pending and stops the timer.
    void runtimeStopping(RuntimeEndSave* saver);

    juce::File preferenceFile;
    bool dirty = false;
    // While set, nothing arms the timer (the runtime or the store is going).
    bool timerHeld = false;
    // Made when the timer is first armed within a runtime; JUCE deletes it when the runtime stops.
    RuntimeEndSave* runtimeEndSave = nullptr;
};
