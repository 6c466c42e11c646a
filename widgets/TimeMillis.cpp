/*
 * Returns milliseconds from the installed source function when one is set, otherwise from
 * steady_clock, whose starting point is unspecified.
 */
#include "widgets/TimeMillis.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<TimeMillisSource> gSource{nullptr};
}

int64_t getTimeMillis() {
    if (TimeMillisSource source = gSource.load(std::memory_order_acquire)) {
        return source();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setTimeMillisSource(TimeMillisSource source) {
    // Release pairs with the acquire load in getTimeMillis; nullptr falls back to steady_clock.
    gSource.store(source, std::memory_order_release);
}
