#pragma once

// A file's new content is written into a hidden sibling, ".<name>.tmp<hex digits>" beside it, and
// then put in the file's place in one step: a reader sees the old file or the new one, never a
// part. A write killed part-way leaves only the sibling behind, under a name that no folder walk
// of ours takes for a file of its own (it begins with a dot and ends in hex digits, never in an
// extension). The control maps and the preset library write this way, and remove the siblings
// that such a write left behind when they next start.

#include <juce_core/juce_core.h>

namespace TemporarySibling {

/// How old a sibling must be to count as left behind: far longer than any write takes, so that a
/// write in progress (in this process or another that shares the folder) is never disturbed.
inline const juce::RelativeTime kStaleAfter = juce::RelativeTime::minutes(10);

/// A hidden sibling of target that does not exist yet, to write target's new content into.
juce::File create(const juce::File& target);

/// Whether a file name has the form of such a sibling: a dot, a name, ".tmp" and 1 to 8 hex digits.
bool isSiblingName(const juce::String& fileName);

/// Whether file is such a sibling left behind: a plain file with a sibling's name, last modified
/// longer than kStaleAfter before now.
bool isStale(const juce::File& file, juce::Time now = juce::Time::getCurrentTime());

/// Deletes every sibling left behind directly in folder (not in its subfolders); answers how many.
int removeStale(const juce::File& folder);

} // namespace TemporarySibling
