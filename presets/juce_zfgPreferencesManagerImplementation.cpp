#include "presets/juce_zfgPreferencesManagerImplementation.h"

#include "presets/FileOperations.h"

#include <memory>

namespace {
constexpr size_t kWriteBufferSize = 32768;
constexpr const char* kSaveFailedMessage = "Cannot save preferences file";
} // namespace

// JUCE deletes its DeletedAtShutdown objects, newest first, when its GUI runtime stops, and drops the
// messages still queued. This one is made right after the store's first startTimer of a runtime, so
// it goes before JUCE's timer thread: it writes the save that would otherwise be lost, and stops the
// timer, which would otherwise stay registered with a timer thread that no longer exists and never
// fire again.
class juce_zfgPreferencesManagerImplementation::RuntimeEndSave : private juce::DeletedAtShutdown {
public:
    explicit RuntimeEndSave(juce_zfgPreferencesManagerImplementation& owner) : store(&owner) {}
    ~RuntimeEndSave() override {
        if (store != nullptr) {
            store->runtimeStopping(this);
        }
    }

    juce_zfgPreferencesManagerImplementation* store;
};

juce_zfgPreferencesManagerImplementation::juce_zfgPreferencesManagerImplementation()
    : juce::PropertySet(true) {}

juce_zfgPreferencesManagerImplementation::~juce_zfgPreferencesManagerImplementation() {
    {
        const juce::ScopedLock sl(getLock());
        timerHeld = true;
        if (runtimeEndSave != nullptr) {
            runtimeEndSave->store = nullptr;
            delete runtimeEndSave;
            runtimeEndSave = nullptr;
        }
    }
    stopTimer();
    try {
        if (!ensureWrittenToFile()) {
            juce::Logger::writeToLog(kSaveFailedMessage);
        }
    } catch (...) {
    }
}

void juce_zfgPreferencesManagerImplementation::setPreferenceFile(const juce::File& file) {
    const juce::ScopedLock sl(getLock());
    preferenceFile = file;
    if (!file.existsAsFile()) {
        file.create();
    }
    juce::FileInputStream in(file);
    if (!in.openedOk()) {
        return;
    }
    juce::StringPairArray& values = getAllProperties();
    while (!in.isExhausted()) {
        const juce::String line = in.readNextLine();
        const int colon = line.indexOfChar(':');
        const juce::String key = colon < 0 ? line : line.substring(0, colon);
        if (key.isNotEmpty()) {
            values.set(key, colon < 0 ? juce::String() : line.substring(colon + 1));
        }
    }
}

juce::File juce_zfgPreferencesManagerImplementation::getPreferenceFile() const {
    const juce::ScopedLock sl(getLock());
    return preferenceFile;
}

juce::String juce_zfgPreferencesManagerImplementation::getPrefValue(juce::StringRef key,
                                                                    const juce::String& defaultValue) {
    const juce::ScopedLock sl(getLock());
    if (!containsKey(key)) {
        setValue(key, defaultValue);
    }
    return getValue(key);
}

bool juce_zfgPreferencesManagerImplementation::ensureWrittenToFile() {
    const juce::ScopedLock sl(getLock());
    if (!dirty) {
        return true;
    }
    dirty = false;
    stopTimer();
    if (writeFile()) {
        return true;
    }
    // The change is kept: still pending, written by the next attempt.
    dirty = true;
    scheduleSave();
    return false;
}

bool juce_zfgPreferencesManagerImplementation::savePendingChanges() {
    const bool written = ensureWrittenToFile();
    if (!written) {
        juce::Logger::writeToLog(kSaveFailedMessage);
    }
    return written;
}

bool juce_zfgPreferencesManagerImplementation::hasPendingChanges() const {
    const juce::ScopedLock sl(getLock());
    return dirty;
}

void juce_zfgPreferencesManagerImplementation::propertyChanged() {
    sendChangeMessage();
    const juce::ScopedLock sl(getLock());
    dirty = true;
    scheduleSave();
}

void juce_zfgPreferencesManagerImplementation::timerCallback() {
    // A periodic timer: stopped here in case the changes were written meanwhile by another caller.
    stopTimer();
    savePendingChanges();
}

bool juce_zfgPreferencesManagerImplementation::writeFile() {
    if (preferenceFile == juce::File()) {
        return false;
    }
    FileOperations& ops = FileOperations::current();
    const juce::File sibling = preferenceFile.getNonexistentSibling(false);
    std::unique_ptr<juce::FileOutputStream> out = ops.createOutputStream(sibling, kWriteBufferSize);
    if (out == nullptr || !out->openedOk()) {
        return false;
    }
    const juce::StringPairArray& values = getAllProperties();
    bool complete = true;
    for (int i = 0; i < values.size() && complete; ++i) {
        complete = out->writeText(values.getAllKeys()[i] + ":" + values.getAllValues()[i] + "\n", false,
                                  false, nullptr);
    }
    out->flush();
    complete = complete && out->getStatus().wasOk();
    out.reset();
    if (complete && ops.replaceFile(sibling, preferenceFile)) {
        return true;
    }
    ops.deleteFile(sibling);
    return false;
}

void juce_zfgPreferencesManagerImplementation::scheduleSave() {
    if (timerHeld || juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
        return;
    }
    startTimer(kSaveDelayMs);
    if (runtimeEndSave == nullptr) {
        runtimeEndSave = new RuntimeEndSave(*this);
    }
}

void juce_zfgPreferencesManagerImplementation::runtimeStopping(RuntimeEndSave* saver) {
    const juce::ScopedLock sl(getLock());
    if (runtimeEndSave == saver) {
        runtimeEndSave = nullptr;
    }
    timerHeld = true;
    stopTimer();
    if (dirty) {
        savePendingChanges();
    }
    timerHeld = false;
}
