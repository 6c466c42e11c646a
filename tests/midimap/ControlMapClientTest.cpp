#include "ControlMapChecks.h"
#include "LockHeldElsewhere.h"
#include "TemporaryFolder.h"

#include "midimap/ControlManager.h"
#include "midimap/ControlMapClient.h"
#include "midimap/ControlMapHandler.h"
#include "midimap/ControlMapRepository.h"
#include "midimap/ControlMapSmoothingState.h"
#include "midimap/ControlSmoothing.h"
#include "midimap/MidiNRPNListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Repository = RefCountedSingleton<ControlMapRepository>;
using Value = std::pair<int, float>;

// Stands for the plug-in instance: records every value handed over, in order.
class RecordingHandler final : public ControlMapHandler {
public:
    void handleControl(int parameter, float value) override { values.emplace_back(parameter, value); }

    // The values handed over since the last call.
    std::vector<Value> take() { return std::exchange(values, {}); }

    std::vector<Value> values;
};

// ---------------------------------------------------------------------------------------------
// Smoothing

TEST(ControlSmoothing, CoefficientsAreTheTwoTimeConstants) {
    EXPECT_FLOAT_EQ(ControlSmoothing::sSmoothingCoeffFast, static_cast<float>(1.0 - std::exp(-1.0 / 44.1)));
    EXPECT_FLOAT_EQ(ControlSmoothing::sSmoothingCoeffSlow, static_cast<float>(1.0 - std::exp(-1.0 / 352.8)));
    EXPECT_NEAR(ControlSmoothing::sSmoothingCoeffFast, 0.0224206, 1e-7);
    EXPECT_NEAR(ControlSmoothing::sSmoothingCoeffSlow, 0.00283045, 1e-8);
}

// A control jumping from 0 to 1: the gap closes by the fast coefficient per step while it is above
// 0.05, then by the slow one, and the last value handed over is exactly the target.
TEST(ControlSmoothing, JumpGlidesFastThenSlowAndSnapsOntoTheTarget) {
    ControlMapSmoothingState state;
    RecordingHandler handler;
    state.insert(10);
    state.setTargetValue(10, 1.0f);

    int fastSteps = 0;
    int slowSteps = 0;
    float previous = 0.0f;
    for (int step = 0; step < 2000 && state.find(10)->active; ++step) {
        state.processMapping(&handler);
        const auto values = handler.take();
        ASSERT_EQ(values.size(), 1u);
        ASSERT_EQ(values[0].first, 10);
        const float value = values[0].second;
        const float gap = 1.0f - previous;
        if (!state.find(10)->active) {
            // The snap: the step would have landed within 0.005 of the target.
            EXPECT_EQ(value, 1.0f);
            EXPECT_LT(gap * (1.0f - ControlSmoothing::sSmoothingCoeffSlow), 0.005f + 1e-6f);
            ++slowSteps;
            break;
        }
        const float closed = (value - previous) / gap;
        if (gap > 0.05f) {
            EXPECT_NEAR(closed, ControlSmoothing::sSmoothingCoeffFast, 1e-4) << "step " << step;
            ++fastSteps;
        } else {
            EXPECT_NEAR(closed, ControlSmoothing::sSmoothingCoeffSlow, 3e-5) << "step " << step;
            ++slowSteps;
        }
        EXPECT_GE(1.0f - value, 0.005f);
        previous = value;
    }

    // ln(1 / 0.05) / -ln(1 - kFast) = 132.1 fast steps, then ln(0.049 / 0.005) / -ln(1 - kSlow) =
    // 805.2 slow ones: about 0.94 s at one step per 44 samples at 44.1 kHz.
    EXPECT_EQ(fastSteps, 133);
    EXPECT_NEAR(slowSteps, 806, 1);
    EXPECT_FALSE(state.find(10)->active);
    EXPECT_EQ(state.find(10)->current, 1.0f);

    // At rest nothing more is handed over.
    state.processMapping(&handler);
    EXPECT_TRUE(handler.take().empty());
}

TEST(ControlSmoothing, SmallGapsAndSeveralEntries) {
    ControlMapSmoothingState state;
    RecordingHandler handler;
    for (const int param : {30, 10, 20}) {
        state.insert(param);
    }

    // Within 0.005: one step hands over the target itself.
    state.setTargetValue(20, 0.004f);
    state.processMapping(&handler);
    EXPECT_EQ(handler.take(), (std::vector<Value>{{20, 0.004f}}));
    EXPECT_FALSE(state.find(20)->active);

    // A gap of exactly 0.05 takes the slow coefficient; moving entries go in parameter order,
    // resting ones are skipped.
    state.setTargetValue(30, 0.05f);
    state.setTargetValue(10, -1.0f);
    state.processMapping(&handler);
    const auto values = handler.take();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, 10);
    EXPECT_FLOAT_EQ(values[0].second, -ControlSmoothing::sSmoothingCoeffFast);
    EXPECT_EQ(values[1].first, 30);
    EXPECT_FLOAT_EQ(values[1].second, 0.05f * ControlSmoothing::sSmoothingCoeffSlow);

    // A target for a parameter without entry drives nothing.
    state.setTargetValue(99, 1.0f);
    EXPECT_EQ(state.find(99), nullptr);
}

TEST(ControlSmoothing, HandlerExceptionIsDroppedAndTheOtherEntriesGoOn) {
    class ThrowingHandler final : public ControlMapHandler {
    public:
        void handleControl(int parameter, float value) override {
            if (parameter == 10) {
                throw std::runtime_error("refused");
            }
            values.emplace_back(parameter, value);
        }
        std::vector<Value> values;
    } handler;
    ControlMapSmoothingState state;
    state.insert(10);
    state.insert(20);
    state.setTargetValue(10, 0.002f);
    state.setTargetValue(20, 0.003f);
    state.processMapping(&handler);
    EXPECT_EQ(handler.values, (std::vector<Value>{{20, 0.003f}}));
    EXPECT_EQ(state.find(10)->current, 0.002f);
}

TEST(ControlSmoothing, LoadRebuildsOneRestingEntryPerMappedParameter) {
    ControlMap map;
    map.addEntry(kTypeCC, 7, 10);
    map.addEntry(kTypeCC, 7, 20);
    map.addEntry(kTypeNRPN, 300, 5);
    ControlMapSmoothingState state;
    state.insert(99);
    state.setTargetValue(99, 1.0f);

    state.load(&map);
    std::vector<int> params;
    for (const auto& [param, entry] : state.getEntries()) {
        params.push_back(param);
        EXPECT_FALSE(entry.active);
        EXPECT_EQ(entry.current, 0.0f);
    }
    EXPECT_EQ(params, (std::vector<int>{5, 10, 20}));

    state.load(nullptr); // nothing
    EXPECT_EQ(state.getEntries().size(), 3u);
    state.clear(10);
    EXPECT_EQ(state.find(10), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Client

std::string mapText(int id, const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map name=\"x\" id=\"" + std::to_string(id) +
           "\"><map name=\"map\">" + rows + "</map></map>";
}

// A "control" folder with Live (id 3: cc 7 drives parameter 10 over 0.2..0.8) and Pads (id 5: cc 1
// drives parameter 20), Live named as default; the repository opened on it as the first plug-in
// instance does.
class ControlMapClientTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Repository::exists());
        control.createDirectory();
        control.getChildFile("Live.xml")
            .replaceWithText(mapText(
                3, R"(<control type="cc" id="7"><entry param="10" min="0.2" max="0.8"/></control>)"));
        control.getChildFile("Pads.xml")
            .replaceWithText(mapText(
                5, R"(<control type="cc" id="1"><entry param="20" min="0" max="1"/></control>)"));
        control.getChildFile("configurations.props").replaceWithText(R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="default" val="Live"/></PROPERTIES>)");
        repository = Repository::getInstance();
        repository->init(control);
    }

    // Moves cc 7 fully up and answers the values the next smoothing step hands over.
    static std::vector<Value> moveControl7(ControlMapClient& client) {
        RecordingHandler handler;
        client.processControl(kTypeCC, 7, 1.0f);
        client.processMapping(&handler);
        return handler.values;
    }

    TemporaryFolder folder;
    juce::File control = folder.root().getChildFile("control");
    Repository::Reference repository;
};

TEST_F(ControlMapClientTest, ControlsDriveTheirParametersThroughTheHandler) {
    ControlMapClient client;
    RecordingHandler handler;
    client.processControl(kTypeCC, 7, 1.0f); // no configuration yet: nothing
    client.processMapping(&handler);
    EXPECT_TRUE(handler.take().empty());

    ASSERT_NE(client.getDefault(), nullptr);
    client.load(client.getDefault()->mName);
    client.processControl(kTypeCC, 7, 1.0f);
    client.processControl(kTypeCC, 8, 1.0f); // drives nothing
    client.processMapping(&handler);
    const auto values = handler.take();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, 10);
    EXPECT_FLOAT_EQ(values[0].second, 0.8f * ControlSmoothing::sSmoothingCoeffFast);
}

// A ControlManager is the parser and the client together, as the plug-in instance holds it.
TEST_F(ControlMapClientTest, ControlManagerHandsNRPNsToItsListenerAndHoldsTheClient) {
    class Listener final : public MidiNRPNListener {
    public:
        void receivedNRPN(int number, int value) override { nrpns.emplace_back(number, value); }
        void receivedPitchBendRange(int) override {}
        std::vector<std::pair<int, int>> nrpns;
    } listener;
    ControlManager manager(&listener);
    EXPECT_TRUE(manager.handleNRPNCtrlMessage(99, 2));
    EXPECT_TRUE(manager.handleNRPNCtrlMessage(98, 44));
    EXPECT_TRUE(manager.handleNRPNCtrlMessage(6, 100));
    EXPECT_FALSE(manager.handleNRPNCtrlMessage(7, 100));
    EXPECT_EQ(listener.nrpns, (std::vector<std::pair<int, int>>{{300, 100}}));

    manager.mClient.load("Live");
    EXPECT_EQ(manager.mClient.getCurrentMapId(), 3);
    EXPECT_EQ(moveControl7(manager.mClient).size(), 1u);
}

// With learn on and parameter 42 learnt, controller 7 moved five times queues one request (a
// single request maps the parameter without aiming it), and controller 8 moved afterwards a second
// one (which re-maps the parameter and aims it at the control's position).
TEST_F(ControlMapClientTest, LearnQueuesOneRequestPerNewControl) {
    ControlMapClient client;
    client.create("Learnt");
    client.mLearnMode = true;
    client.setLearntParameter(42);
    EXPECT_EQ(client.mLearntParameter, 42);
    RecordingHandler handler;

    for (int i = 1; i <= 5; ++i) {
        client.learn(kTypeCC, 7, 0.1f * static_cast<float>(i));
    }
    client.handleAssignmentRequest();
    EXPECT_EQ(rowsOf(*client.mCurrentMap), (std::vector<Row>{{kTypeCC, 7, 42}}));
    client.processMapping(&handler);
    EXPECT_TRUE(handler.take().empty());

    client.learn(kTypeCC, 8, 0.004f);
    client.learn(kTypeCC, 8, 0.9f);
    client.handleAssignmentRequest();
    EXPECT_EQ(rowsOf(*client.mCurrentMap), (std::vector<Row>{{kTypeCC, 8, 42}}));
    client.processMapping(&handler);
    EXPECT_EQ(handler.take(), (std::vector<Value>{{42, 0.004f}}));
    EXPECT_EQ(client.getControlType(42), kTypeCC);
    EXPECT_EQ(client.getControlId(42), 8);

    // An NRPN is learnt the same way.
    client.learn(kTypeNRPN, 128 + 300, 0.5f);
    client.handleAssignmentRequest();
    EXPECT_EQ(client.getControlType(42), kTypeNRPN);
    EXPECT_EQ(client.getControlId(42), 428);
}

TEST_F(ControlMapClientTest, LearnQueuesNothingUnlessLearning) {
    struct Case {
        const char* name;
        bool learnMode;
        int learntParameter;
    };
    for (const Case& c : {Case{"learn mode off", false, 42}, Case{"no learnt parameter", true, -1}}) {
        SCOPED_TRACE(c.name);
        ControlMapClient client;
        client.create("Learnt");
        client.mLearnMode = c.learnMode;
        client.setLearntParameter(c.learntParameter);
        client.learn(kTypeCC, 7, 0.5f);
        client.handleAssignmentRequest();
        EXPECT_TRUE(client.mCurrentMap->getEntries().empty());
    }

    // Without a configuration, learning and selecting a learnt parameter do nothing.
    ControlMapClient client;
    client.mLearnMode = true;
    client.setLearntParameter(42);
    EXPECT_EQ(client.mLearntParameter, -1);
    client.learn(kTypeCC, 7, 0.5f);
    client.handleAssignmentRequest();
    EXPECT_EQ(client.mCurrentMap, nullptr);
}

// The audio thread skips its work while another thread holds a lock: the client lock stops all
// three operations, the map lock stops the controller value and the learn movement but not the
// smoothing step.
TEST_F(ControlMapClientTest, AudioThreadSkipsItsWorkWhileALockIsBusy) {
    ControlMapClient client;
    client.load("Live");
    client.mLearnMode = true;
    client.setLearntParameter(42);
    RecordingHandler handler;

    {
        LockHeldElsewhere held(gControlMapClientMutex);
        client.processControl(kTypeCC, 7, 1.0f);
        client.learn(kTypeCC, 9, 0.5f);
    }
    client.processMapping(&handler);
    client.handleAssignmentRequest();
    EXPECT_TRUE(handler.take().empty());
    EXPECT_FALSE(client.mCurrentMap->isMapped(42));

    client.processControl(kTypeCC, 7, 1.0f);
    {
        LockHeldElsewhere held(gControlMapClientMutex);
        client.processMapping(&handler);
    }
    EXPECT_TRUE(handler.take().empty());

    {
        LockHeldElsewhere held(gControlMapMutex);
        client.processMapping(&handler); // the step already aimed goes on
        client.processControl(kTypeCC, 7, 0.0f);
        client.learn(kTypeCC, 9, 0.5f);
    }
    const auto first = handler.take();
    ASSERT_EQ(first.size(), 1u);
    client.handleAssignmentRequest();
    EXPECT_FALSE(client.mCurrentMap->isMapped(42));

    // Free again: the next movement is learnt, and the glide still heads for 0.8, not for the
    // dropped value's 0.2.
    client.learn(kTypeCC, 9, 0.5f);
    client.handleAssignmentRequest();
    EXPECT_TRUE(client.mCurrentMap->hasEntry(kTypeCC, 9, 42));
    client.processMapping(&handler);
    const float previous = first[0].second;
    const auto values = handler.take();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, 10);
    EXPECT_FLOAT_EQ(values[0].second, previous + (0.8f - previous) * ControlSmoothing::sSmoothingCoeffFast);
}

// Configurations are created, duplicated and removed by one instance while another uses them.
TEST_F(ControlMapClientTest, CreateDuplicateAndRemoveAcrossTwoInstances) {
    ControlMapClient first;
    ControlMapClient second;
    first.load("Pads");
    second.load("Pads");

    // Removing Pads moves both instances to the default, whose controls drive at once.
    first.remove();
    EXPECT_EQ(first.getConfigNames(), (std::vector<std::string>{"Live"}));
    for (ControlMapClient* client : {&first, &second}) {
        EXPECT_EQ(client->mCurrentMap, repository->get("Live"));
        EXPECT_EQ(moveControl7(*client).size(), 1u);
    }

    // Creating a new name adds it empty with a fresh id and selects it in that instance only.
    first.create("Pads");
    EXPECT_EQ(first.getCurrentMapId(), 0);
    EXPECT_TRUE(first.mCurrentMap->getEntries().empty());
    EXPECT_EQ(second.getCurrentMapId(), 3);
    EXPECT_EQ(first.getConfigCount(), 2);

    // Creating an existing name selects it and empties it, for every instance on it.
    first.create("Live");
    EXPECT_EQ(first.getCurrentMapId(), 3);
    EXPECT_TRUE(first.isCurrent(*second.mCurrentMap));
    EXPECT_EQ(second.getControlType(10), kTypeNone);
    EXPECT_TRUE(moveControl7(first).empty());

    // Edits of one instance are seen by the other; a duplicate copies them under a fresh id.
    second.assign(kTypeCC, 7, 11);
    EXPECT_EQ(first.getControlId(11), 7);
    first.duplicate("Copy");
    EXPECT_EQ(first.mCurrentMap->mName, "Copy");
    EXPECT_EQ(first.getCurrentMapId(), 1);
    EXPECT_EQ(rowsOf(*first.mCurrentMap), (std::vector<Row>{{kTypeCC, 7, 11}}));
    EXPECT_EQ(moveControl7(first).size(), 1u);
    EXPECT_FALSE(first.isCurrent(*second.mCurrentMap));

    // A taken or refused name throws; the selection stays and the reserved id is given back.
    EXPECT_THROW(first.duplicate("Live"), ControlMapAlreadyExists);
    EXPECT_THROW(first.duplicate("a/b"), ControlMapInvalidName);
    EXPECT_THROW(first.create(""), ControlMapInvalidName);
    EXPECT_EQ(first.mCurrentMap->mName, "Copy");
    EXPECT_EQ(first.getConfigNames(), (std::vector<std::string>{"Copy", "Live", "Pads"}));
    EXPECT_EQ(repository->getBusyIds(), (std::set<int>{0, 1, 3}));

    // Removing the default (Live, current in the second instance) moves the default on to Pads.
    second.remove();
    EXPECT_EQ(second.mCurrentMap, repository->get("Pads"));
    EXPECT_EQ(first.mCurrentMap->mName, "Copy");
}

TEST_F(ControlMapClientTest, RemovingTheLastConfigurationLeavesTheSharedEmptyOne) {
    ControlMapClient first;
    ControlMapClient second;
    ControlMapClient bystander;
    first.load("Pads");
    bystander.load("Live");
    first.remove(); // Live stays the default
    first.remove(); // Live, shared with the bystander, was the last one
    EXPECT_EQ(first.getConfigCount(), 0);
    EXPECT_EQ(first.mCurrentMap, ControlMapRepository::getEmptyMap());
    EXPECT_EQ(bystander.mCurrentMap, ControlMapRepository::getEmptyMap());
    EXPECT_EQ(second.mCurrentMap, nullptr);

    // The shared empty configuration is not in the repository: removing it throws, nothing moves.
    EXPECT_THROW(first.remove(), ControlMapNotFound);
    EXPECT_EQ(first.mCurrentMap, ControlMapRepository::getEmptyMap());
    second.remove(); // no configuration: nothing
    EXPECT_EQ(second.mCurrentMap, nullptr);

    // Save As with no configuration current makes an empty named one and selects it.
    second.duplicate("Fresh");
    EXPECT_EQ(second.mCurrentMap, repository->get("Fresh"));
    EXPECT_TRUE(second.mCurrentMap->getEntries().empty());
    EXPECT_EQ(first.mCurrentMap, ControlMapRepository::getEmptyMap());
}

// What a state chunk restores: the configuration of the id it carries, and the id it writes.
TEST_F(ControlMapClientTest, ChunkIdSelectsItsConfiguration) {
    ControlMapClient client;
    EXPECT_EQ(client.getCurrentMapId(), -1);
    client.load(5);
    EXPECT_EQ(client.mCurrentMap, repository->get("Pads"));
    EXPECT_EQ(client.getCurrentMapId(), 5);
    EXPECT_EQ(client.getControlId(20), 1);

    // An id no configuration has selects the shared empty configuration: nothing is mapped.
    client.load(99);
    EXPECT_EQ(client.mCurrentMap, ControlMapRepository::getEmptyMap());
    EXPECT_EQ(client.getCurrentMapId(), -1);
    EXPECT_EQ(client.getControlType(20), kTypeNone);
    EXPECT_EQ(client.getControlType(10), kTypeNone);

    client.load(3);
    EXPECT_EQ(client.mCurrentMap->mName, "Live");
    EXPECT_EQ(moveControl7(client).size(), 1u);
}

// The learn window's range: pending bounds while the learnt parameter has no control, the row's
// bounds once it has one.
TEST_F(ControlMapClientTest, LearnWindowRange) {
    ControlMapClient client;
    client.setMin(0.3f); // no configuration: nothing
    EXPECT_EQ(client.getMin(kTypeNone, -1, 42), 0.0f);

    client.load("Live");
    client.setLearntParameter(42);
    client.setMin(0.3f);
    client.setMax(0.6f);
    EXPECT_EQ(client.getMin(kTypeNone, -1, 42), 0.3f);
    EXPECT_EQ(client.getMax(kTypeCC, -1, 42), 0.6f);
    EXPECT_EQ(client.getMin(kTypeCC, 7, -1), 0.3f);

    // Assigned, the row has the range 0..1; the bounds now set the row.
    client.assign(kTypeCC, 9, 42);
    EXPECT_EQ(client.getMin(kTypeCC, 9, 42), 0.0f);
    EXPECT_EQ(client.getMax(kTypeCC, 9, 42), 1.0f);
    client.setMax(0.5f);
    EXPECT_EQ(client.getMax(kTypeCC, 9, 42), 0.5f);
    EXPECT_EQ(client.getMax(kTypeCC, 7, 10), 0.8f);

    // Learning a parameter that has a control takes that control.
    client.setLearntParameter(10);
    client.setMin(0.1f);
    EXPECT_EQ(client.getMin(kTypeCC, 7, 10), 0.1f);

    // Clearing unmaps it and forgets the control, and its smoothing entry goes with it.
    client.clear(10);
    EXPECT_EQ(client.mLearntParameter, 10);
    EXPECT_FALSE(client.mCurrentMap->isMapped(10));
    EXPECT_TRUE(moveControl7(client).empty());
    client.setMin(0.7f);
    EXPECT_EQ(client.getMin(kTypeNone, -1, 10), 0.7f);
}

// Storing back: the current configuration replaces the repository's configuration of its name.
TEST_F(ControlMapClientTest, SaveStoresTheCurrentConfigurationUnderItsName) {
    ControlMapClient client;
    client.save(); // nothing current
    client.create("Imported");
    client.assign(kTypeNRPN, 16511, 128);
    client.save();
    EXPECT_TRUE(repository->get("Imported")->hasEntry(kTypeNRPN, 16511, 128));

    client.load(99); // the shared empty configuration has no name in the repository
    client.save();
    EXPECT_FALSE(repository->exists(""));
}

} // namespace
