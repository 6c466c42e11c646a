// Fuzz target of the preferences reader: the input is the preferences file. Whatever it holds, the
// store takes only keys and values that are well-formed text fitting one line each, and what a save
// then writes reads back as the same keys and values.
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

    // Reading changed nothing; a save writes what was taken, which reads back the same as long as it
    // fits what a read takes (a file full to the bound and one key more does not).
    if (store.hasPendingChanges()) {
        __builtin_trap();
    }
    store.setValue("fuzz", "saved");
    if (!store.savePendingChanges() || file.getSize() > static_cast<juce::int64>(Store::kMaxFileBytes)) {
        return 0;
    }
    juce_zfgPreferencesManagerImplementation again;
    again.setPreferenceFile(file);
    if (again.getAllProperties() != store.getAllProperties()) {
        __builtin_trap();
    }
    return 0;
}
