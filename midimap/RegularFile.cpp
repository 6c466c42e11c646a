/*
 * Opens a path as a read-only descriptor and rejects it unless fstat on that descriptor reports a
 * regular file. It then wraps the descriptor in a JUCE input stream that closes it when destroyed.
 * The stream keeps its own position, adding the bytes each read returns and taking the offset of
 * each successful seek. It asks fstat for the length on every call.
 */
#include "midimap/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stream over a descriptor open for reading, which it closes.
class DescriptorInputStream final : public juce::InputStream {
public:
    explicit DescriptorInputStream(int descriptor) : descriptor(descriptor) {}
    ~DescriptorInputStream() override { ::close(descriptor); }

    juce::int64 getTotalLength() override {
        struct stat status {};
        return ::fstat(descriptor, &status) == 0 ? static_cast<juce::int64>(status.st_size) : -1;
    }

    // When fstat fails the length is -1, so the stream counts as exhausted.
    bool isExhausted() override { return position >= getTotalLength(); }

    int read(void* destination, int bytes) override {
        if (bytes <= 0) {
            return 0;
        }
        ssize_t got;
        // A read interrupted by a signal is retried; an error and end of file both answer 0.
        do {
            got = ::read(descriptor, destination, static_cast<size_t>(bytes));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return 0;
        }
        position += got;
        return static_cast<int>(got);
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override {
        const off_t at = ::lseek(descriptor, static_cast<off_t>(newPosition), SEEK_SET);
        if (at < 0) {
            return false;
        }
        position = at;
        return true;
    }

private:
    int descriptor;
    juce::int64 position = 0;
};

} // namespace

std::unique_ptr<juce::InputStream> RegularFile::openForReading(const juce::File& file) {
    const juce::String path = file.getFullPathName();
    if (path.isEmpty()) {
        return nullptr;
    }
    int descriptor;
    do {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer. An interrupted open is
        // retried.
        descriptor = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    // The kind is taken from the opened descriptor, so the file checked is the one that gets read.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    // Reads of a regular file never wait anyway; the flag goes so that they behave as usual.
    const int flags = ::fcntl(descriptor, F_GETFL);
    // If F_GETFL fails, the descriptor keeps O_NONBLOCK.
    if (flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    return std::make_unique<DescriptorInputStream>(descriptor);
}
