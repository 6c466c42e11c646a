#pragma once

// Opens files that anyone could have put in the data directory for reading without letting them
// hold the process: only a regular file is read. A FIFO would block the open until a writer came,
// a device could be read for ever. The file is opened without blocking and its kind is asked of
// the descriptor that was opened (fstat), so nothing can swap it between the test and the open.

#include <juce_core/juce_core.h>

#include <memory>

namespace RegularFile {

/// A stream reading file from its start, or null when file is missing, cannot be opened or is not a
/// regular file (a folder, a FIFO, a socket, a device). A symbolic link is followed.
std::unique_ptr<juce::InputStream> openForReading(const juce::File& file);

} // namespace RegularFile
