#include "ControlMapChecks.h"
#include "TemporaryFolder.h"

#include "midimap/ControlMapClient.h"
#include "midimap/ControlMapHandler.h"
#include "midimap/ControlMapRepository.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using Repository = RefCountedSingleton<ControlMapRepository>;

class CountingHandler final : public ControlMapHandler {
public:
    void handleControl(int parameter, float value) override {
        if (parameter < 0 || !std::isfinite(value)) {
            ++faults;
        }
        ++count;
    }
    std::atomic<long> count{0};
    std::atomic<long> faults{0};
};

// Waits until done() holds, polling, for at most a minute (a loaded machine may run the other
// threads late, never not at all); answers whether it held.
template <typename Done> bool waitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Stands for one plug-in instance's audio thread: controllers, learn movements and smoothing steps.
void playInstance(ControlMapClient& client, CountingHandler& handler, const std::atomic<bool>& stop) {
    int n = 0;
    while (!stop) {
        const Type type = n % 3 == 0 ? kTypeNRPN : kTypeCC;
        const int id = type == kTypeCC ? n % 8 : 128 + n % 8;
        const float value = static_cast<float>(n % 128) / 127.0f;
        if (client.mLearnMode) {
            client.learn(type, id, value);
        }
        client.processControl(type, id, value);
        client.processMapping(&handler);
        ++n;
    }
}

// Two instances render while the GUI thread creates, duplicates, selects, edits and removes the
// configurations they use, and the host's main thread restores the second instance's state chunk
// and reads the first one's control-map id. A configuration removed under an instance must never be
// used after it is freed.
TEST(ControlMapClientThreads, AudioThreadsBesideConfigurationCommandsOfOtherInstances) {
    TemporaryFolder folder;
    const juce::File control = folder.root().getChildFile("control");
    control.createDirectory();
    auto repository = Repository::getInstance();
    repository->init(control);

    ControlMapClient first;
    ControlMapClient second;
    first.create("A");
    second.create("B");
    std::atomic<bool> stop{false};
    CountingHandler firstHandler;
    CountingHandler secondHandler;
    std::thread firstAudio([&] { playInstance(first, firstHandler, stop); });
    std::thread secondAudio([&] { playInstance(second, secondHandler, stop); });
    std::thread mainThread([&] {
        int n = 0;
        while (!stop) {
            second.load(n++ % 6);
            EXPECT_GE(first.getCurrentMapId(), -1);
        }
    });

    const char* const names[] = {"A", "B", "C", "D"};
    for (int round = 0; round < 1500; ++round) {
        const std::string name = names[round % 4];
        ControlMapClient& client = round % 2 == 0 ? first : second;
        ControlMapClient& other = round % 2 == 0 ? second : first;
        switch (round % 5) {
        case 0:
            client.create(name);
            break;
        case 1:
            try {
                client.duplicate(name);
            } catch (const ControlMapAlreadyExists&) {
            }
            break;
        case 2:
            other.load(name);
            break;
        case 3:
            try {
                if (client.getConfigCount() > 1) {
                    client.remove();
                }
            } catch (const ControlMapNotFound&) {
            }
            break;
        case 4:
            client.mLearnMode = !client.mLearnMode;
            break;
        }
        for (int param = 0; param < 4; ++param) {
            client.assign(kTypeCC, (round + param) % 8, 10 + param);
        }
        client.setLearntParameter(20 + round % 4);
        client.setMin(0.25f);
        client.clear(10 + round % 4);
        first.handleAssignmentRequest();
        second.handleAssignmentRequest();
    }
    // The audio threads may not have run yet: give the first instance controls that drive
    // parameters and wait until its audio thread has handled one.
    first.create("Last");
    for (int id = 0; id < 8; ++id) {
        first.assign(kTypeCC, id, 30 + id);
    }
    EXPECT_TRUE(waitFor([&] { return firstHandler.count.load() > 0; }));
    stop = true;
    firstAudio.join();
    secondAudio.join();
    mainThread.join();

    EXPECT_EQ(firstHandler.faults + secondHandler.faults, 0);
    EXPECT_GT(firstHandler.count + secondHandler.count, 0);
    for (ControlMapClient* client : {&first, &second}) {
        ASSERT_NE(client->mCurrentMap, nullptr);
        if (client->mCurrentMap != ControlMapRepository::getEmptyMap()) {
            EXPECT_EQ(client->mCurrentMap, repository->get(client->mCurrentMap->mName));
        }
    }
    for (const std::string& name : repository->getConfigNames()) {
        EXPECT_TRUE(indexesInStep(*repository->get(name))) << name;
    }
}

} // namespace
