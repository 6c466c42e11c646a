// The unit on the host's threads: a render that finds no effect beside an initialisation on
// another thread (the effect is made once, by one of them, and neither waits for the other's
// load while rendering); MIDI queued on the host's MIDI thread while its audio thread renders.
#include "AuTestSupport.h"

#include <atomic>
#include <chrono>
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

TEST(AudioUnitThreads, MidiQueuedOnAnotherThreadThanTheRenderArrivesWholeAndInOrder) {
    ::unsetenv("DISPLAY");
    autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
    fixture::Journal& journal = autest::journal();
    auto unit = autest::openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    journal.clear();
    const auto received = [&journal] {
        const std::lock_guard lock(journal.mutex);
        return journal.midi.size();
    };

    // The host's MIDI thread queues bursts smaller than the ring while its audio thread renders;
    // it waits (with a deadline) for each burst to arrive before the next.
    constexpr int kBursts = 40;
    constexpr int kBurst = 200;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left, right;
        while (!done.load()) {
            EXPECT_EQ(unit->render(64, left, right), noErr);
        }
    });
    std::thread midi([&] {
        for (int burst = 0; burst < kBursts; ++burst) {
            for (int i = 0; i < kBurst; ++i) {
                const int n = burst * kBurst + i;
                EXPECT_EQ(unit->midi(0x90 | static_cast<UInt32>(n % 16), static_cast<UInt32>((n / 16) % 128),
                                     static_cast<UInt32>(n / 2048 + 1), static_cast<UInt32>(n % 50)),
                          noErr);
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (received() < static_cast<std::size_t>((burst + 1) * kBurst) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    midi.join();
    done = true;
    audio.join();

    const std::lock_guard lock(journal.mutex);
    ASSERT_EQ(journal.midi.size(), static_cast<std::size_t>(kBursts * kBurst));
    for (int n = 0; n < kBursts * kBurst; ++n) {
        const fixture::MidiRecord& e = journal.midi[static_cast<std::size_t>(n)];
        ASSERT_EQ(e.status, 0x90 | (n % 16)) << n;
        ASSERT_EQ(e.data1, (n / 16) % 128) << n;
        ASSERT_EQ(e.data2, n / 2048 + 1) << n;
        ASSERT_LT(e.deltaFrames, 64) << n;
    }
}

} // namespace
