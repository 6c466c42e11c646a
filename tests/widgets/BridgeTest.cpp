// The bridges between widgets and instrument: the receiver registry and its hand-out order,
// receivers that go before the bridge or change the registry while they take a value, the base
// bridge's forwarding to the instrument and its host codes; the values, notes and events
// recorded off the GUI thread and handed out at idle; the option menu with values.

#include "BridgeTestSupport.h"
#include "widgets/AOptionMenu.h"
#include "widgets/GuiReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using bridgetest::Call;
using bridgetest::FakeInstrument;
using bridgetest::LoggingReceiver;
using bridgetest::TestBridge;
using Log = std::vector<std::string>;

namespace {

// Each id keeps its own list in the order of registration, so b comes before a under id 5, though
// a was added first under id 7; integer values go to the same receivers in the same order, and
// setHighlight(7) reaches only a, the one receiver under id 7.
TEST(GuiInterfaceTest, HandsEachValueToTheReceiversOfItsIdInRegistrationOrder) {
    GuiInterface gui;
    Log log;
    LoggingReceiver a("a", &log), b("b", &log), c("c", &log);
    gui.addParameterListener(5, &b);
    gui.addParameterListener(7, &a);
    gui.addParameterListener(5, &a);
    gui.addParameterListener(5, &c);
    gui.addParameterListener(9, &a);

    gui.setParameter(5, 0.25f);
    gui.setParameter(9, 1.0f);
    gui.setParameter(7, 0.5f);
    gui.setParameter(8, 0.5f); // nobody: dropped
    gui.setIntParameter(5, 3);
    gui.setHighlight(7, 1.0f);
    EXPECT_EQ(log, (Log{"b:5=0.25", "a:5=0.25", "c:5=0.25", "a:9=1", "a:7=0.5", "b:int 5=3", "a:int 5=3",
                        "c:int 5=3", "a:highlight 1"}));
}

// Id 1 holds a, b, a. Removing b leaves a, a. The second removal of b and the removal under id 3
// find nothing. Removing a then leaves one a, and a's registration under id 2 is untouched.
TEST(GuiInterfaceTest, RemovalTakesTheFirstMatchingRegistrationOnly) {
    GuiInterface gui;
    Log log;
    LoggingReceiver a("a", &log), b("b", &log);
    gui.addParameterListener(1, &a);
    gui.addParameterListener(1, &b);
    gui.addParameterListener(1, &a);
    gui.addParameterListener(2, &a);

    gui.removeParameterListener(1, &b);
    gui.removeParameterListener(1, &b); // none left: nothing changes
    gui.removeParameterListener(3, &a); // no such registration
    gui.removeParameterListener(1, &a); // one of the two equal ones
    EXPECT_EQ(gui.countRegistrations(1), 1);
    gui.setParameter(1, 0.5f);
    gui.setParameter(2, 0.75f);
    EXPECT_EQ(log, (Log{"a:1=0.5", "a:2=0.75"}));
}

TEST(GuiInterfaceTest, AReceiverDestroyedFirstIsNoLongerReached) {
    // Under AddressSanitizer, a value reaching the freed receiver would be reported.
    GuiInterface gui;
    Log log;
    auto gone = std::make_unique<LoggingReceiver>("gone", &log);
    LoggingReceiver kept("kept", &log);
    gui.addParameterListener(4, gone.get());
    gui.addParameterListener(4, &kept);
    gui.addParameterListener(6, gone.get());
    // Resetting the pointer runs the receiver's destructor, and the counts below show that it
    // dropped its registrations under every id of this bridge, not only the first.
    gone.reset();
    EXPECT_EQ(gui.countRegistrations(4), 1);
    EXPECT_EQ(gui.countRegistrations(6), 0);
    gui.setParameter(4, 1.0f);
    gui.setParameter(6, 1.0f);
    EXPECT_EQ(log, Log{"kept:4=1"});
}

TEST(GuiInterfaceTest, ABridgeDestroyedFirstIsForgottenByItsReceivers) {
    Log log;
    LoggingReceiver r("r", &log);
    auto first = std::make_unique<GuiInterface>();
    GuiInterface second;
    first->addParameterListener(1, &r);
    second.addParameterListener(1, &r);
    // r was registered with both bridges; after the first is destroyed, the second still holds r
    // and delivers to it.
    first.reset();
    second.setParameter(1, 0.5f);
    EXPECT_EQ(log, Log{"r:1=0.5"});
    // The receiver's own destruction at the end of the test touches only `second`.
}

TEST(GuiInterfaceTest, AReceiverThatRebuildsTheRegistryDuringAHandOutSkipsTheReceiversThatLeft) {
    // A rack's receiver exchanges its module panel when its slot value arrives: the panel's
    // widgets under the same id go and new ones come; the ones gone get nothing.
    GuiInterface gui;
    Log log;
    LoggingReceiver rack("rack", &log);
    auto oldWidget = std::make_unique<LoggingReceiver>("old", &log);
    auto newWidget = std::make_unique<LoggingReceiver>("new", &log);
    gui.addParameterListener(412, &rack);
    gui.addParameterListener(412, oldWidget.get());
    // The action runs inside the rack's own setParameter, so the registry changes while the bridge
    // is still walking id 412; the check on oldWidget keeps the swap to the first value only.
    rack.onValue = [&](int) {
        if (oldWidget) {
            oldWidget.reset();
            gui.addParameterListener(412, newWidget.get());
        }
    };
    // The old widget is freed before its turn comes, and the new one is added after the walk
    // began, so the rack is the only receiver reached.
    gui.setParameter(412, 0.5f);
    EXPECT_EQ(log, Log{"rack:412=0.5"}) << "registered after the hand-out began: next value";
    // On the next value the walk sees rack then new, in registration order.
    gui.setParameter(412, 0.25f);
    EXPECT_EQ(log, (Log{"rack:412=0.5", "rack:412=0.25", "new:412=0.25"}));
}

TEST(GuiInterfaceTest, ManyReceiversUnderOneIdAllGetTheValueInOrder) {
    GuiInterface gui;
    Log log;
    std::vector<std::unique_ptr<LoggingReceiver>> receivers;
    Log expected;
    // Forty receivers named r0 to r39, each logging the same value under id 3, so the expected log
    // is simply their registration order.
    for (int i = 0; i < 40; ++i) {
        receivers.push_back(std::make_unique<LoggingReceiver>("r" + std::to_string(i), &log));
        gui.addParameterListener(3, receivers.back().get());
        expected.push_back("r" + std::to_string(i) + ":3=1");
    }
    // The 20th receiver takes the 30th away while the value is handed out.
    receivers[20]->onValue = [&](int) { receivers[30].reset(); };
    // Receiver 30 comes after receiver 20 in the list, so it is freed before its turn; only its
    // line leaves the expected log, and receivers 21 to 29 and 31 to 39 still get the value in
    // order.
    expected.erase(expected.begin() + 30);
    gui.setParameter(3, 1.0f);
    EXPECT_EQ(log, expected);
}

// ---------------------------------------------------------------------------------------------
// The base bridge

TEST(InstrumentInterfaceTest, ForwardsEachOperationToTheInstrument) {
    FakeInstrument fake;
    TestBridge bridge(&fake);
    // The stored 0.375 is overwritten by the bridge's setParameter, so the later getParameter(12)
    // reading 0.5 shows the value went through setParameterAutomated, which stores it.
    fake.values[12] = 0.375f;

    bridge.setParameter(12, 0.5f);
    bridge.setIntParameter(3, 4);
    // The fake always answers 7 to getIntParameter and 3 to getEtatLed, so these lines check that
    // the bridge hands back the instrument's answer, and each call is also logged.
    EXPECT_EQ(bridge.getIntParameter(3), 7);
    EXPECT_EQ(bridge.getEtatLed(2), 3);
    // A note on reaches TraitEvenement with velocity 100 and a note off with velocity 0; the fake
    // logs the channel, 2, as a separate "channel" entry after each.
    bridge.sendNoteOn(60, 100, 2);
    bridge.sendNoteOff(60, 2);
    EXPECT_TRUE(bridge.setFrameSize(800, 600));
    bridge.startMidiLearn(44);
    // StopWaitControlMidi takes no index, so the fake logs 0 for it although 44 was passed to
    // stopMidiLearn.
    bridge.stopMidiLearn(44);
    bridge.beginParameterAutomated(9107);
    bridge.endParameterAutomated(9107);
    EXPECT_EQ(fake.calls, (std::vector<Call>{{"setParameterAutomated", 12, 0.5f},
                                             {"setIntParameter", 3, 4.0f},
                                             {"getIntParameter", 3, 0.0f},
                                             {"getEtatLed", 2, 0.0f},
                                             {"TraitEvenement", 60, 100.0f},
                                             {"channel", 2, 0.0f},
                                             {"TraitEvenement", 60, 0.0f},
                                             {"channel", 2, 0.0f},
                                             {"sizeWindow", 800, 600.0f},
                                             {"WaitControlMidi", 44, 0.0f},
                                             {"StopWaitControlMidi", 0, 0.0f},
                                             {"beginEdit", 9107, 0.0f},
                                             {"endEdit", 9107, 0.0f}}));

    EXPECT_EQ(bridge.getParameter(12), 0.5f);
    float value = -1.0f;
    bool multiple = true;
    // multiple starts true and value starts at -1, so both being overwritten shows the call wrote
    // them: the stored value, and false for multiple.
    bridge.getMultiParameter(12, value, multiple);
    EXPECT_EQ(value, 0.5f);
    EXPECT_FALSE(multiple);
    // Both texts come from the fake's one shared buffer; "0.500" is the stored 0.5 through the
    // "%.3f" format.
    EXPECT_STREQ(bridge.ParamName(12), "Param 12");
    EXPECT_STREQ(bridge.ParamToValue(12), "0.500");
    // TestParametreMidi answers 1 for ids up to midiLimit, 411, so 411 is the last controllable id
    // and 412 the first id that is not.
    EXPECT_TRUE(bridge.isMidiControlable(411));
    EXPECT_FALSE(bridge.isMidiControlable(412));
    // With sizeAnswer false, setFrameSize returns the instrument's false unchanged.
    fake.sizeAnswer = false;
    EXPECT_FALSE(bridge.setFrameSize(10, 10));

    // The qualified calls skip TestBridge's overrides and reach the base class answers: linear
    // knob mode, and popups both on hover and on press; isParameterAutomatable(0) is not
    // overridden in TestBridge, so it too is the base answer.
    EXPECT_EQ(bridge.InstrumentInterface::getKnobMode(), InstrumentInterface::kLinearMode);
    EXPECT_FALSE(bridge.isParameterAutomatable(0));
    EXPECT_TRUE(bridge.InstrumentInterface::showPopupOnHover());
    EXPECT_TRUE(bridge.InstrumentInterface::showPopupOnPress());

    // Each side is linked to the other by its own setter, and each getter returns the same pointer
    // it was given.
    GuiInterface gui;
    bridge.setGuiInterface(&gui);
    EXPECT_EQ(bridge.getGuiInterface(), &gui);
    gui.setInstrumentInterface(&bridge);
    EXPECT_EQ(gui.getInstrumentInterface(), &bridge);
}

TEST(InstrumentInterfaceTest, TheHostCodeComesFromTheStartOfTheVendorString) {
    // The code depends on how the vendor text begins: a longer string that starts the same way
    // keeps the code (both rows with 6), while a string equal only to the first part of a known
    // start, the empty string and an unknown vendor give 0.
    const struct {
        const char* vendor;
        int code;
    } cases[] = {
        {"PelmoraAudioUnit", 1},
        {"ProTools", 2},
        {"Image-Line Software", 3},
        {"FXpansion Audio", 4},
        {"FXpansion", 0},
        {"DigitalPerformer", 5},
        {"Logic", 6},
        {"Logic Pro X and more", 6},
        {"Pelmora Tonecellar 2", 7},
        {"Pelmora", 0},
        {"", 0},
        {"Ardour Community", 0},
    };
    FakeInstrument fake;
    TestBridge bridge(&fake);
    // The fake writes its vendor into the bridge's buffer at every getHost call, so one bridge
    // serves every case.
    for (const auto& c : cases) {
        fake.vendor = c.vendor;
        EXPECT_EQ(bridge.getHost(), c.code) << c.vendor;
    }
    // hostCodeOf takes the vendor text itself, and a null pointer gives 0.
    EXPECT_EQ(InstrumentInterface::hostCodeOf(nullptr), 0);
    // A vendor string that fills the whole buffer is read within it.
    fake.vendor = std::string(300, 'L');
    // The fake's snprintf cuts the 300 'L' to the buffer size, terminator included; a run of 'L'
    // matches no known start, so the code is 0.
    EXPECT_EQ(bridge.getHost(), 0);
}

// ---------------------------------------------------------------------------------------------
// Reports recorded off the GUI thread

struct RecordingListener : GuiReportListener {
    // Each kind of report becomes one short line, so the order across kinds can be compared in one
    // log.
    Log log;
    void reportedNoteOn(int note) override { log.push_back("on " + std::to_string(note)); }
    void reportedNoteOff(int note) override { log.push_back("off " + std::to_string(note)); }
    void reportedProgramChange() override { log.push_back("program"); }
    void reportedMidiChannel(int channel) override { log.push_back("channel " + std::to_string(channel)); }
    void reportedBankListChange() override { log.push_back("banks"); }
};

TEST(GuiReportsTest, HandsOutTheLatestValueOfEachIdInAscendingOrderAtTheNextDelivery) {
    GuiReports reports;
    GuiInterface gui;
    Log log;
    LoggingReceiver r("r", &log);
    // r is registered under every id the test records, so each delivered value shows up in its
    // log.
    for (int id : {0, 63, 64, 412, 453, 573, 2000, 4095}) {
        gui.addParameterListener(id, &r);
    }

    // A preset load as it arrives: cables, then a rack slot twice, then the filter type.
    EXPECT_TRUE(reports.recordValue(573, 12.0f));
    // Id 412 is recorded twice; only the later 0.25 is expected at delivery.
    EXPECT_TRUE(reports.recordValue(412, -1.0f));
    EXPECT_TRUE(reports.recordValue(412, 0.25f));
    // The value 1/3 appears in the log as 0.333333 because the receiver formats with %g, which
    // keeps six significant digits.
    EXPECT_TRUE(reports.recordValue(453, 1.0f / 3));
    EXPECT_TRUE(reports.recordValue(64, 0.5f));
    EXPECT_TRUE(reports.recordValue(63, 0.5f));
    EXPECT_TRUE(reports.recordValue(0, 0.125f));
    EXPECT_TRUE(reports.recordValue(4095, 1.0f));
    EXPECT_TRUE(reports.recordValue(2000, 0.75f));
    // Ids from 0 to 4095 are accepted; 4096 and -1 return false and never appear at delivery.
    EXPECT_FALSE(reports.recordValue(4096, 1.0f)) << "outside the slots";
    EXPECT_FALSE(reports.recordValue(-1, 1.0f));
    EXPECT_TRUE(log.empty()) << "nothing reaches the widgets before the idle";
    EXPECT_TRUE(reports.hasPending());

    // With a null report listener, deliver hands out values only, and they come in ascending id
    // order, 0 to 4095, not in the order they were recorded.
    reports.deliver(&gui, nullptr);
    EXPECT_EQ(log, (Log{"r:0=0.125", "r:63=0.5", "r:64=0.5", "r:412=0.25", "r:453=0.333333", "r:573=12",
                        "r:2000=0.75", "r:4095=1"}));
    EXPECT_FALSE(reports.hasPending());
    log.clear();
    reports.deliver(&gui, nullptr);
    EXPECT_TRUE(log.empty()) << "each value is handed out once";
}

TEST(GuiReportsTest, NotesKeepTheirOrderAndEventsComeOnceWithTheLatestChannel) {
    GuiReports reports;
    RecordingListener listener;
    // Notes keep their recording order; the program change recorded twice comes once, and channel
    // 3 is replaced by 5; in the expected log the channel, program and bank lines follow the notes
    // in that fixed order.
    reports.recordNoteOn(60);
    reports.recordMidiChannel(3);
    reports.recordNoteOn(64);
    reports.recordNoteOff(60);
    reports.recordProgramChange();
    reports.recordProgramChange();
    reports.recordMidiChannel(5);
    reports.recordBankListChange();
    reports.deliver(nullptr, &listener);
    EXPECT_EQ(listener.log, (Log{"on 60", "on 64", "off 60", "channel 5", "program", "banks"}));

    listener.log.clear();
    reports.deliver(nullptr, &listener);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_FALSE(reports.hasPending());
}

TEST(GuiReportsTest, AFullNoteQueueDropsNoteOnsKeepsNoteOffsAndRecoversAfterTheIdle) {
    GuiReports reports;
    RecordingListener listener;
    // kNoteCapacity note ons fill the queue; i % 128 keeps every note inside the MIDI range.
    for (std::size_t i = 0; i < GuiReports::kNoteCapacity; ++i) {
        EXPECT_TRUE(reports.recordNoteOn(int(i % 128)));
    }
    // One note on past capacity is refused and counted as dropped.
    EXPECT_FALSE(reports.recordNoteOn(2));
    EXPECT_EQ(reports.getDroppedNotes(), 1u);
    // A note off that finds the queue full still arrives, after the queue: no key stays lit.
    EXPECT_TRUE(reports.recordNoteOff(1));
    // The second note off for note 1 is accepted too, and the dropped count stays at 1.
    EXPECT_TRUE(reports.recordNoteOff(1));
    EXPECT_EQ(reports.getDroppedNotes(), 1u);
    reports.deliver(nullptr, &listener);
    // The full queue plus a single "off 1": the two note offs that found the queue full arrive as
    // one line after it.
    EXPECT_EQ(listener.log.size(), GuiReports::kNoteCapacity + 1);
    EXPECT_EQ(listener.log[GuiReports::kNoteCapacity - 1],
              "on " + std::to_string((GuiReports::kNoteCapacity - 1) % 128));
    EXPECT_EQ(listener.log.back(), "off 1");
    EXPECT_FALSE(reports.hasPending());

    // The queue wraps round: many more notes than its capacity, a few per idle.
    listener.log.clear();
    // Three thousand rounds of one on and one off each, delivered every round, give 6000 lines;
    // the dropped count stays at the 1 from above.
    for (int round = 0; round < 3000; ++round) {
        EXPECT_TRUE(reports.recordNoteOn(round % 128));
        EXPECT_TRUE(reports.recordNoteOff(round % 128));
        reports.deliver(nullptr, &listener);
    }
    EXPECT_EQ(listener.log.size(), 6000u);
    EXPECT_EQ(reports.getDroppedNotes(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Option menu with values

TEST(AOptionMenuTest, EntriesUpTo255CarryAValueAndLaterOnesAreAddedWithout) {
    // The menu is made with new and released with forget() at the end, not deleted.
    AOptionMenu* menu = new AOptionMenu(CRect(0, 0, 10, 10), -1000, nullptr, "unused", 7);
    EXPECT_EQ(menu->getParameter(0), -1) << "no entry yet";
    EXPECT_TRUE(menu->addParamEntry("None", -1));
    EXPECT_TRUE(menu->addParamEntry("-", 99)); // a separator counts as an entry
    for (int i = 2; i < 300; ++i) {
        // addParamEntry returns true for entries 0 to 255 and false from 256 on, yet every entry
        // is still added, as the count of 300 shows.
        EXPECT_EQ(menu->addParamEntry(("Out " + std::to_string(i)).c_str(), 1000 + i), i < 256) << i;
    }
    EXPECT_EQ(menu->getNbEntries(), 300);
    EXPECT_EQ(menu->getParameter(0), -1);
    EXPECT_EQ(menu->getParameter(1), 99);
    EXPECT_EQ(menu->getParameter(2), 1002);
    EXPECT_EQ(menu->getParameter(255), 1255);
    // Entries from 256 on, and index -1, report -1, the same value that entry 0 was given.
    EXPECT_EQ(menu->getParameter(256), -1);
    EXPECT_EQ(menu->getParameter(299), -1);
    EXPECT_EQ(menu->getParameter(-1), -1);
    EXPECT_EQ(menu->getStyle(), 0);
    menu->forget();
}

} // namespace
