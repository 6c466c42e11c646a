// The connection model through the kit frame's mouse calls on a small patch of jacks: cable drags
// write the input's parameter once, in one edit gesture; the connection menus act as their
// entries say; the rebuild draws the cables the parameters describe; jacks that go are forgotten.
#include "JackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace jacktest;
using bridgetest::Call;

namespace {

// A point inside the module panel that lies on no jack, so a release there ends a drag without
// connecting anything.
constexpr CPoint kNowhere(90, 45); // on the module panel, on no jack

/// The drawn cable that ends at `input`; none when there is none.
Cable* cableAt(CableSetView& view, ACableInput& input) {
    // Scans every drawn cable and compares its key with the input's own address as a CableKey,
    // returning the first match. A cable whose jack has gone has a null key, so it never matches.
    for (int i = 0; i < view.getCableCount(); ++i) {
        if (view.getCable(i)->getKey() == static_cast<CableKey*>(&input)) {
            return view.getCable(i);
        }
    }
    return nullptr;
}

// Adds nothing to JackFixture; it only gives the connection tests their own suite name.
class Connection : public JackFixture {};

TEST_F(Connection, DragFromOutputToInputWritesTheInputOnceInOneGesture) {
    // A press on an output starts a drag and turns on host auto scroll. It highlights both audio
    // inputs as targets but not outB, which is another output.
    press(centre(*outA));
    EXPECT_TRUE(manager->isDragging());
    EXPECT_TRUE(host->isAutoScroll());
    EXPECT_TRUE(in1->isHighlighted() && in2->isHighlighted());
    EXPECT_FALSE(outB->isHighlighted());
    // The first move is over empty panel and the second is over in1; neither writes, because the
    // target is only resolved at the release.
    drag(CPoint(100, 40));
    drag(centre(*in1));
    EXPECT_TRUE(writes().empty()) << "nothing is written before the drop";
    release(centre(*in1));

    // The drop writes the output's number into the input's parameter: outA is 10 and in1's
    // parameter is 600, giving {600, 10}. The write is bracketed by a single beginEdit/endEdit
    // pair on 600.
    EXPECT_EQ(writes(), (std::vector<Write>{{600, 10.0f}}));
    EXPECT_EQ(gestures(), (std::vector<Call>{{"beginEdit", 600}, {"endEdit", 600}}));
    // Everything the press turned on is turned off again by the release: the drag, auto scroll and
    // both highlights.
    EXPECT_FALSE(manager->isDragging());
    EXPECT_FALSE(host->isAutoScroll());
    EXPECT_FALSE(in1->isHighlighted() || in2->isHighlighted());

    // Onto an input that is connected already: its connection is replaced.
    fake.calls.clear();
    // Only outB's number 11 is written to 600, with no -1 unplug write before it.
    dragCable(centre(*outB), centre(*in1));
    EXPECT_EQ(writes(), (std::vector<Write>{{600, 11.0f}}));
}

TEST_F(Connection, DragFromAnUnpluggedInputToAnOutputConnectsIt) {
    load(600, -2.0f); // a stopper counts as unplugged
    // A press on an unplugged input starts the drag from the input end, so it highlights the
    // outputs instead of the other input.
    press(centre(*in1));
    EXPECT_TRUE(outA->isHighlighted() && outB->isHighlighted());
    EXPECT_FALSE(in2->isHighlighted());
    EXPECT_EQ(manager->getDragInput(), in1.get());
    drag(centre(*outB));
    release(centre(*outB));
    // The drop on outB writes 11 into 600, bracketed by one gesture, and the outputs lose their
    // highlight.
    EXPECT_EQ(writes(), (std::vector<Write>{{600, 11.0f}}));
    EXPECT_EQ(gestures(), (std::vector<Call>{{"beginEdit", 600}, {"endEdit", 600}}));
    EXPECT_FALSE(outA->isHighlighted());
}

// A press on a connected input unplugs it at once and picks the cable up at its input end; the
// drop decides where it goes. The whole move is one gesture of the input it left.
TEST_F(Connection, ReplugMovesTheConnection) {
    // One replug scenario: the drop point, the full list of parameter writes and the expected
    // begin/end sequence.
    struct Case {
        const char* name;
        CPoint drop;
        std::vector<Write> writes;
        std::vector<Call> gestures;
    };
    // (160,70) is in2's centre: 600 is unplugged, then 601 gets 10, with 601's gesture nested
    // inside 600's. (160,30) is in1 again, so 10 goes back to 600 in one gesture. The last two
    // drops leave only the unplug.
    const std::vector<Case> cases = {
        {"to the other input",
         CPoint(160, 70),
         {{600, -1.0f}, {601, 10.0f}},
         {{"beginEdit", 600}, {"beginEdit", 601}, {"endEdit", 601}, {"endEdit", 600}}},
        {"back where it was",
         CPoint(160, 30),
         {{600, -1.0f}, {600, 10.0f}},
         {{"beginEdit", 600}, {"endEdit", 600}}},
        {"on nothing", kNowhere, {{600, -1.0f}}, {{"beginEdit", 600}, {"endEdit", 600}}},
        {"on an output", CPoint(30, 70), {{600, -1.0f}}, {{"beginEdit", 600}, {"endEdit", 600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with in1 fed by outA (10) and in2 unplugged.
        load(600, 10.0f);
        load(601, -1.0f);
        // Clears the calls left by the previous case so each case checks only its own writes.
        fake.calls.clear();
        press(centre(*in1));
        EXPECT_EQ(writes(), (std::vector<Write>{{600, -1.0f}})) << "unplugged at the press";
        EXPECT_EQ(manager->getDragOutput(), outA.get()) << "the cable hangs from its output";
        // The cable now hangs from outA and needs an input end, so in2 is lit as a target.
        EXPECT_TRUE(in2->isHighlighted());
        drag(c.drop);
        release(c.drop);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(gestures(), c.gestures);
    }
}

TEST_F(Connection, DropOnNothingWritesNothing) {
    // Runs three bad drops twice, once starting from output outA and once from the unplugged input
    // in1.
    for (ACable* from : {static_cast<ACable*>(outA.get()), static_cast<ACable*>(in1.get())}) {
        dragCable(centre(*from), kNowhere);
        dragCable(centre(*from), CPoint(195, 95)); // on the cable panel itself
        // The drop lands on a jack of the same kind as the start: output to output, or input to
        // input.
        dragCable(centre(*from), from == outA.get() ? centre(*outB) : centre(*in2)); // wrong direction
    }
    // Six drags give no writes and no gestures at all, so a drag from an unplugged input opens no
    // gesture unless it reaches a valid target.
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(gestures().empty());
    EXPECT_FALSE(manager->isDragging());
}

TEST_F(Connection, TheDraggedCableFollowsThePointerFromTheNextRebuild) {
    // Advances the clock past 500 ms so that a rebuild happens now and the next one is 500 ms
    // away.
    idle(600);
    press(centre(*outA));
    drag(CPoint(100, 40));
    ASSERT_EQ(manager->getDraggedCable(), nullptr) << "none before the drag's first rebuild";
    // Another 600 ms allows a rebuild, and it is that rebuild that creates the dragged cable.
    idle(600);
    Cable* dragged = manager->getDraggedCable();
    ASSERT_NE(dragged, nullptr);
    EXPECT_TRUE(dragged->isFingerImmune());
    EXPECT_TRUE(dragged->isSelected());
    EXPECT_EQ(dragged->getFlavor(), 1) << "the output's colour";
    // The cable's last node tracks the pointer at once, without waiting for a rebuild.
    drag(CPoint(120, 50));
    EXPECT_EQ(dragged->getNode(Cable::kNodeCount - 1).x, 120);
    EXPECT_EQ(dragged->getNode(Cable::kNodeCount - 1).y, 50);
    release(kNowhere);
    // The release clears finger immunity on the same cable object. The cable itself only
    // disappears at the next rebuild.
    EXPECT_FALSE(dragged->isFingerImmune());
    idle(600);
    EXPECT_EQ(panel->getCableView()->getCableCount(), 0) << "a drop on nothing leaves no cable";
}

TEST_F(Connection, DisabledAndTriggerJacksDoNotDrag) {
    // A disabled input ignores the press, so no drag starts.
    in1->setEnabled(false);
    press(centre(*in1));
    EXPECT_FALSE(manager->isDragging());
    release(centre(*in1));
    press(centre(*inTrigger)); // trigger jacks open their menu on any press
    EXPECT_FALSE(manager->isDragging());
    release(centre(*inTrigger));
    // The only request is the trigger jack's menu; the disabled jack produced none.
    ASSERT_EQ(seam.requests().size(), 1u);
    EXPECT_EQ(seam.requests()[0].kind, "menu");
    EXPECT_TRUE(writes().empty());
}

// ---------------------------------------------------------------------------------------------
// Menus

TEST_F(Connection, MenuChoices) {
    // path lists the entry index picked at each menu level; an empty path means the menu is
    // dismissed. before holds connections loaded ahead of the press, which are not counted as
    // writes.
    struct Case {
        const char* name;
        ACable* jack;
        long buttons;
        std::vector<Write> before;
        std::vector<long> path;
        std::vector<Write> writes;
    };
    // The output's entries are Connect, separator, Remove, separator and status lines. So {0,0,1}
    // is Connect → Filter → Reso (601) and writes 10 to 601. {2} removes every connection, {4}
    // picks a status line and {1} picks a separator, and neither of the last two writes anything.
    // The sync menu has one level fewer than the trigger menu.
    const std::vector<Case> cases = {
        {"output: connect to an input", outA.get(), kRButton, {}, {0, 0, 1}, {{601, 10.0f}}},
        {"output: remove every connection",
         outA.get(),
         kRButton,
         {{600, 10.0f}, {601, 10.0f}},
         {2},
         {{600, -1.0f}, {601, -1.0f}}},
        {"output: a status line", outA.get(), kRButton, {{600, 10.0f}}, {4}, {}},
        {"output: a separator", outA.get(), kShift | kLButton, {}, {1}, {}},
        {"audio input: connect by category", in1.get(), kShift | kLButton, {}, {0, 1, 0}, {{600, 11.0f}}},
        {"audio input: remove", in1.get(), kRButton, {{600, 10.0f}}, {2}, {{600, -1.0f}}},
        {"audio input: choosing Connect itself", in1.get(), kRButton, {}, {0}, {}},
        {"trigger input: connect", inTrigger.get(), kLButton, {}, {0, 0, 0}, {{700, 20.0f}}},
        {"trigger input: remove", inTrigger.get(), kLButton, {{700, 20.0f}}, {2}, {{700, -1.0f}}},
        {"sync input: connect", inSync.get(), kLButton, {}, {0, 0}, {{710, 30.0f}}},
        {"sync input: remove", inSync.get(), kRButton, {{710, 30.0f}}, {2}, {{710, -1.0f}}},
        {"dismissed", in1.get(), kRButton, {{600, 10.0f}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unplugs all four inputs so that no earlier case leaks into this one.
        for (int id : {600, 601, 700, 710}) {
            load(id, -1.0f);
        }
        for (const Write& w : c.before) {
            load(w.first, w.second);
        }
        fake.calls.clear();
        seam.clearRequests();
        // The seam's answer is set before the press, because the menu is shown and resolved during
        // press and release.
        if (c.path.empty()) {
            seam.dismissMenu();
        } else {
            seam.pickEntry(c.path);
        }
        press(centre(*c.jack), c.buttons);
        release(centre(*c.jack));
        ASSERT_EQ(seam.requests().size(), 1u) << "one menu shown";
        EXPECT_EQ(writes(), c.writes);
        // Each write has its own begin/end pair: removing both connections makes 2 writes and 4
        // gesture calls.
        EXPECT_EQ(gestures().size(), 2 * c.writes.size()) << "each write in a gesture";
        EXPECT_FALSE(manager->isDragging());
        // The menu jack is checked only when a choice was made.
        if (!c.path.empty()) {
            EXPECT_EQ(manager->getMenuJack(), nullptr);
        }
        EXPECT_EQ(host->getMenu() != nullptr, c.path.empty()) << "a choice hides the menu";
    }
}

TEST_F(Connection, MenuEntriesAndStatusLines) {
    // Opens a right-button menu that the seam dismisses, so the host still holds the menu and
    // returns it for inspection.
    const auto open = [this](ACable& jack) {
        seam.dismissMenu();
        press(centre(jack), kRButton);
        release(centre(jack));
        return host->getMenu();
    };
    load(600, 10.0f);
    load(601, 10.0f);
    COptionMenu* menu = open(*outA);
    ASSERT_NE(menu, nullptr);
    // The tag tells the menu kinds apart, as checked here: -1000 for an output, -999 for an audio
    // input, -998 and -997 for their category submenus, -994 for sync and -996 for trigger.
    EXPECT_EQ(menu->getTag(), -1000);
    // The status section has one line per input holding outA's number, in parameter order 600 then
    // 601.
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Connect", "-", "Remove connection", "-",
                                                     "Connected to [ Filter - Cutoff ]",
                                                     "Connected to [ Filter - Reso ]"}));
    COptionMenu* connect = menu->getSubMenu(0);
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(texts(connect), (std::vector<std::string>{"Filter"}));
    EXPECT_EQ(texts(connect->getSubMenu(0)), (std::vector<std::string>{"Cutoff", "Reso"}));
    EXPECT_EQ(connect->getSubMenu(0)->getTag(), -998);
    // The menu sits at the jack's lower left corner.
    EXPECT_EQ(menu->getViewSize(), CRect(20, 40, 20, 40));

    // Neither input now holds 10; 601 holds 2, so outA's status from entry 4 on reads Not
    // Connected.
    load(600, -1.0f);
    load(601, 2.0f);
    EXPECT_EQ(texts(open(*outA), 4), (std::vector<std::string>{"[ Not Connected ]"}));

    struct Status {
        float value;
        const char* line;
    };
    // 10 names a registered output; 99 names none and is shown as its raw number; -2 is unplugged;
    // and 10.7 is truncated to 10, giving the same line as 10.
    for (const Status& s :
         {Status{10.0f, "Connected to [ Osc 1 - Osc 1 out ]"}, Status{99.0f, "Connected to [ 99 ]"},
          Status{-2.0f, "[ Not Connected ]"}, Status{10.7f, "Connected to [ Osc 1 - Osc 1 out ]"}}) {
        load(600, s.value);
        COptionMenu* inputMenu = open(*in1);
        ASSERT_NE(inputMenu, nullptr);
        EXPECT_EQ(inputMenu->getTag(), -999);
        // Entry 0 is the Connect submenu, which is checked separately below.
        EXPECT_EQ(texts(inputMenu, 1), (std::vector<std::string>{"-", "Remove connection", "-", s.line}));
    }
    COptionMenu* byCategory = open(*in1)->getSubMenu(0);
    EXPECT_EQ(texts(byCategory), (std::vector<std::string>{"Osc 1", "Osc 2"}));
    EXPECT_EQ(byCategory->getSubMenu(0)->getTag(), -997);
    EXPECT_EQ(open(*inSync)->getTag(), -994);
    EXPECT_EQ(texts(host->getMenu()->getSubMenu(0)), (std::vector<std::string>{"Sync 1"}));
    EXPECT_EQ(open(*inTrigger)->getTag(), -996);

    // A trigger output has no menu.
    seam.clearRequests();
    press(centre(*outTrigger), kRButton);
    release(centre(*outTrigger));
    EXPECT_TRUE(seam.requests().empty());
}

TEST_F(Connection, ARackChangeRebuildsTheConnectParts) {
    // Returns the entries of outA's Connect → first category submenu.
    const auto listed = [this](ACable& jack) {
        seam.dismissMenu();
        press(centre(jack), kRButton);
        release(centre(jack));
        return texts(host->getMenu()->getSubMenu(0)->getSubMenu(0));
    };
    EXPECT_EQ(listed(*outA), (std::vector<std::string>{"Cutoff", "Reso"}));
    in2->setEnabled(false);
    // The Connect submenu is cached, so disabling in2 does not change it until something marks it
    // dirty.
    EXPECT_EQ(listed(*outA), (std::vector<std::string>{"Cutoff", "Reso"})) << "built once";
    // A change to parameter 417 marks the menus dirty. The next open rebuilds them and drops the
    // disabled Reso.
    gui.setParameter(417, 3.0f); // a rack slot
    EXPECT_TRUE(manager->isMenuDirty(CableConnectionManager::kSyncInputMenu));
    EXPECT_EQ(listed(*outA), (std::vector<std::string>{"Cutoff"}));
    // A category left without an enabled jack is left out.
    in1->setEnabled(false);
    // connectorListHasChanged also forces the rebuild. Filter now has no enabled jack, so Connect
    // is left empty.
    manager->connectorListHasChanged();
    seam.dismissMenu();
    press(centre(*outA), kRButton);
    release(centre(*outA));
    EXPECT_EQ(host->getMenu()->getSubMenu(0)->getNbEntries(), 0);
}

// ---------------------------------------------------------------------------------------------
// Rebuild

TEST_F(Connection, TheRebuildDrawsTheCablesTheParametersDescribe) {
    // A chunk-like load: connections arrive as parameter values; 99 names no registered output,
    // 20 a trigger output (no audio output), so neither shows a cable.
    idle(600);
    load(600, 10.0f);
    load(601, 99.0f);
    // The clock is at 700 ms, only 100 ms after the last rebuild, so nothing is redrawn yet.
    idle(100);
    EXPECT_EQ(panel->getCableView()->getCableCount(), 0) << "at most one rebuild in 500 ms";
    // 100 + 401 = 501 ms since the last rebuild, which is past the limit, so the cables are
    // rebuilt.
    idle(401);
    CableSetView* view = panel->getCableView();
    ASSERT_EQ(view->getCableCount(), 1);
    Cable* cable = view->getCable(0);
    // Node 0 sits at in1's centre (160,30) and the last node at outA's centre (30,30).
    EXPECT_EQ(cable->getNode(0).x, 160);
    EXPECT_EQ(cable->getNode(0).y, 30);
    EXPECT_EQ(cable->getNode(Cable::kNodeCount - 1).x, 30);
    EXPECT_EQ(cable->getNode(Cable::kNodeCount - 1).y, 30);
    EXPECT_EQ(cable->getFlavor(), 1);
    EXPECT_EQ(cable->getKey(), static_cast<CableKey*>(in1.get()));
    // Looking up 99 did not insert an empty map entry.
    EXPECT_EQ(manager->getAudioOutputs().size(), 2u) << "the failed lookup added no entry";
    EXPECT_EQ(manager->getAudioOutputs().count(99), 0u);

    load(600, 11.0f);
    load(601, 10.0f);
    idle(501);
    ASSERT_EQ(view->getCableCount(), 2);
    ASSERT_NE(cableAt(*view, *in1), nullptr);
    // 600 now holds 11, so its cable ends at outB's centre height of 70 and takes outB's flavour
    // 3.
    EXPECT_EQ(cableAt(*view, *in1)->getNode(Cable::kNodeCount - 1).y, 70) << "to output 11 now";
    EXPECT_EQ(cableAt(*view, *in1)->getFlavor(), 3);
    ASSERT_NE(cableAt(*view, *in2), nullptr);
    EXPECT_EQ(cableAt(*view, *in2)->getNode(Cable::kNodeCount - 1).y, 30);

    load(600, -1.0f);
    load(601, 20.0f);
    // -1 means unplugged and 20 is a trigger output, so neither draws a cable.
    idle(501);
    EXPECT_EQ(view->getCableCount(), 0);

    // The cables are drawn: a pixel on the cable's middle is no longer the module's grey.
    load(600, 10.0f);
    idle(501);
    // Twenty 34 ms idles (680 ms) give the frame time to paint the rebuilt cable.
    for (int i = 0; i < 20; ++i) {
        idle(34);
    }
    ASSERT_EQ(view->getCableCount(), 1);
    const CPoint& middle = view->getCable(0)->getStyle().getPoint(Cable::kNodeCount / 2);
    EXPECT_NE(kittest::pixel(screen, int(middle.x), int(middle.y)), kModuleColour);
    kittest::writePngOnFailure(screen);
}

TEST_F(Connection, RebuildsAtMostEvery500Milliseconds) {
    // A view of its own, so the test can drive idle directly and read the rebuild time.
    CableSetView view;
    manager->idle(1000, &view);
    EXPECT_EQ(manager->getLastRebuild(), 1000);
    load(600, 10.0f);
    // 1500 - 1000 = 500 ms is not enough; a rebuild needs more than 500 ms.
    manager->idle(1500, &view);
    EXPECT_EQ(view.getCableCount(), 0);
    manager->idle(1501, &view);
    EXPECT_EQ(view.getCableCount(), 1);
    manager->forgetView(&view); // the view goes before the jacks
}

TEST_F(Connection, APressOnAnInputFedByAnUnknownOutputNeverFails) {
    load(600, 99.0f);
    // The press unplugs 600 even though output 99 is unknown. It then starts a fresh cable from
    // the input instead of hanging one from an output.
    press(centre(*in1));
    EXPECT_EQ(writes(), (std::vector<Write>{{600, -1.0f}}));
    EXPECT_EQ(manager->getDragInput(), in1.get()) << "a new cable from the input, now unplugged";
    idle(600);
    ASSERT_NE(manager->getDraggedCable(), nullptr);
    // Flavor 5 differs from the 1 that a drag from outA shows.
    EXPECT_EQ(manager->getDraggedCable()->getFlavor(), 5);
    release(centre(*outB));
    // The unplug and the later connect share a single gesture on 600.
    EXPECT_EQ(writes(), (std::vector<Write>{{600, -1.0f}, {600, 11.0f}}));
    EXPECT_EQ(gestures(), (std::vector<Call>{{"beginEdit", 600}, {"endEdit", 600}}));
    EXPECT_EQ(manager->getAudioOutputs().count(99), 0u);
}

TEST_F(Connection, UnplugAndPadLabels) {
    load(600, 10.0f);
    load(601, 10.0f);
    load(602, 11.0f);
    // Writes -1 to each input holding 10 (600 and 601); 602 holds 11 and is left alone.
    manager->unplugOutput(10);
    EXPECT_EQ(writes(), (std::vector<Write>{{600, -1.0f}, {601, -1.0f}})) << "registered inputs only";
    fake.calls.clear();
    manager->unplugInput(602);
    EXPECT_EQ(writes(), (std::vector<Write>{{602, -1.0f}}));

    load(600, 117.0f);
    load(601, 117.0f);
    load(700, 118.0f); // not an audio input
    // updatePads fills four labels. With both audio inputs on 117, only Reso shows, on the first
    // pad; the trigger input's 118 adds no label.
    manager->updatePads();
    EXPECT_EQ(pads.labels, (std::array<std::string, 4>{"Reso", "", "", ""}));
}

// ---------------------------------------------------------------------------------------------
// Lifetimes

TEST_F(Connection, AJackThatGoesIsForgotten) {
    // An input with a drawn, selected cable goes (a rack exchanged its module).
    auto extra = std::make_unique<ACableInput>(style.get(), &bridge, 620, "Extra", ACable::CABLE_TYPE_AUDIO);
    extra->setLocation(140, 30);
    module->addComponent(extra.get());
    manager->registerInputConnector(extra.get(), "Filter");
    load(620, 11.0f);
    // Builds the drawn cable from 620 to outB (11).
    idle(600);
    CableSetView* view = panel->getCableView();
    ASSERT_EQ(view->getCableCount(), 1);
    view->setSelectedCable(view->getCable(0));
    // Destroying the jack drops its parameter registration and its registry entry, and it nulls
    // the cable's key. The cable stays drawn until the next rebuild.
    extra.reset();
    EXPECT_EQ(gui.countRegistrations(620), 0);
    EXPECT_EQ(manager->getAudioInputs().count(620), 0u);
    EXPECT_EQ(view->getCable(0)->getKey(), nullptr);

    fake.calls.clear();
    gui.setParameter(620, 10.0f); // reaches no one
    // The key is handled (it returns true), but the selected cable has no jack left to unplug.
    EXPECT_TRUE(pressKey(VKEY_DELETE));
    EXPECT_TRUE(writes().empty()) << "the cable's jack is gone: nothing to unplug";
    idle(600);
    EXPECT_EQ(view->getCableCount(), 0);

    // An output that goes in the middle of a drag ends the drag.
    press(centre(*outB));
    // Destroying the dragged-from output mid-drag ends the drag and clears the highlights. It also
    // removes the output from the map, so the release writes nothing.
    outB.reset();
    EXPECT_FALSE(manager->isDragging());
    EXPECT_FALSE(in1->isHighlighted());
    release(centre(*in1));
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(manager->getAudioOutputs().count(11), 0u);

    // A menu's jack that goes before the choice.
    auto menuJack =
        std::make_unique<ACableInput>(style.get(), &bridge, 621, "Menu", ACable::CABLE_TYPE_AUDIO);
    manager->registerInputConnector(menuJack.get(), "Filter");
    // Opening the menu records its jack; destroying the jack clears that record.
    manager->connectionMenu(menuJack.get());
    EXPECT_EQ(manager->getMenuJack(), menuJack.get());
    menuJack.reset();
    EXPECT_EQ(manager->getMenuJack(), nullptr);
}

TEST_F(Connection, AModelThatGoesFirstIsForgottenByItsJacks) {
    auto extra = std::make_unique<ACableInput>(style.get(), &bridge, 620, "Extra", ACable::CABLE_TYPE_AUDIO);
    manager->registerInputConnector(extra.get(), "Filter");
    auto other = std::make_unique<ZalkConnectionManager>(&bridge, &gui, nullptr);
    // Each manager registers with gui for parameter 412, so two managers give a count of 2.
    EXPECT_EQ(gui.countRegistrations(412), 2);
    // Registering the jack with other takes it out of manager's registry.
    other->registerInputConnector(extra.get(), "Other");
    EXPECT_EQ(manager->getAudioInputs().count(620), 0u) << "a jack stands in one registry";
    manager->registerInputConnector(extra.get(), "Filter");
    // Destroying other drops its 412 registration. extra, registered with manager again, keeps
    // manager.
    other.reset();
    EXPECT_EQ(gui.countRegistrations(412), 1);
    EXPECT_EQ(extra->getConnectionManager(), manager);
    // Deleting the manager clears both the bridge's pointer and the jacks' pointers to it.
    delete manager;
    manager = nullptr;
    EXPECT_EQ(bridge.getConnectionManager(), nullptr);
    EXPECT_EQ(extra->getConnectionManager(), nullptr);
    extra->mousePressed(10, 10, kLButton); // finds no model, and no failure
    extra.reset();                         // the other jacks go after the model too, in TearDown
}

TEST(ConnectionValue, TruncatesAndKeepsNonsenseOut) {
    struct Case {
        float value;
        int32_t connection;
    };
    // Truncation goes toward zero (10.9 → 10, -0.5 → 0), NaN becomes -1, and ±1e30 is clamped to
    // the int32 limits.
    for (const Case& c : {Case{10.0f, 10}, Case{10.9f, 10}, Case{-1.0f, -1}, Case{-2.0f, -2}, Case{-0.5f, 0},
                          Case{std::nanf(""), -1}, Case{1e30f, INT32_MAX}, Case{-1e30f, INT32_MIN}}) {
        EXPECT_EQ(CableConnectionManager::connectionOf(c.value), c.connection) << c.value;
    }
}

} // namespace
