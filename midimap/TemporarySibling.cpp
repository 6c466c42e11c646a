/*
 * Names hidden temporary siblings of a file, recognises such names, and deletes the old ones found
 * directly in a folder.
 */
#include "midimap/TemporarySibling.h"

namespace {
constexpr const char* kMarker = ".tmp";
constexpr int kMaxHexDigits = 8;
} // namespace

juce::File TemporarySibling::create(const juce::File& target) {
    // For example, target settings.xml gives the base .settings.xml.tmp, and the random int is
    // appended in hex, up to 8 digits.
    const juce::String base = "." + target.getFileName() + kMarker;
    juce::File sibling;
    // A new name is drawn while the name is taken; a symbolic link counts as taken even if it is
    // dangling.
    do {
        sibling = target.getSiblingFile(base +
                                        juce::String::toHexString(juce::Random::getSystemRandom().nextInt()));
    } while (sibling.exists() || sibling.isSymbolicLink());
    return sibling;
}

bool TemporarySibling::isSiblingName(const juce::String& fileName) {
    // lastIndexOf finds the final .tmp, so a name that contains .tmp still parses. For example,
    // .a.tmp.xml.tmpff has its marker at 10 and digits ff.
    const int marker = fileName.lastIndexOf(kMarker);
    // A dot, at least one character of the target's name, the marker, then the hex digits.
    if (!fileName.startsWithChar('.') || marker < 2) {
        return false;
    }
    const juce::String digits = fileName.substring(marker + juce::String(kMarker).length());
    return digits.isNotEmpty() && digits.length() <= kMaxHexDigits &&
           digits.containsOnly("0123456789abcdefABCDEF");
}

bool TemporarySibling::isStale(const juce::File& file, juce::Time now) {
    // A symbolic link is never stale, so the sweep deletes only plain files.
    return isSiblingName(file.getFileName()) && file.existsAsFile() && !file.isSymbolicLink() &&
           now - file.getLastModificationTime() > kStaleAfter;
}

int TemporarySibling::removeStale(const juce::File& folder) {
    int removed = 0;
    for (const juce::File& file : folder.findChildFiles(juce::File::findFiles, false, "*")) {
        // A delete that fails is not counted, and the walk goes on.
        if (isStale(file) && file.deleteFile()) {
            ++removed;
        }
    }
    return removed;
}
