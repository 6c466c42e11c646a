#include "presets/juce_zfgPreferencesManagerImplementation.h"

#include "midimap/RegularFile.h"
#include "midimap/SafeXmlReader.h"
#include "presets/BoundedLines.h"
#include "presets/FileOperations.h"

#include <memory>
#include <string_view>
#include <vector>

namespace {
constexpr size_t kWriteBufferSize = 32768;
constexpr const char* kSaveFailedMessage = "Cannot save preferences file";

using Store = juce_zfgPreferencesManagerImplementation;

// The instrument's own keys, which a save writes before any other.
constexpr const char* kOwnKeys[] = {DuzirazZalkPrefs::kZFGPrefWindowHeight,
                                    DuzirazZalkPrefs::kPrefConfigImported};

bool isOwnKey(const juce::String& key) {
    for (const char* own : kOwnKeys) {
        if (key.equalsIgnoreCase(own)) {
            return true;
        }
    }
    return false;
}

// Reads the lines of the preferences file into values, each split at its first ":" into key and value.
// The file is anyone's to damage: it is read as bytes, and a line becomes text only when it is
// well-formed UTF-8 and no longer than kMaxLineBytes (a longer one is passed over, never held), and
// only its first kMaxFileBytes are read. Every other line is left out, so that its key keeps its
// default; the file itself is not touched, and the next save writes only what was taken.
void readPreferences(juce::InputStream& in, juce::StringPairArray& values) {
    BoundedLines::Read(in, Store::kMaxLineBytes, Store::kMaxFileBytes, [&values](std::string_view line) {
        const size_t colon = line.find(':');
        // A line without key (empty, or beginning with the colon) is ignored; so is one without colon
        // that is written back one byte longer (with its colon) than a line may be.
        if (colon == 0 || line.empty() || !SafeXmlReader::isStrictUtf8(line.data(), line.size()) ||
            (colon == std::string_view::npos && line.size() >= Store::kMaxLineBytes)) {
            return;
        }
        const std::string_view key = line.substr(0, colon);
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        values.set(juce::String::fromUTF8(key.data(), static_cast<int>(key.size())),
                   juce::String::fromUTF8(value.data(), static_cast<int>(value.size())));
    });
}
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
    if (const std::unique_ptr<juce::InputStream> in = RegularFile::openForReading(file)) {
        readPreferences(*in, getAllProperties());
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
    // Only what the next start reads back. A start reads no further than kMaxFileBytes, so the
    // instrument's own keys go first and the others follow, whole lines, only while they fit: the keys
    // a file made elsewhere fills the bound with never push "configimported" out of what is read (the
    // old template would then be imported again at every start).
    const juce::StringPairArray& values = getAllProperties();
    std::vector<int> order;
    for (const bool own : {true, false}) {
        for (int i = 0; i < values.size(); ++i) {
            if (isOwnKey(values.getAllKeys()[i]) == own) {
                order.push_back(i);
            }
        }
    }
    bool complete = true;
    size_t written = 0;
    for (const int i : order) {
        const juce::String line = values.getAllKeys()[i] + ":" + values.getAllValues()[i] + "\n";
        written += line.getNumBytesAsUTF8();
        if (written > kMaxFileBytes) {
            break;
        }
        complete = out->writeText(line, false, false, nullptr);
        if (!complete) {
            break;
        }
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
