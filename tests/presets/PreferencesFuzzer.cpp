// Fuzz target of the preferences reader: the input is the preferences file. Whatever it holds, the
// store takes only keys and values that are well-formed text fitting one line each, and a save then
// writes no more than a read takes, the instrument's own keys first, reading back as the same keys
// and values.
#include "presets/juce_zfgPreferencesManagerImplementation.h"

#include "midimap/SafeXmlReader.h"
#include "support/FuzzScratch.h"

#include <cstdint>
#include <string>

namespace {

bool isSoundText(const juce::String& text) {
    const char* bytes = text.toRawUTF8();
    return SafeXmlReader::isStrictUtf8(bytes, text.getNumBytesAsUTF8()) && !text.containsAnyOf("\r\n");
}

bool isOwnKey(const juce::String& key) {
    return key.equalsIgnoreCase(DuzirazZalkPrefs::kZFGPrefWindowHeight) ||
           key.equalsIgnoreCase(DuzirazZalkPrefs::kPrefConfigImported);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = fuzzscratch::Folder("preferences-fuzz") / "ZalkFluxgrid.prefs";
    if (!fuzzscratch::Write(path, data, size)) {
        return 0;
    }
    const juce::File file(juce::String(path.string()));
    juce_zfgPreferencesManagerImplementation store;
    store.setPreferenceFile(file);
    const juce::StringPairArray& read = store.getAllProperties();
    using Store = juce_zfgPreferencesManagerImplementation;
    for (int i = 0; i < read.size(); ++i) {
        const juce::String& key = read.getAllKeys()[i];
        const juce::String& value = read.getAllValues()[i];
        if (key.isEmpty() || key.containsChar(':') || !isSoundText(key) || !isSoundText(value) ||
            key.getNumBytesAsUTF8() + 1 + value.getNumBytesAsUTF8() > Store::kMaxLineBytes) {
            __builtin_trap();
        }
    }

    // Reading changed nothing. A save writes no byte past what a read takes: the instrument's own keys
    // first, which always read back, then the other keys in their order as far as their whole lines fit
    // (the first one left out would not have).
    if (store.hasPendingChanges()) {
        __builtin_trap();
    }
    const char* height = DuzirazZalkPrefs::kZFGPrefWindowHeight;
    store.setValue(height, store.getValue(height) == "646" ? "647" : "646");
    if (!store.savePendingChanges()) {
        return 0;
    }
    const juce::int64 written = file.getSize();
    if (written > static_cast<juce::int64>(Store::kMaxFileBytes)) {
        __builtin_trap();
    }
    juce::StringArray keys;
    juce::StringArray values;
    int own = 0;
    for (const bool first : {true, false}) {
        for (int i = 0; i < read.size(); ++i) {
            if (isOwnKey(read.getAllKeys()[i]) == first) {
                keys.add(read.getAllKeys()[i]);
                values.add(read.getAllValues()[i]);
                own += first ? 1 : 0;
            }
        }
    }
    juce_zfgPreferencesManagerImplementation again;
    again.setPreferenceFile(file);
    const juce::StringPairArray& back = again.getAllProperties();
    if (back.size() < own || back.size() > keys.size()) {
        __builtin_trap();
    }
    for (int i = 0; i < back.size(); ++i) {
        if (back.getAllKeys()[i] != keys[i] || back.getAllValues()[i] != values[i]) {
            __builtin_trap();
        }
    }
    if (back.size() < keys.size()) {
        const juce::String next = keys[back.size()] + ":" + values[back.size()] + "\n";
        if (written + static_cast<juce::int64>(next.getNumBytesAsUTF8()) <=
            static_cast<juce::int64>(Store::kMaxFileBytes)) {
            __builtin_trap();
        }
    }
    return 0;
}
