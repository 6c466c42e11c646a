#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <string_view>

// Reads the lines of a small file of the data directory (the preferences), which anyone could have
// damaged, within bounds: whatever its size, the reader holds at most one line of a length its format
// allows, and reads no further than the most that such a file can hold.
namespace BoundedLines {

/// Hands take every line of in, as bytes without its end: a line feed, a carriage return, both in this
/// order, or a zero byte end a line; the last line need not end. At most maxTotal bytes of in are read.
/// A line of more than maxLine bytes is skipped: its bytes are passed over, never kept. A line that the
/// bound maxTotal cuts is dropped as well, since it might have been longer.
void Read(juce::InputStream& in, size_t maxLine, size_t maxTotal,
          const std::function<void(std::string_view line)>& take);

} // namespace BoundedLines
