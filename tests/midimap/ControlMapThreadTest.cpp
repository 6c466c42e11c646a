#include "ControlMapChecks.h"

#include "midimap/CircularFifo.h"
#include "midimap/ControlMap.h"
#include "midimap/ControlMapRepository.h"
#include "midimap/ControlMapSmoothingState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A producer and a consumer on two threads: every element arrives once, in order. The producer
// retries when the ring is full, so nothing is dropped on purpose here.
TEST(CircularFifoThreads, ProducerAndConsumerLoseOrDuplicateNothing) {
    struct Item {
        int sequence = -1;
        int check = 0;
    };
    CircularFifo<Item, 16> ring;
    constexpr int kCount = 200000;

    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            while (!ring.push(Item{i, i * 7 + 1})) {
                std::this_thread::yield();
            }
        }
    });
    std::vector<int> received;
    received.reserve(kCount);
    Item item;
    while (static_cast<int>(received.size()) < kCount) {
        if (!ring.pop(item)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(item.check, item.sequence * 7 + 1);
        received.push_back(item.sequence);
    }
    producer.join();

    EXPECT_TRUE(ring.isEmpty());
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(received[i], i);
    }
}

// The audio thread queues learn requests and applies controller values while the editor's idle
// drains the ring and the GUI edits the same configuration.
TEST(ControlMapThreads, AudioThreadBesideLearnAndEdits) {
    ControlMap map(0, "Live");
    ControlMapSmoothingState audioState; // touched by the audio thread only
    for (int param = 0; param < 8; ++param) {
        map.addEntry(kTypeCC, 7, param);
        audioState.insert(param);
    }
    std::atomic<bool> stop{false};

    std::thread audio([&] {
        int n = 0;
        while (!stop) {
            map.requestForAssignment(kTypeCC, n % 128, 100 + n % 16, 0.5f);
            map.processControl(&audioState, kTypeCC, 7, static_cast<float>(n % 128) / 127.0f);
            ++n;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        map.handleAssignmentRequest(nullptr);
        map.addEntry(kTypeCC, 7, 200 + round % 8);
        map.setMin(kTypeCC, 7, 200 + round % 8, 0.25f);
        map.removeEntry(kTypeCC, 7, 200 + (round + 4) % 8);
        if (round % 100 == 0) {
            map.removeParameter(100 + round % 16);
        }
    }
    stop = true;
    audio.join();
    map.handleAssignmentRequest(nullptr);

    EXPECT_TRUE(indexesInStep(map));
    for (int param = 0; param < 8; ++param) {
        EXPECT_TRUE(map.hasEntry(kTypeCC, 7, param)) << param;
    }
}

// Instances come and go on several threads: a reference taken while the last one is released on
// another thread must never reach a repository that is being destroyed.
TEST(ControlMapRepositoryThreads, ReferencesTakenWhileTheLastOneGoes) {
    using Repository = RefCountedSingleton<ControlMapRepository>;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                auto reference = Repository::getInstance();
                ASSERT_TRUE(reference);
                if (i % 20 == 0) {
                    const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                    reference->add(name, ControlMap(reference->takeAvailableId(), name));
                }
                auto copy = reference;
                reference.reset();
                EXPECT_FALSE(copy->isInitialised());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(Repository::exists());
}

} // namespace
