// The unit on the host's threads: a render that finds no effect beside an initialisation on
// another thread (the effect is made once, by one of them, and neither waits for the other's
// load while rendering); a state restored on another thread in the middle of the first
// initialisation; MIDI queued on the host's MIDI thread while its audio thread renders.
#include "AuTestSupport.h"

#include "platform/vst2/VstAbi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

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

// A song's state restored before the first initialisation waits for the effect; the host restores
// a newer one from another thread while the initialisation gives the effect its rate, or the
// waiting state. The newer state is the effect's when both are done, whichever came to it first.
TEST(AudioUnitThreads, AStateRestoredDuringTheFirstInitialisationOutlastsTheOneThatWaited) {
    ::unsetenv("DISPLAY");
    autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
    fixture::Journal& journal = autest::journal();
    const std::vector<std::uint8_t> older = {1, 2, 3}, newer = {4, 5, 6, 7};
    const auto stateOf = [](const std::vector<std::uint8_t>& bytes) {
        auto* state = new mac::CFDictionary;
        state->setOwned("data", new mac::CFData(bytes));
        return mac::CFRef<mac::CFDictionary>(state);
    };
    for (int request : {effSetSampleRate, effSetChunk}) {
        SCOPED_TRACE(request == effSetSampleRate ? "during effSetSampleRate" : "during effSetChunk");
        journal.clear();
        auto unit = autest::openUnit();
        ASSERT_EQ(unit->restoreState(stateOf(older).get()), noErr);
        // The scheduler point: inside that request of the initialisation, the other thread restores
        // and is waited for.
        bool stepRan = false;
        {
            const std::lock_guard lock(journal.mutex);
            journal.stepRequest = request;
            journal.step = [&] {
                std::thread host([&] { EXPECT_EQ(unit->restoreState(stateOf(newer).get()), noErr); });
                host.join();
                stepRan = true;
            };
        }
        ASSERT_EQ(unit->initialize(), noErr);
        EXPECT_TRUE(stepRan);
        {
            const std::lock_guard lock(journal.mutex);
            ASSERT_FALSE(journal.chunks.empty());
            EXPECT_EQ(journal.chunks.back(), newer);
        }
        OSStatus status = noErr;
        const auto saved = unit->saveState(status);
        ASSERT_EQ(status, noErr);
        const auto* dictionary = mac::cfCast<mac::CFDictionary>(saved.get(), mac::CFKind::dictionary);
        ASSERT_NE(dictionary, nullptr);
        const auto* data = mac::cfCast<mac::CFData>(dictionary->get("data"), mac::CFKind::data);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->bytes, newer);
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
    // it waits (with a deadline) for each burst to arrive before the next, and for the render
    // that handed it on to return: the ring frees a block's slots only then.
    constexpr int kBursts = 40;
    constexpr int kBurst = 200;
    std::atomic<bool> done{false};
    std::atomic<int> renders{0};
    std::thread audio([&] {
        std::vector<float> left, right;
        while (!done.load()) {
            EXPECT_EQ(unit->render(64, left, right), noErr);
            ++renders;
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
            const int delivering = renders.load();
            while (renders.load() == delivering && std::chrono::steady_clock::now() < deadline) {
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
