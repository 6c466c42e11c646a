// The module panels: the filter panel's layout for each type and for values out of range, the
// input it disconnects when the type changes, its type strip, the title strips that open the
// rack's menu, what the panels bind, and the backgrounds they draw.
#include "BridgeFakes.h"
#include "RackTestSupport.h"

#include "cables/ACable.h"
#include "cables/AModulationInput.h"
#include "editor/racks/ModulePanels.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASelect.h"
#include "widgets/BitmapTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using racktest::RackFixture;

namespace {

/// A rack that only records the menus its panels ask for.
struct MenuRecorder : ModifiableRack {
    std::vector<std::string> opened;
    MenuRecorder() : ModifiableRack(nullptr) {}
    void showMenu(int slotParameter, int mx, int my) override {
        opened.push_back(std::to_string(slotParameter) + "@" + std::to_string(mx) + "," + std::to_string(my));
    }
    void setModule(int, int) override {}
    void paint(CDrawContext*, int, int) override {}
};

bool isChild(APanel* panel, AComponent* widget) {
    return panel->containsComponent(widget);
}

} // namespace

TEST_F(RackFixture, FilterTypesShowTheirWidgetsAndOutOfRangeShowsNone) {
    struct Case {
        float value;
        int type;
        bool resonanceInput; // else the first frequency modulation
        int knobs;           // children among cutoff, resonance, mode, gain
        int secondFmX;
        int modeFrames; // 0: no mode knob
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, 0, true, 4, 54, 7},         {1.0f / 3.0f, 1, false, 2, 49, 0},
        {2.0f / 3.0f, 2, false, 1, 49, 0}, {1.0f, 3, true, 4, 54, 2},
        {-0.5f, -1, false, 0, 54, 0},      {1.2f, 4, false, 0, 54, 0},
        {kNaN, -1, false, 0, 54, 0},       {-0.1f, 0, true, 4, 54, 7},
        {1e30f, -1, false, 0, 54, 0},      {1.0f / 3.0f, 1, false, 2, 49, 0},
    };
    build();
    ZalkFilterPanel* panel = filter(1);
    ASSERT_EQ(panel->getSelectParameter(), 457);
    for (const Case& c : cases) {
        write(457, c.value);
        SCOPED_TRACE("select value " + std::to_string(c.value));
        EXPECT_EQ(panel->getType(), c.type);
        const bool inRange = c.type >= 0 && c.type <= 3;
        EXPECT_EQ(isChild(panel, panel->getInputs()[4]), inRange && c.resonanceInput);
        EXPECT_EQ(isChild(panel, panel->getInputs()[1]), inRange && !c.resonanceInput);
        int knobs = 0;
        for (int k = 0; k < ModuleLayouts::Filter::KnobCount; ++k) {
            knobs += isChild(panel, panel->getKnob(k)) ? 1 : 0;
        }
        EXPECT_EQ(knobs, c.knobs);
        EXPECT_EQ(panel->getInputs()[2]->getX(), c.secondFmX);
        if (c.modeFrames) {
            EXPECT_EQ(panel->getKnob(ModuleLayouts::Filter::Mode)->getStyle()->frames, c.modeFrames);
        }
        // Shown in every type: the input, the output, the second and third modulation, the selects.
        for (AComponent* always :
             {static_cast<AComponent*>(panel->getInputs()[0]),
              static_cast<AComponent*>(panel->getOutputs()[0]),
              static_cast<AComponent*>(panel->getInputs()[2]),
              static_cast<AComponent*>(panel->getInputs()[3]), static_cast<AComponent*>(panel->getSelect(0)),
              static_cast<AComponent*>(panel->getSelect(1))}) {
            EXPECT_TRUE(isChild(panel, always));
        }
    }
    // Type 1 knobs where type 1 puts them.
    EXPECT_EQ(panel->getKnob(ModuleLayouts::Filter::Cutoff)->getX(), 30);
    EXPECT_EQ(panel->getKnob(ModuleLayouts::Filter::Resonance)->getY(), 103);
}

TEST_F(RackFixture, FilterTypeChangeDisconnectsTheInputTheTypeHides) {
    build();
    write(457, 1.0f / 3.0f);
    fake.values[579] = 12.0f; // filter 2, first frequency modulation
    fake.values[578] = 13.0f; // filter 2, resonance modulation (hidden in type 1, left as the patch has it)
    fake.calls.clear();

    write(457, 0.0f);
    EXPECT_EQ(cableWrites(), (std::vector<bridgetest::Call>{{"set", 579, -1.0f}}));
    EXPECT_EQ(filter(1)->getInputs()[4]->getX(), 20) << "the resonance modulation takes the shared place";

    fake.calls.clear();
    write(457, 0.0f); // the same type again
    EXPECT_TRUE(cableWrites().empty());

    write(457, 1.0f / 3.0f);
    EXPECT_EQ(cableWrites(), (std::vector<bridgetest::Call>{{"set", 578, -1.0f}}));

    // A filter in no slot follows its type all the same.
    EXPECT_EQ(filter(2)->getSlotParameter(), -1);
    write(461, 1.0f);
    EXPECT_EQ(filter(2)->getType(), 3);
}

// A patch (a preset, a state chunk) sets its cables after its filter types: a cable it sets on the
// input its type hides is what it holds, and the panel, laid out at the idle after the load, leaves
// it. A value of that input that came before the type does not keep it.
TEST_F(RackFixture, FilterTypeOfAPatchKeepsTheHiddenInputThePatchSetsAfterIt) {
    build();
    write(457, 1.0f / 3.0f);
    fake.calls.clear();

    // Type 0 and its hidden first frequency modulation fed by output 12, as a load sends them.
    fake.values[457] = 0.0f;
    gui->setParameter(457, 0.0f);
    fake.values[579] = 12.0f;
    gui->setParameter(579, 12.0f);
    idle();
    EXPECT_EQ(filter(1)->getType(), 0);
    EXPECT_TRUE(cableWrites().empty()) << "the cable the patch brings stays";

    // The resonance modulation set first, then type 1, which hides it: unplugged.
    fake.values[578] = 13.0f;
    gui->setParameter(578, 13.0f);
    fake.values[457] = 1.0f / 3.0f;
    gui->setParameter(457, 1.0f / 3.0f);
    idle();
    EXPECT_EQ(filter(1)->getType(), 1);
    EXPECT_EQ(cableWrites(), (std::vector<bridgetest::Call>{{"set", 578, -1.0f}}));
}

TEST_F(RackFixture, FilterStartsInTheTypeOfItsSelectValue) {
    fake.values[453] = 0.5f; // 0.5 x 3 + 0.5 = 2
    build();
    EXPECT_EQ(filter(0)->getType(), 2);
    EXPECT_EQ(filter(1)->getType(), 0);
    EXPECT_TRUE(cableWrites().empty()) << "opening the editor writes no connection";
}

TEST_F(RackFixture, FilterTypeStripStepsTheTypeAndTheTitleOpensTheMenu) {
    build();
    write(453, 1.0f); // type 3
    MenuRecorder recorder;
    ZalkFilterPanel panel(&bridge, 0, "Filter 1", &recorder);
    fake.calls.clear();
    EXPECT_TRUE(panel.mousePressed(50, 12, 1));
    EXPECT_EQ(fake.callsOf("setParameterAutomated"),
              (std::vector<bridgetest::Call>{{"setParameterAutomated", 453, 0.0f}}));
    EXPECT_TRUE(recorder.opened.empty());
    EXPECT_TRUE(panel.mousePressed(50, 5, 1));
    EXPECT_EQ(recorder.opened, std::vector<std::string>{"-1@0,0"});

    Panel2ULFO lfo(&bridge, "LFO", &recorder);
    lfo.setSlotParameter(414);
    EXPECT_TRUE(lfo.mousePressed(50, 12, 1));
    EXPECT_EQ(recorder.opened.back(), "414@0,0");

    Panel1UNoise noise(&bridge, "Noise", &recorder);
    EXPECT_TRUE(noise.mousePressed(30, 5, 1));
    EXPECT_EQ(recorder.opened.size(), 3u);
    noise.mousePressed(52, 5, 1);
    EXPECT_EQ(recorder.opened.size(), 3u) << "beside the strip the press goes to the children";
}

// The module panels' lamps and the filter type strip through the parts of the instrument bridge
// the racks are given: LFO 1's pulse, each follower's gate, and the type asked of the patch.
TEST_F(RackFixture, LampsFollowTheEngineStatusAndTheStripAsksThePatchForTheType) {
    bridgefakes::FakeEngineStatus engine;
    bridgefakes::FakePatch patch;
    rack2U = std::make_unique<Rack2U>(&bridge, &engine, &patch);
    rack1U = std::make_unique<Rack1U>(&bridge, &engine);
    auto* lfo = static_cast<Panel2ULFO*>(rack2U->getModule(3));
    auto gate = [&](int k) { return static_cast<Panel1USuiveur*>(rack1U->getModule(9 + k))->getGateLamp(); };

    engine.lfos = {1, 0};
    engine.followers = {0, 0, 1, 0};
    lfo->idle();
    for (int k = 0; k < 4; ++k) {
        rack1U->getModule(9 + k)->idle();
    }
    EXPECT_EQ(lfo->getPulseLamp()->getState(), 1) << "LFO 1 reads pulse 0";
    EXPECT_EQ(gate(2)->getState(), 1) << "follower 3 reads gate 2";
    EXPECT_EQ(gate(0)->getState() + gate(1)->getState() + gate(3)->getState(), 0);
    engine.lfos = {0, 1};
    clock.advance(ALamp::kHoldTime + 1);
    lfo->idle();
    EXPECT_EQ(lfo->getPulseLamp()->getState(), 0) << "LFO 2's pulse is not LFO 1's";

    write(457, 1.0f); // type 3
    fake.calls.clear();
    EXPECT_TRUE(filter(1)->mousePressed(50, 12, 1));
    EXPECT_EQ(patch.filterTypes, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(fake.calls.empty()) << "the patch sets the type, not the select parameter";
}

TEST_F(RackFixture, PanelsBindTheirInstanceAndDisableOnlyTheirJacks) {
    build();
    auto* envelope3 = static_cast<Panel1UEnv*>(rack1U->getModule(2));
    std::vector<int> knobIds;
    for (AComponent* knob : envelope3->getControls()) {
        knobIds.push_back(static_cast<AKnob*>(knob)->getPrimaryId());
    }
    EXPECT_EQ(knobIds, (std::vector<int>{24, 25, 26, 27}));
    EXPECT_EQ(envelope3->getInputs()[0]->getId(), 703);
    EXPECT_EQ(envelope3->getOutputs()[0]->getId(), 53);
    EXPECT_EQ(envelope3->getTitle(), BitmapManager::getBitmap(2606));
    EXPECT_EQ(envelope3->getInputs()[0]->getCatName(), "") << "the envelope's trigger input gets no category";
    EXPECT_EQ(envelope3->getOutputs()[0]->getCatName(), "Envelope 3");

    auto* sampleHold2 = rack1U->getModule(14);
    ASSERT_EQ(sampleHold2->getInputs().size(), 2u);
    EXPECT_EQ(sampleHold2->getInputs()[0]->getId(), 775);
    EXPECT_EQ(sampleHold2->getInputs()[1]->getId(), 773);

    // The trigger delay's outputs are listed in the menus only, shown or not.
    Panel2U* trig = rack1U->getModule(6);
    EXPECT_EQ(manager->getTriggerOutputs().count(86), 1u);
    EXPECT_EQ(manager->getTriggerOutputs().count(87), 1u);
    for (ACableOutput* out : trig->getOutputs()) {
        EXPECT_FALSE(trig->containsComponent(out));
    }

    // The LFO's jacks are disabled with the panel, its knobs stay enabled.
    Panel2U* lfo = rack2U->getModule(3);
    EXPECT_EQ(lfo->getInputs().size() + lfo->getOutputs().size(), 7u);
    for (AComponent* knob : lfo->getControls()) {
        EXPECT_TRUE(knob->isEnabled());
    }

    // A 1U modulation input carries its amount.
    auto* ring = rack1U->getModule(8);
    auto* fm = dynamic_cast<AModulationInput*>(ring->getInputs()[0]);
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(fm->getAmountId(), 308);
}

namespace {

/// The entries of a connection menu's "Connect" part, as "category: name" in menu order.
std::vector<std::string> connectEntries(COptionMenu* menu) {
    std::vector<std::string> entries;
    COptionMenu* connect = menu->getSubMenu(ConnectionMenus::kConnectEntry);
    for (long c = 0; connect && c < connect->getNbEntries(); ++c) {
        COptionMenu* list = connect->getSubMenu(c);
        for (long e = 0; list && e < list->getNbEntries(); ++e) {
            entries.push_back(connect->getEntry(c)->getTitle() + ": " + list->getEntry(e)->getTitle());
        }
    }
    return entries;
}

bool lists(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

} // namespace

// The menu-only trigger outputs of the trigger delay and the followers are listed in the trigger
// inputs' menus whether their module shows or not; the placed jacks of a module in no slot are not.
TEST_F(RackFixture, MenuOnlyTriggerOutputsStayListedWithoutTheirModule) {
    build();
    const std::string menuOnly[] = {"Trigger Delay: Trigger delay 1", "Trigger Delay: Trigger delay 2",
                                    "Env. Follower 2: Trigger env. follow.",
                                    "Env. Follower 2: Trigger env. follow. inv"};
    const std::string placed = "Env. Follower 2: Output";
    ACableInput* trigInput = rack1U->getModule(6)->getInputs()[0];  // 710, trigger
    ACableInput* audioInput = rack1U->getModule(7)->getInputs()[0]; // 713, audio
    // Empty, the trigger delay and follower 2 in slots, then out of them again.
    for (float slotValue : {-1.0f, 6.0f, -1.0f}) {
        write(416, slotValue);
        write(417, slotValue < 0 ? -1.0f : 10.0f);
        const bool shown = slotValue >= 0;
        const auto triggers = connectEntries(manager->getOutputConnectorMenuFor(trigInput));
        for (const std::string& entry : menuOnly) {
            EXPECT_TRUE(lists(triggers, entry)) << entry << " with the modules shown: " << shown;
        }
        EXPECT_EQ(lists(connectEntries(manager->getOutputConnectorMenuFor(audioInput)), placed), shown);
    }
}

using PanelPixels = bitmaptest::ResourcesFixture;

TEST_F(PanelPixels, FilterBackgroundFollowsTheTypeAndTheTitleStripOfTheEmptyPanel) {
    const CColor typeColours[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 0, 255}};
    const int typeBitmaps[4] = {2503, 2500, 2501, 2502};
    for (int t = 0; t < 4; ++t) {
        writeResource(typeBitmaps[t], 115, 237, typeColours[t]);
    }
    writeResource(2504, 115, 237, CColor{10, 20, 30, 255});

    bridgetest::ManualClock clock;
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge{&fake};
    {
        ZalkGuiInterface gui;
        bridge.setGuiInterface(&gui);
        fake.echo = &gui;
        MenuRecorder recorder;
        ZalkFilterPanel panel(&bridge, 0, "Filter 1", &recorder);
        Panel2U empty(&bridge, "Empty", &recorder);
        COffscreenContext screen(nullptr, 115, 237);
        const float values[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
        for (int t = 0; t < 4; ++t) {
            bridge.setParameter(453, values[t]);
            panel.applyPendingValues();
            panel.paint(&screen, 0, 0);
            EXPECT_EQ(kittest::pixel(screen, 100, 30), typeColours[t]) << "type " << t;
        }
        // Out of range: no background is drawn over what was there.
        screen.setFillColor(CColor{1, 2, 3, 255});
        screen.drawRect(CRect(0, 0, 115, 237), kDrawFilled);
        bridge.setParameter(453, 2.0f);
        panel.applyPendingValues();
        panel.paint(&screen, 0, 0);
        EXPECT_EQ(kittest::pixel(screen, 100, 30), (CColor{1, 2, 3, 255}));

        empty.paint(&screen, 0, 0);
        EXPECT_EQ(kittest::pixel(screen, 50, 100), (CColor{10, 20, 30, 255}));
        kittest::writePngOnFailure(screen, "filter-panel");
        bridge.setGuiInterface(nullptr);
        fake.echo = nullptr;
    }
    ZalkGuiInterface::deleteStyles();
    BitmapManager::forgetAll();
}
