// The racks: which panel a slot value shows, modules moving between slots, a module that leaves
// losing its cables before its replacement shows, the module menu, and the release of every
// panel and jack with the rack.
#include "RackTestSupport.h"

#include "cables/ACable.h"
#include "platform/vstgui/COptionMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using racktest::RackFixture;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(RackFixture, AllSlotsEmptyShowEmptyPanelsAndNoModuleJackIsEnabled) {
    build();
    for (ModuleRack* rack :
         {static_cast<ModuleRack*>(rack2U.get()), static_cast<ModuleRack*>(rack1U.get())}) {
        ASSERT_EQ(static_cast<int>(rack->getComponents().size()), rack->getSlotCount());
        for (int s = 0; s < rack->getSlotCount(); ++s) {
            EXPECT_EQ(rack->getCurrent(s), rack->getEmpty(s));
            EXPECT_EQ(rack->getCurrent(s)->getX(), s * rack->getGeometry().slotWidth);
            EXPECT_EQ(rack->getCurrent(s)->getSlotParameter(), rack->getGeometry().firstSlotParameter + s);
        }
        for (int m = 0; m < rack->getModuleCount(); ++m) {
            Panel2U* panel = rack->getModule(m);
            EXPECT_EQ(panel->getSlotParameter(), -1);
            for (ACableInput* jack : panel->getInputs()) {
                EXPECT_FALSE(jack->isEnabled()) << panel->getName();
            }
            // Menu-only outputs (never placed on the panel) stay enabled: they are menu entries.
            for (ACableOutput* jack : panel->getOutputs()) {
                EXPECT_EQ(jack->isEnabled(), !panel->containsComponent(jack)) << panel->getName();
            }
        }
    }
}

TEST_F(RackFixture, SlotValueSelectsTheModuleTruncatedTowardZero) {
    struct Case {
        float value;
        int module2U; // -1: Empty
        int module1U;
    };
    const Case cases[] = {
        {-1.0f, -1, -1},          {-0.5f, 0, 0},   {0.0f, 0, 0},     {0.5f, 0, 0},
        {0.999f, 0, 0},           {1.0f, 1, 1},    {5.9f, 5, 5},     {6.0f, -1, 6},
        {14.5f, -1, 14},          {15.0f, -1, -1}, {kNaN, -1, -1},   {kInf, -1, -1},
        {-kInf, -1, -1},          {1e30f, -1, -1}, {-1e30f, -1, -1}, {2147483648.0f, -1, -1},
        {-2147483648.0f, -1, -1}, {-1.5f, -1, -1},
    };
    build();
    for (const Case& c : cases) {
        write(413, c.value);
        write(418, c.value);
        const int shown2U = rack2U->getModuleIndex(1);
        const int shown1U = rack1U->getModuleIndex(2);
        EXPECT_EQ(shown2U, c.module2U) << "2U value " << c.value;
        EXPECT_EQ(shown1U, c.module1U) << "1U value " << c.value;
        if (shown2U < 0) {
            EXPECT_EQ(rack2U->getCurrent(1), rack2U->getEmpty(1)) << c.value;
        }
        if (shown1U < 0) {
            EXPECT_EQ(rack1U->getCurrent(2), rack1U->getEmpty(2)) << c.value;
        }
        EXPECT_EQ(rack2U->getComponents().size(), 4u);
        EXPECT_EQ(rack1U->getComponents().size(), 8u);
    }
}

TEST_F(RackFixture, ConstructionShowsTheStoredModulesAndRegistersTheSlots) {
    fake.values[412] = 3.0f;  // LFO
    fake.values[423] = 13.0f; // S & H 1
    build();
    EXPECT_EQ(rack2U->getModuleIndex(0), 3);
    EXPECT_EQ(rack1U->getModuleIndex(7), 13);
    EXPECT_EQ(rack1U->getCurrent(7)->getX(), 7 * 60);
    for (ACableInput* jack : rack2U->getModule(3)->getInputs()) {
        EXPECT_TRUE(jack->isEnabled());
    }
    for (int id = 412; id <= 423; ++id) {
        EXPECT_TRUE(gui->isRegistered(id, id < 416 ? static_cast<AParameterReceptor*>(rack2U.get())
                                                   : static_cast<AParameterReceptor*>(rack1U.get())))
            << id;
    }
}

TEST_F(RackFixture, AModuleMovesBetweenSlotsWithItsCables) {
    build();
    write(412, 2.0f);
    fake.values[587] = 10.0f; // filter 3's input fed by output 10
    fake.calls.clear();
    write(413, 2.0f);
    EXPECT_EQ(rack2U->getCurrent(0), rack2U->getEmpty(0));
    EXPECT_EQ(rack2U->getModuleIndex(1), 2);
    EXPECT_EQ(rack2U->getModule(2)->getSlotParameter(), 413);
    EXPECT_EQ(rack2U->getEmpty(0)->getSlotParameter(), 412);
    EXPECT_EQ(fake.values[412], 2.0f) << "the vacated slot keeps its value";
    EXPECT_TRUE(cableWrites().empty());
    EXPECT_EQ(fake.values[587], 10.0f);

    // Applied again in ascending order (a chunk load), the module ends in the higher slot.
    write(412, 2.0f);
    write(413, 2.0f);
    EXPECT_EQ(rack2U->getModuleIndex(1), 2);
    EXPECT_EQ(rack2U->getCurrent(0), rack2U->getEmpty(0));
}

TEST_F(RackFixture, AModuleThatLeavesIsUnpluggedBeforeItsReplacementShows) {
    build();
    write(412, 3.0f);         // LFO in slot 0
    fake.values[714] = 10.0f; // its FM input fed by output 10
    fake.values[577] = 94.0f; // filter 1's input fed by the LFO's sine
    fake.values[582] = 96.0f; // filter 2's input fed by the LFO's square
    fake.values[776] = 94.0f; // the ring modulator's input (another rack) fed by the sine
    std::vector<int> shownAtUnplug;
    std::vector<std::string> witnessLog;
    bridgetest::LoggingReceiver witness("witness", &witnessLog);
    witness.onValue = [&](int) { shownAtUnplug.push_back(rack2U->getModuleIndex(0)); };
    for (int id : {714, 577, 582, 776}) {
        gui->addParameterListener(id, &witness);
    }
    fake.calls.clear();

    write(412, 5.0f); // the formant filter replaces it

    std::vector<bridgetest::Call> expected = {
        {"set", 714, -1.0f}, {"set", 577, -1.0f}, {"set", 776, -1.0f}, {"set", 582, -1.0f}};
    auto writes = cableWrites();
    std::sort(writes.begin(), writes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(shownAtUnplug, std::vector<int>(4, 3)) << "unplugged while the LFO still showed";
    EXPECT_EQ(rack2U->getModuleIndex(0), 5);
    for (ACableInput* jack : rack2U->getModule(3)->getInputs()) {
        EXPECT_FALSE(jack->isEnabled());
    }

    // The same module again changes nothing: no write, no exchange.
    fake.values[780] = 12.0f;
    fake.calls.clear();
    const std::vector<AComponent*> children = rack2U->getComponents();
    write(412, 5.0f);
    EXPECT_TRUE(cableWrites().empty());
    EXPECT_EQ(rack2U->getComponents(), children);
}

TEST_F(RackFixture, ValuesStoredBetweenTwoIdlesShowOnlyAtTheIdleAndTogether) {
    build();
    write(412, 3.0f); // LFO in slot 0
    fake.values[714] = 10.0f;
    fake.calls.clear();
    // A patch that places the LFO in slot 1 and something else in slot 0, as a load sends it.
    bridge.setParameter(412, -1.0f);
    bridge.setParameter(413, -1.0f);
    bridge.setParameter(412, 0.0f);
    bridge.setParameter(413, 3.0f);
    EXPECT_EQ(rack2U->getModuleIndex(0), 3) << "nothing changes before the idle";
    idle();
    EXPECT_EQ(rack2U->getModuleIndex(0), 0);
    EXPECT_EQ(rack2U->getModuleIndex(1), 3);
    EXPECT_TRUE(cableWrites().empty()) << "a module that only moved keeps the cables it loaded";
}

TEST_F(RackFixture, ValuesOfAPatchLoadShowOnlyOnceTheLoadIsOver) {
    build();
    write(412, 3.0f);         // LFO in slot 0
    write(457, 1.0f / 3.0f);  // filter 2 of type 1, its first frequency modulation shown
    fake.values[714] = 10.0f; // the LFO's FM input fed by output 10
    fake.values[579] = 12.0f; // filter 2's first frequency modulation fed by output 12
    fake.calls.clear();

    // A load sends the init patch first (slots Empty, filter type 0), then its own values.
    fake.loading = true;
    bridge.setParameter(412, -1.0f);
    bridge.setParameter(457, 0.0f);
    idle();
    EXPECT_EQ(rack2U->getModuleIndex(0), 3) << "nothing of a load shows while it runs";
    EXPECT_EQ(filter(1)->getType(), 1);
    bridge.setParameter(412, 3.0f);
    bridge.setParameter(457, 1.0f / 3.0f);
    fake.loading = false;
    idle();
    EXPECT_EQ(rack2U->getModuleIndex(0), 3);
    EXPECT_EQ(filter(1)->getType(), 1);
    EXPECT_TRUE(cableWrites().empty()) << "the cables the load brought stay";

    // Values read while a load began or ended wait for the next idle.
    fake.epochStep = 1;
    bridge.setParameter(412, 5.0f);
    bridge.setParameter(457, 0.0f);
    idle();
    EXPECT_EQ(rack2U->getModuleIndex(0), 3);
    EXPECT_EQ(filter(1)->getType(), 1);
    fake.epochStep = 0;
    idle();
    EXPECT_EQ(rack2U->getModuleIndex(0), 5);
    EXPECT_EQ(filter(1)->getType(), 0);
}

TEST_F(RackFixture, ModuleMenuListsTheCatalogueAndWritesTheChoice) {
    build();
    write(412, 0.0f);
    rack2U->showMenu(413, 10, 20);
    COptionMenu* menu = rack2U->getModuleMenu();
    std::vector<std::string> titles;
    for (long i = 0; i < menu->getNbEntries(); ++i) {
        titles.push_back(menu->getEntry(i)->getTitle());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"-GFilter 1", "Filter 2", "Filter 3", "LFO", "Bode shifter",
                                                "Formant", "Empty"}));
    EXPECT_EQ(rack2U->getMenuSlotParameter(), 413);

    fake.calls.clear();
    menu->setValue(6.0f); // "Empty"
    rack2U->valueChanged(menu);
    EXPECT_EQ(fake.callsOf("setParameterAutomated"),
              (std::vector<bridgetest::Call>{{"setParameterAutomated", 413, 6.0f}}));
    rack2U->valueChanged(nullptr); // only closes
    EXPECT_EQ(fake.callsOf("setParameterAutomated").size(), 1u);

    rack1U->showMenu(416, 0, 0);
    EXPECT_EQ(rack1U->getModuleMenu()->getNbEntries(), 16);
    rack1U->getModuleMenu()->setValue(15.0f);
    rack1U->valueChanged(rack1U->getModuleMenu());
    idle();
    EXPECT_EQ(fake.values[416], 15.0f);
    EXPECT_EQ(rack1U->getCurrent(0), rack1U->getEmpty(0));

    // Choosing a module shown elsewhere moves it here.
    rack2U->getModuleMenu()->setValue(0.0f);
    rack2U->valueChanged(rack2U->getModuleMenu());
    idle();
    EXPECT_EQ(rack2U->getModuleIndex(1), 0);
    EXPECT_EQ(rack2U->getCurrent(0), rack2U->getEmpty(0));
}

TEST_F(RackFixture, RacksReleaseEveryPanelJackAndRegistration) {
    for (int round = 0; round < 3; ++round) {
        fake.values[412] = 1.0f;
        fake.values[416] = 4.0f;
        build();
        EXPECT_FALSE(manager->getAudioInputs().empty());
        rack1U.reset();
        rack2U.reset();
        EXPECT_TRUE(manager->getAudioInputs().empty());
        EXPECT_TRUE(manager->getAudioOutputs().empty());
        EXPECT_TRUE(manager->getTriggerOutputs().empty());
        for (int id : {412, 416, 453, 577, 701, 714}) {
            EXPECT_EQ(gui->countRegistrations(id), id == 412 || id == 416 ? 1 : 0) << id; // the manager's own
        }
    }
}
