// The editor's two bridges and their tables: the oscillator drivers against the patch keywords
// of their targets, the ids the GUI bridge moves to the drivers' widgets, the shared style
// tables, and the value road of ZalkInterface into a real instance that records its writes.
#include "EditorTestSupport.h"

#include "editor/EditorStyles.h"
#include "editor/OscillatorDrivers.h"
#include "editor/WidgetFactory.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "parameters/PatchKeywords.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASwitch.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using fluxtest::RecordingInstance;
using fluxtest::RecordingReceiver;
using fluxtest::Write;

// ---- Oscillator drivers ----

TEST(OscillatorDrivers, EveryTargetIsTheKeywordOfItsMemberForEachOscillator) {
    // The patch keyword of member m's target for oscillator k is this stem followed by k.
    const char* const stems[OscillatorDrivers::kMemberCount] = {
        "CHOIX_KEYB_OSC", "CHOIX_SEQ_OSC",  "FREQ_OSC",       "RANGE_ACCORD_OSC", "WIDTH_OSC",
        "IN_PWM1_OSC",    "IN_PWM2_OSC",    "IN_FM1_OSC",     "IN_FM2_OSC",       "IN_FM3_OSC",
        "AMOUNT_FM1_OSC", "AMOUNT_FM2_OSC", "AMOUNT_FM3_OSC", "AMOUNT_PWM1_OSC",  "AMOUNT_PWM2_OSC"};
    // Counts every id from 900 to 1099 that decompose splits into a driver's group and member; any
    // other id is skipped, so the count below is the number of drivers.
    int drivers = 0;
    for (int id = 900; id < 1100; ++id) {
        int group = 0, member = 0;
        if (!OscillatorDrivers::decompose(id, group, member)) {
            continue;
        }
        ++drivers;
        for (int which = 0; which < 3; ++which) {
            // Each group drives three oscillators, so group g with which from 0 to 2 covers
            // oscillators 3g+1 to 3g+3; group 2 with which 2 gives k = 9.
            const int k = 3 * group + which + 1;
            // Compares keyword names rather than raw ids, so a target that is off shows up by name
            // in the failure message.
            EXPECT_EQ(std::string(ParameterModel::MotCle(OscillatorDrivers::target(id, which))),
                      std::string(stems[member]) + std::to_string(k))
                << "driver " << id << ", oscillator " << k;
        }
    }
    // Three groups of fifteen members each.
    EXPECT_EQ(drivers, 45);
    // Each probe lies one step outside a run of fifteen driver ids, the runs starting at 930, 972
    // and 1014; a run that is one id too long or too short fails here.
    for (int id : {929, 945, 971, 987, 1013, 1029}) {
        EXPECT_FALSE(OscillatorDrivers::isDriver(id)) << id;
    }
    // The worked examples.
    EXPECT_EQ(OscillatorDrivers::target(932, 1), 74);
    // These pin targets to raw instrument ids, so they hold even if the keyword table above were
    // changed along with the drivers.
    EXPECT_EQ(OscillatorDrivers::target(977, 2), 633);
    EXPECT_EQ(OscillatorDrivers::target(1028, 2), 159);
}

// Each instrumentIds entry is shown under the driver at the same row and column of driverIds;
// these 30 ids are the whole alias table.
TEST(OscillatorDrivers, InstrumentIdsShownUnderTheirDriver) {
    const int instrumentIds[6][5] = {{496, 497, 63, 498, 61},   {593, 594, 588, 589, 590},
                                     {505, 506, 96, 507, 94},   {617, 618, 612, 613, 614},
                                     {514, 515, 129, 516, 127}, {641, 642, 636, 637, 638}};
    const int driverIds[6][5] = {{930, 931, 932, 933, 934},      {935, 936, 937, 938, 939},
                                 {972, 973, 974, 975, 976},      {977, 978, 979, 980, 981},
                                 {1014, 1015, 1016, 1017, 1018}, {1019, 1020, 1021, 1022, 1023}};
    int aliased = 0;
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(OscillatorDrivers::aliasOf(instrumentIds[row][col]), driverIds[row][col]);
        }
    }
    // Scans past both ends of the tables, negative ids included, so any id outside the table that
    // aliasOf moved would raise the count above 30.
    for (int id = -5; id < 1200; ++id) {
        aliased += OscillatorDrivers::aliasOf(id) >= 0 ? 1 : 0;
    }
    EXPECT_EQ(aliased, 30) << "only the table's ids are moved";
    // Other oscillators of a group and the amounts keep their own ids.
    for (int id : {74, 85, 601, 65, 70, 76, 137, 932}) {
        // 63 is aliased to 932, but 74, which is 932's target for its second oscillator, keeps its
        // own id, and so does the driver id 932 itself.
        EXPECT_EQ(OscillatorDrivers::aliasOf(id), -1) << id;
    }
}

// ---- Style tables ----

// The styles' bitmaps stay in the cache while an editor is registered, as in the editor.
class StyleTables : public ::testing::Test {
protected:
    // Fails at once if an editor bridge is still registered from another test, so each test here
    // starts without shared style tables.
    void SetUp() override {
        ASSERT_EQ(ZalkGuiInterface::getRegisterCount(), 0);
        BitmapManager::regist();
    }
    void TearDown() override { BitmapManager::unregist(); }
};

TEST_F(StyleTables, KnobAndSwitchStylesHoldTheirRows) {
    ZalkGuiInterface bridge;
    struct Knob {
        int bitmap, width, height, frames;
        bool jump;
        float start, end;
        bool circular, stepped;
    };
    // The default angles of a fresh knob style; every row but index 3 expects them, so the test
    // does not depend on their values.
    const float s = AKnobStyle(nullptr, 1, 1, 1, false, nullptr).startAngle;
    const float e = AKnobStyle(nullptr, 1, 1, 1, false, nullptr).endAngle;
    // Expected rows in the order of the shared knob table, indices 0 to 9: only index 3 jumps and
    // has its own angles, only indices 8 and 9 click in steps, and only index 9 forbids circular
    // motion.
    const Knob knobs[10] = {
        {6004, 44, 45, 64, false, s, e, true, false},
        {6020, 49, 44, 64, false, s, e, true, false},
        {6021, 44, 42, 64, false, s, e, true, false},
        {6041, 46, 44, 3, true, 2.6179938f, 3.6651914f, true, false},
        {6040, 44, 42, 64, false, s, e, true, false},
        {6005, 27, 24, 64, false, s, e, true, false},
        {6100, 95, 95, 64, false, s, e, true, false},
        {6101, 62, 50, 5, false, s, e, true, false},
        {6102, 46, 44, 2, false, s, e, true, true},
        {6103, 18, 11, 5, false, s, e, false, true},
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const AKnobStyle* style = ZalkGuiInterface::getKnobStyle(i);
        ASSERT_NE(style, nullptr);
        // A pointer comparison: the style must hold the very bitmap the bridge hands out for that
        // resource id.
        EXPECT_EQ(style->bitmap, bridge.getBitmap(knobs[i].bitmap));
        EXPECT_EQ(style->width, knobs[i].width);
        EXPECT_EQ(style->height, knobs[i].height);
        EXPECT_EQ(style->frames, knobs[i].frames);
        EXPECT_TRUE(style->transparent);
        EXPECT_EQ(style->shadow, nullptr);
        EXPECT_EQ(style->allowJump, knobs[i].jump);
        EXPECT_FLOAT_EQ(style->startAngle, knobs[i].start);
        EXPECT_FLOAT_EQ(style->endAngle, knobs[i].end);
        EXPECT_EQ(style->circularAllowed, knobs[i].circular);
        EXPECT_EQ(style->steppedClick, knobs[i].stepped);
    }
    // Index 3's literal angles, checked against pi: 5π/6 and 7π/6, that is 150 and 210 degrees.
    EXPECT_NEAR(ZalkGuiInterface::getKnobStyle(3)->startAngle, 5.0 * std::numbers::pi / 6.0, 1e-6);
    EXPECT_NEAR(ZalkGuiInterface::getKnobStyle(3)->endAngle, 7.0 * std::numbers::pi / 6.0, 1e-6);

    struct Switch {
        int bitmap, width, height, positions;
        bool reversed;
    };
    // Indices 2 to 4 share the 15 x 15 size and are the only reversed switches.
    const Switch switches[6] = {{4013, 29, 24, 2, false}, {5000, 18, 17, 2, false}, {4014, 15, 15, 2, true},
                                {4015, 15, 15, 2, true},  {4016, 15, 15, 2, true},  {4017, 32, 33, 2, false}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ASwitchStyle* style = ZalkGuiInterface::getSwitchStyle(i);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->bitmap, bridge.getBitmap(switches[i].bitmap));
        EXPECT_EQ(style->width, switches[i].width);
        EXPECT_EQ(style->height, switches[i].height);
        EXPECT_EQ(style->positions, switches[i].positions);
        EXPECT_TRUE(style->transparent);
        EXPECT_EQ(style->reversed, switches[i].reversed);
    }
}

// A row's style reference names the style class it wants: the row makers take only that class,
// and a row written by hand with a style of another kind is refused, never cast.
static_assert(std::is_invocable_v<decltype(&WidgetTable::toggle), int, WidgetTable::SwitchRef,
                                  WidgetTable::Place, const char*>);
// Fails to compile if a knob style reference could be passed where toggle takes a switch
// reference.
static_assert(!std::is_invocable_v<decltype(&WidgetTable::toggle), int, WidgetTable::KnobRef,
                                   WidgetTable::Place, const char*>);
static_assert(!std::is_invocable_v<decltype(&WidgetTable::knob), int, WidgetTable::ConnectorRef,
                                   WidgetTable::Place, const char*>);

TEST_F(StyleTables, ARowNamingAStyleOfAnotherKindIsRefused) {
    ZalkGuiInterface bridge;
    using namespace WidgetTable;
    // Own styles are found by the names given here, "K" and "S".
    static constexpr StyleRow kOwn[] = {knobStyle("K", 6004, 44, 45, 64), switchStyle("S", 4013, 29, 24, 2)};
    WidgetFactory factory(kOwn, nullptr);
    // An own reference resolves by name within kOwn, and a shared reference resolves to the very
    // object of the bridge's shared table.
    EXPECT_NE(factory.style(own<ASwitchStyle>(kOwn, "S")), nullptr);
    EXPECT_EQ(factory.style(EditorStyles::sharedKnob(9)), ZalkGuiInterface::getKnobStyle(9));

    // Built correctly by the row maker, then given a knob style by hand; the factory must throw
    // when it builds the widget instead of using the style as a switch.
    WidgetRow mismatched = toggle(380, own<ASwitchStyle>(kOwn, "S"), at(0, 0), nullptr);
    mismatched.style = own<AKnobStyle>(kOwn, "K");
    EXPECT_THROW(factory.button(widgetOf(mismatched, 0)), std::logic_error) << "an own knob style";
    mismatched.style = EditorStyles::sharedKnob(0);
    EXPECT_THROW(factory.lamp(widgetOf(mismatched, 0)), std::logic_error) << "a shared knob style";
    // A knob row cannot be turned into a switch style either.
    EXPECT_THROW(makeStyle<ASwitchStyle>(kOwn[0]), std::logic_error);
}

TEST_F(StyleTables, SharedByLivingBridgesAndDeletedWithTheLast) {
    auto* first = new ZalkGuiInterface();
    // Constructing a bridge does not build the tables; the first getKnobStyle call does.
    EXPECT_FALSE(ZalkGuiInterface::hasStyles());
    AKnobStyle* knob = ZalkGuiInterface::getKnobStyle(9);
    EXPECT_TRUE(ZalkGuiInterface::hasStyles());
    auto* second = new ZalkGuiInterface();
    // Registration is counted per living bridge.
    EXPECT_EQ(ZalkGuiInterface::getRegisterCount(), 2);
    EXPECT_EQ(ZalkGuiInterface::getKnobStyle(9), knob) << "a second bridge shares the tables";
    delete first;
    EXPECT_TRUE(ZalkGuiInterface::hasStyles());
    EXPECT_EQ(ZalkGuiInterface::getKnobStyle(9), knob);
    delete second;
    EXPECT_FALSE(ZalkGuiInterface::hasStyles()) << "the last bridge takes the tables with it";
    EXPECT_EQ(ZalkGuiInterface::getRegisterCount(), 0);
}

// ---- The GUI bridge's fan-out ----

TEST(GuiBridge, AliasedIdsReachTheDriversWidgetsOnly) {
    ZalkGuiInterface gui;
    // One receiver per id: 63 is aliased to driver 932, 74 and 65 are not aliased, and 940 is an
    // id none of the writes below touches.
    RecordingReceiver under63, under932, under74, under65, under940;
    gui.addParameterListener(63, &under63);
    gui.addParameterListener(932, &under932);
    gui.addParameterListener(74, &under74);
    gui.addParameterListener(65, &under65);
    gui.addParameterListener(940, &under940);

    gui.setParameter(63, 0.25f);
    gui.setParameter(74, 0.5f);
    gui.setParameter(65, 0.75f);
    // The write to 63 reaches only the driver's receiver, under id 932, while unaliased 74 and 65
    // reach their own receivers with their own ids.
    EXPECT_TRUE(under63.values.empty());
    EXPECT_EQ(under932.values, (std::vector<std::pair<int, float>>{{932, 0.25f}}));
    EXPECT_EQ(under74.values, (std::vector<std::pair<int, float>>{{74, 0.5f}}));
    EXPECT_EQ(under65.values, (std::vector<std::pair<int, float>>{{65, 0.75f}}));
    EXPECT_TRUE(under940.values.empty());
}

// ---- The instrument bridge's value road, into a real instance ----

class InstrumentBridge : public ::testing::Test {
protected:
    // The bridges are linked both ways before recording is switched on, so the record holds only
    // the test's own calls.
    void SetUp() override {
        instance = fluxtest::makeInstance<RecordingInstance>(false);
        bridge = std::make_unique<ZalkInterface>(instance.get(), nullptr);
        gui.setInstrumentInterface(bridge.get());
        bridge->setZalkGuiInterface(&gui);
        instance->recording = true;
    }
    std::vector<Write> take() {
        // A moved-from vector is valid but unspecified, so it is cleared before the next writes
        // are recorded.
        auto w = std::move(instance->writes);
        instance->writes.clear();
        return w;
    }

    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
    fluxtest::InstancePtr<RecordingInstance> instance;
    ZalkGuiInterface gui;
    std::unique_ptr<ZalkInterface> bridge;
};

TEST_F(InstrumentBridge, DriversSetTheirThreeTargetsAsAutomatedChanges) {
    bridge->setParameter(932, 0.5f);
    // Each Write is (id, value, flag), the flag true here as the test's name says for automated
    // changes; the driver writes one value to all three of its targets.
    EXPECT_EQ(take(), (std::vector<Write>{{63, 0.5f, true}, {74, 0.5f, true}, {85, 0.5f, true}}));
    EXPECT_FLOAT_EQ(bridge->getParameter(932), 0.5f);
    // Recording off, so this direct write to the first target stays out of the record.
    instance->recording = false;
    instance->setParameter(63, 0.125f);
    EXPECT_FLOAT_EQ(bridge->getParameter(932), 0.125f) << "the driver reads its first target";

    instance->recording = true;
    bridge->setConnection(935, 12);
    // A connection on a driver fans out the same way, the output id written as a float to each of
    // the three targets.
    EXPECT_EQ(take(), (std::vector<Write>{{593, 12.0f, true}, {601, 12.0f, true}, {609, 12.0f, true}}));
    EXPECT_EQ(bridge->getConnection(935), 12);
    bridge->setConnection(935, -5);
    // A negative output id reads back as -1.
    EXPECT_EQ(bridge->getConnection(935), -1);
    EXPECT_EQ(bridge->getConnection(100), -1) << "not a cable parameter";
}

TEST_F(InstrumentBridge, NoteStatusFollowsTheVoicesThatHoldAKey) {
    instance->recording = false;
    // The instance is made ready to render before the note is sent.
    instance->setSampleRate(44100.0f);
    instance->resume();
    EXPECT_EQ(bridge->getNoteStatus(0), 0);
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    // A note-on on the first MIDI channel, key 60, velocity 100.
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    instance->processEvents(&events);
    std::vector<float> left(2048), right(2048);
    float* outputs[2] = {left.data(), right.data()};
    // One block of 2048 samples is rendered, after which the note is expected on a voice.
    instance->processReplacing(nullptr, outputs, 2048);
    EXPECT_EQ(bridge->getNoteStatus(0), 1) << "the first voice holds the note";
    EXPECT_EQ(bridge->getNoteStatus(31), 0);
    // Voice 31 is idle, and the index -1 reads 0 as well.
    EXPECT_EQ(bridge->getNoteStatus(-1), 0);
    bridge->beep(true); // the reference tone, a plain engine command
    bridge->beep(false);
}

TEST_F(InstrumentBridge, EffectTogglesWriteBothSendsInTheOppositeSense) {
    struct Case {
        int toggle, first, second;
    };
    // Each toggle drives two sends: writing 1 to the toggle writes 0 to both sends, and writing 0
    // writes 1.
    for (const Case c : {Case{990, 352, 353}, Case{991, 350, 351}, Case{992, 346, 347}}) {
        SCOPED_TRACE(c.toggle);
        bridge->setParameter(c.toggle, 1.0f);
        EXPECT_EQ(take(), (std::vector<Write>{{c.first, 0.0f, true}, {c.second, 0.0f, true}}));
        // The toggle reads its sends, not the value last written to it, so it reads 0 here.
        EXPECT_EQ(bridge->getParameter(c.toggle), 0.0f);
        bridge->setParameter(c.toggle, 0.0f);
        EXPECT_EQ(take(), (std::vector<Write>{{c.first, 1.0f, true}, {c.second, 1.0f, true}}));
        EXPECT_EQ(bridge->getParameter(c.toggle), 1.0f);
        bridge->setParameter(c.second, 0.0f);
        EXPECT_EQ(bridge->getParameter(c.toggle), 0.0f) << "on only while both members are";
        // Drops the write to the second send so the next case starts from an empty record.
        take();
    }
}

TEST_F(InstrumentBridge, PolyphonyLimitsTheReleasingNotes) {
    struct Case {
        float release, polyphony;
        std::vector<Write> writes;
    };
    const float all = 1.0f; // 64 releasing notes
    // A polyphony of 0.2 caps the releasing notes at 16, written as 15/63, and 0.5 caps them at
    // 32, written as 31/63; at 0.9 the release is left alone. None of these writes is automated.
    const std::vector<Case> cases = {
        {all, 0.2f, {{523, 15.0f / 63.0f, false}, {798, 0.2f, false}}},
        {all, 0.5f, {{523, 31.0f / 63.0f, false}, {798, 0.5f, false}}},
        {all, 0.9f, {{798, 0.9f, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polyphony);
        // The release is set directly with recording off, so only the writes the bridge adds are
        // checked.
        instance->recording = false;
        instance->setParameter(523, c.release);
        instance->recording = true;
        bridge->setParameter(798, c.polyphony);
        EXPECT_EQ(take(), c.writes);
    }
    instance->recording = false;
    instance->setParameter(798, 0.0f);
    instance->recording = true;
    bridge->setParameter(523, 0.5f); // 33 notes with a cap of 16
    EXPECT_EQ(take(), (std::vector<Write>{{523, 15.0f / 63.0f, false}}));
    bridge->setParameter(523, 0.2f); // 14 notes
    // Under the cap, the release passes through unchanged.
    EXPECT_EQ(take(), (std::vector<Write>{{523, 0.2f, false}}));
}

TEST_F(InstrumentBridge, AutomatableIdsAndTheStepChoicesReadAtTheMiddleOfTheirTenth) {
    struct Case {
        int id;
        bool automatable;
    };
    for (const Case c :
         {Case{0, true}, Case{411, true}, Case{412, false}, Case{934, true}, Case{932, true}, Case{974, true},
          Case{976, true}, Case{1016, true}, Case{1018, true}, Case{930, false}, Case{940, false},
          Case{990, false}, Case{2000, false}, Case{-1, false}}) {
        // Some driver ids are automatable (932, 934, 974, 976, 1016, 1018) and others are not
        // (930, 940), so being a driver does not decide it.
        EXPECT_EQ(bridge->isParameterAutomatable(c.id), c.automatable) << c.id;
    }

    instance->recording = false;
    instance->setParameter(362, 0.37f);
    // 0.37 lies in the tenth from 0.3 to 0.4 and reads as its middle, 0.35; 1.0 opens the tenth
    // from 1.0 to 1.1 and reads 1.05.
    EXPECT_FLOAT_EQ(bridge->getParameter(362), 0.35f);
    instance->setParameter(367, 1.0f);
    EXPECT_FLOAT_EQ(bridge->getParameter(367), 1.05f);
}

TEST_F(InstrumentBridge, FilterTypesArePlainWritesOfTheThreeSelections) {
    bridge->setFilterType(0, 2);
    bridge->setFilterType(2, 3);
    bridge->setFilterType(3, 1);
    bridge->setFilterType(-1, 1);
    // Filter 0 with type 2 writes 453 as 2/3 and filter 2 with type 3 writes 461 as 1.0, the type
    // over 3; filters 3 and -1 write nothing.
    EXPECT_EQ(take(), (std::vector<Write>{{453, 2.0f / 3.0f, false}, {461, 1.0f, false}}));
}

TEST_F(InstrumentBridge, EffectPairValuesGiveTheToggleItsReadSense) {
    RecordingReceiver under352, under990;
    gui.addParameterListener(352, &under352);
    gui.addParameterListener(990, &under990);
    instance->recording = false;
    instance->setParameter(352, 0.0f);
    instance->setParameter(353, 0.0f);
    // The instance holds the values that the toggle reads; each gui.setParameter then notifies the
    // receivers of that id and of the toggle.
    gui.setParameter(352, 0.0f);
    gui.setParameter(353, 0.0f);
    instance->setParameter(352, 1.0f);
    gui.setParameter(352, 1.0f);
    instance->setParameter(353, 1.0f);
    gui.setParameter(353, 1.0f);
    EXPECT_EQ(under352.values, (std::vector<std::pair<int, float>>{{352, 0.0f}, {352, 1.0f}}));
    // The toggle's receiver hears every write to either send: it reads 0 while either send is 0,
    // and 1 only once both are 1.
    EXPECT_EQ(under990.values,
              (std::vector<std::pair<int, float>>{{990, 0.0f}, {990, 0.0f}, {990, 0.0f}, {990, 1.0f}}));
}

} // namespace
