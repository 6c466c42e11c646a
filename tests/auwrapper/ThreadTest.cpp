// A render that finds no effect beside an initialisation on another thread: the effect is made
// once, by one of them, and neither waits for the other's load while rendering.
#include "AuTestSupport.h"

#include <atomic>
#include <thread>

namespace {

TEST(AudioUnitThreads, ARenderBesideAnInitialisationLoadsTheEffectOnce) {
    ::unsetenv("DISPLAY");
    autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
    fixture::Journal& journal = autest::journal();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        journal.clear();
        auto unit = autest::openUnit();
        std::atomic<bool> start{false};
        std::thread audio([&] {
            std::vector<float> left, right;
            while (!start.load()) {
                std::this_thread::yield();
            }
            for (int block = 0; block < 40; ++block) {
                EXPECT_EQ(unit->render(256, left, right), noErr);
            }
        });
        start = true;
        EXPECT_EQ(unit->initialize(), noErr);
        audio.join();
        const std::lock_guard lock(journal.mutex);
        EXPECT_EQ(autest::countOf(journal.requests, fixture::kCreated), 1);
    }
}

} // namespace
