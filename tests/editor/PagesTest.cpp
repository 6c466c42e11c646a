// The three pages on an open editor: every widget of a layout at its place, on its page and in
// the connection model under its category; one knob per module turned through the frame changes
// its parameter in the instrument (and the sound, where it is heard); the chorus and phaser sets;
// the step, clock, LFO and filter lamps; the joystick labels; the About box; a key held on the
// keyboard while the view switches.
#include "BridgeFakes.h"
#include "PageTestSupport.h"

#include "cables/ACable.h"
#include "cables/ZalkConnectionManager.h"
#include "platform/vstgui/CDrawContext.h"
#include "support/ScriptedSeam.h"
#include "widgets/ADisplay.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AHighlightCadre.h"
#include "widgets/AKeyboard.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

using namespace pagetest;
using PageLayouts::Show;
using PageLayouts::Widget;
using PageLayouts::WidgetKind;

namespace {

// The same three jack kinds as in the layout test.
bool isJackKind(WidgetKind kind) {
    return kind == WidgetKind::Input || kind == WidgetKind::ModulationInput || kind == WidgetKind::Output;
}

// The test is strict, so boxes that only touch do not overlap. A component at x 0 with width 10
// against a box at x 10 gives 10 < 10, which is false.
bool overlaps(const AComponent& c, const PageLayouts::Place& box) {
    return c.getX() < box.x + box.width && box.x < c.getX() + c.getWidth() && c.getY() < box.y + box.height &&
           box.y < c.getY() + c.getHeight();
}

} // namespace

using PagesTest = PageFixture;

// Widget i of a builder's list must correspond to component i. Each component is checked for
// place, container and, for jacks, its registration in the connection manager.
TEST_F(PagesTest, EveryWidgetOfTheLayoutsStandsAtItsPlaceOnItsPageAndInTheConnectionModel) {
    // The static_cast assumes the editor's manager is a CableConnectionManager. The registry
    // getters below depend on that.
    auto* connections = static_cast<CableConnectionManager*>(editor->getConnectionManager());
    ASSERT_NE(connections, nullptr);
    const std::pair<APanel*, const PageBuilder*> pages[] = {{&design(), &design().getBuilder()},
                                                            {&sequencer(), &sequencer().getBuilder()},
                                                            {&keyboard(), &keyboard().getBuilder()}};
    for (const auto& [page, builder] : pages) {
        const std::vector<Widget>& widgets = builder->getWidgets();
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const Widget& w = widgets[i];
            AComponent* c = builder->getComponent(i);
            SCOPED_TRACE(w.keyword + " " + w.name + " " + std::to_string(w.id));
            // Menu-only widgets are built but never put in a container.
            if (w.row->show == Show::MenuOnly) {
                EXPECT_EQ(c->getContainer(), nullptr);
            } else {
                EXPECT_EQ(c->getX(), w.place.x);
                EXPECT_EQ(c->getY(), w.place.y);
                // A zero layout width leaves the size to the widget's style. Keyboards are exempt
                // from even the nonzero check.
                if (w.place.width > 0) {
                    EXPECT_EQ(c->getWidth(), w.place.width);
                    EXPECT_EQ(c->getHeight(), w.place.height);
                } else if (w.row->kind != WidgetKind::Keyboard) {
                    EXPECT_GT(c->getWidth(), 0) << "the style's size";
                }
                // Only Added widgets must be direct children of their page. Other shown modes have
                // their position checked only.
                if (w.row->show == Show::Added) {
                    EXPECT_EQ(c->getContainer(), static_cast<AContainer*>(page));
                }
            }
            if (!isJackKind(w.row->kind)) {
                continue;
            }
            // The component of every jack kind must be an ACable, or the casts below would be
            // invalid.
            auto* jack = dynamic_cast<ACable*>(c);
            ASSERT_NE(jack, nullptr);
            EXPECT_EQ(jack->getCatName(), w.category);
            EXPECT_EQ(jack->getName(), w.name);
            const bool audio = w.row->signal == ACable::CABLE_TYPE_AUDIO;
            if (w.row->kind == WidgetKind::Output) {
                EXPECT_EQ(static_cast<ACableOutput*>(c)->getFlavor(), w.row->flavor);
                // The registry is picked by signal: audio, then trigger, otherwise sync. The
                // output must be registered under its id as this very component.
                const auto& registry = audio ? connections->getAudioOutputs()
                                       : w.row->signal == ACable::CABLE_TYPE_TRIGGER
                                           ? connections->getTriggerOutputs()
                                           : connections->getSyncOutputs();
                ASSERT_TRUE(registry.count(w.id));
                EXPECT_EQ(registry.at(w.id), c);
            } else if (audio) {
                ASSERT_TRUE(connections->getAudioInputs().count(w.id));
                EXPECT_EQ(connections->getAudioInputs().at(w.id), c);
            }
        }
    }

    // No fixed widget of the modules page lies in the racks' boxes.
    for (std::size_t i = 0; i < design().getBuilder().getWidgets().size(); ++i) {
        // Components with no container are not on the page and cannot cover a rack.
        const AComponent& c = *design().getBuilder().getComponent(i);
        if (c.getContainer() == nullptr) {
            continue;
        }
        EXPECT_FALSE(overlaps(c, PageLayouts::Design::kRack2UBox)) << c.getX() << ", " << c.getY();
        EXPECT_FALSE(overlaps(c, PageLayouts::Design::kRack1UBox)) << c.getX() << ", " << c.getY();
    }
}

// Each knob is dragged through the frame. The instrument must then hold the moved value in every
// parameter the knob writes, and the knob must show it after an idle.
TEST_F(PagesTest, TurningOneKnobPerModuleChangesThatModulesParameter) {
    struct Case {
        const char* module;
        int page; // 0 modules, 1 sequencer, 2 keyboard
        WidgetKind kind;
        int id;
        std::vector<int> changed; // the instrument's parameters the knob writes
    };
    const Case cases[] = {
        {"oscillator tune", 0, WidgetKind::DoubleKnob, 62, {62}},
        {"oscillator range", 0, WidgetKind::Knob, 391, {391}},
        {"oscillator driver", 0, WidgetKind::Knob, 932, {63, 74, 85}},
        {"LFO 2", 0, WidgetKind::Knob, 230, {230}},
        {"VCA 2 envelope", 0, WidgetKind::Knob, 10, {10}},
        {"VCA 1", 0, WidgetKind::Knob, 6, {6}},
        {"mixer", 0, WidgetKind::Knob, 195, {195}},
        {"sequencer step", 1, WidgetKind::Knob, 252, {252}},
        {"sequencer clock", 1, WidgetKind::Knob, 236, {236}},
        {"sequencer glide", 1, WidgetKind::Knob, 238, {238}},
        {"filter bank", 1, WidgetKind::Knob, 170, {170}},
        {"delay", 1, WidgetKind::Knob, 275, {275}},
        {"chorus", 1, WidgetKind::Knob, 283, {283}},
        {"keyboard follow", 2, WidgetKind::Knob, 476, {476}},
        {"filter cutoff", 2, WidgetKind::Knob, 47, {47}},
        {"master", 2, WidgetKind::Knob, 343, {343}},
        {"portamento", 2, WidgetKind::Knob, 160, {160}},
        {"voices", 2, WidgetKind::Knob, 315, {315}},
    };
    const PageBuilder* builders[] = {&design().getBuilder(), &sequencer().getBuilder(),
                                     &keyboard().getBuilder()};
    // The chorus is shown so that the chorus knob 283 is on the sequencer page where the drag can
    // reach it.
    instance->setParameter(424, 0.0f); // the chorus shown
    idle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // The knob is looked up by the kind and id of its layout widget.
        AComponent* knob = builders[c.page]->find(c.kind, c.id);
        ASSERT_NE(knob, nullptr);
        const float before = instance->getParameter(c.changed[0]);
        // The drag moves away from the nearer end, so the value stays in 0..1. For 0.3, dy is -40
        // and the value rises by 40/128 to 0.6125; for 0.8, dy is +40 and it falls to 0.4875.
        const int dy = before > 0.5f ? 40 : -40; // up raises the value
        dragKnob(*knob, dy);
        // Linear mode moves 1/128 per pixel, with upward drags raising the value. The driver case
        // expects all three of its ids at this value.
        const float expected = before - static_cast<float>(dy) / 128.0f;
        for (int id : c.changed) {
            EXPECT_NEAR(instance->getParameter(id), expected, 1e-4) << "parameter " << id;
        }
        // The idle hands the new value back to the widgets before the displayed frame is compared.
        idle();
        const int frames = static_cast<AKnob*>(knob)->getStyle()->frames;
        EXPECT_EQ(static_cast<AKnob*>(knob)->getFrame(), c.kind == WidgetKind::DoubleKnob
                                                             ? ADoubleKnob::doubleFrameOf(expected, frames)
                                                             : AKnob::frameOf(expected, frames))
            << "the knob shows the value that came back";
    }
}

TEST_F(PagesTest, TheVcaLevelAndTheMasterVolumeAreHeard) {
    // A playable patch: oscillator 1's sine following keyboard follower 1, into VCA 1, whose
    // envelope the keyboard gate triggers.
    instance->setParameter(468, 0.0f);
    instance->setParameter(469, 0.25f);
    instance->setParameter(470, 60.0f / 127);
    instance->setParameter(496, 0.4f);
    instance->setParameter(660, 2.0f);
    instance->setParameter(699, 77.0f);
    instance->setParameter(6, 0.75f);
    instance->setParameter(342, 0.75f);
    instance->TraitEvenement(60, 100, 0);
    // The first render lets the held note settle, and only the second one is measured.
    renderLevel(8192);
    const double loud = renderLevel(8192);
    ASSERT_GT(loud, 1e-3) << "the patch sounds";

    dragKnob(*design().getBuilder().find(WidgetKind::Knob, 6), 64); // VCA 1 level 0.75 -> 0.25
    renderLevel(8192);
    const double vcaDown = renderLevel(8192);
    // 64 pixels of drag is 64/128 = 0.5, so the level drops from 0.75 to 0.25, and the RMS must
    // more than halve.
    EXPECT_LT(vcaDown, loud * 0.5);

    dragKnob(*keyboard().getBuilder().find(WidgetKind::Knob, 342), 64); // master 0.75 -> 0.25
    renderLevel(8192);
    const double masterDown = renderLevel(8192);
    // The master knob is dragged the same way, from 0.75 to 0.25, on top of the lowered VCA level.
    EXPECT_LT(masterDown, vcaDown * 0.5);
}

TEST_F(PagesTest, ThePitchBendWheelSpringsBackToItsCentreAndTheModulationWheelStays) {
    instance->setParameter(243, 0.5f);
    instance->setParameter(244, 0.5f);
    idle();
    AComponent& pitch = *keyboard().getBuilder().find(WidgetKind::Knob, 243);
    AComponent& modulation = *keyboard().getBuilder().find(WidgetKind::Knob, 244);
    dragKnob(pitch, -51); // 0.5 + 51 / 128: about 0.9
    EXPECT_NEAR(instance->getParameter(243), 0.898f, 1e-3);
    // The first idle after the release starts the spring-back at the current clock time.
    pitch.idle();
    clock.advance(100);
    pitch.idle();
    // A linear return from 0.898 to 0.5 over 200 ms sits at 0.699 at 100 ms.
    EXPECT_NEAR(instance->getParameter(243), 0.7f, 0.01) << "half way after 100 ms";
    // 100 + 101 = 201 ms, just past the 200 ms return.
    clock.advance(101);
    pitch.idle();
    // An exact comparison, so the return must land on 0.5 itself.
    EXPECT_EQ(instance->getParameter(243), 0.5f) << "at the centre after 200 ms";

    // The same 0.398 raise as the pitch wheel gets. 500 ms is well past the pitch wheel's return
    // time.
    dragKnob(modulation, -51);
    clock.advance(500);
    modulation.idle();
    EXPECT_NEAR(instance->getParameter(244), 0.898f, 1e-3) << "the modulation wheel stays where it is left";
}

TEST_F(PagesTest, TheChorusOrThePhaserSetFollowsTheStoredChoiceAndItsTitleFlipsIt) {
    // all_of is true on an empty set, which is why the chorus set's size is checked separately.
    auto inPage = [&](const std::vector<AComponent*>& set) {
        return std::all_of(set.begin(), set.end(), [&](AComponent* c) {
            return c->getContainer() == static_cast<AContainer*>(&sequencer());
        });
    };
    auto outOfPage = [&](const std::vector<AComponent*>& set) {
        return std::all_of(set.begin(), set.end(),
                           [](AComponent* c) { return c->getContainer() == nullptr; });
    };
    instance->setParameter(424, 0.0f);
    idle();
    EXPECT_EQ(sequencer().getEffectShown(), ZalkSequencerPanel::kChorus);
    EXPECT_TRUE(inPage(sequencer().getChorusSet()));
    EXPECT_TRUE(outOfPage(sequencer().getPhaserSet()));
    EXPECT_EQ(sequencer().getChorusSet().size(), 7u);
    EXPECT_EQ(sequencer().getHighlightFrame()->getX(), 913);

    // The title zone (900..939, 5..24) flips the stored choice; the swap comes back with it.
    click(sequencer(), 920, 10);
    EXPECT_EQ(instance->getParameter(424), 1.0f);
    idle();
    EXPECT_EQ(sequencer().getEffectShown(), ZalkSequencerPanel::kPhaser);
    EXPECT_TRUE(inPage(sequencer().getPhaserSet()));
    EXPECT_TRUE(outOfPage(sequencer().getChorusSet()));
    EXPECT_EQ(sequencer().getHighlightFrame()->getWidth(), 49);

    // A stored 0.7 shows the phaser, and a click from it leaves the phaser: 1.
    instance->setParameter(424, 0.5f);
    idle();
    EXPECT_EQ(sequencer().getEffectShown(), ZalkSequencerPanel::kChorus) << "0.5 is the chorus";
    instance->setParameter(424, 0.7f);
    idle();
    EXPECT_EQ(sequencer().getEffectShown(), ZalkSequencerPanel::kPhaser);
    // The zone's far corner still counts. From the phaser the click stores 1, so it does not flip
    // back to 0.
    click(sequencer(), 939, 24);
    EXPECT_EQ(instance->getParameter(424), 1.0f);
    // A NaN stored value must leave the shown effect unchanged.
    instance->setParameter(424, std::nanf(""));
    idle();
    EXPECT_EQ(sequencer().getEffectShown(), ZalkSequencerPanel::kPhaser) << "not a number changes nothing";

    // Outside the zone a press reaches the widgets: the dry knob is a child either way.
    AComponent* dry = sequencer().getBuilder().find(WidgetKind::Knob, 286);
    EXPECT_EQ(dry->getContainer(), static_cast<AContainer*>(&sequencer()));
    const float before = instance->getParameter(286);
    dragKnob(*dry, before > 0.5f ? 40 : -40);
    EXPECT_NE(instance->getParameter(286), before);
}

TEST_F(PagesTest, TheEffectAreaShowsTheBackgroundOfTheEffectShown) {
    // Each image is drawn with the sequencer page shown and one idle done, over the whole 1016 x
    // 646 frame, and then copied.
    auto draw = [&] {
        content->setPage(ZalkPanel::SEQUENCER_PAGE, false);
        idle();
        CFrame* frame = editor->getFrame();
        COffscreenContext image(frame, 1016, 646, kBlackCColor);
        frame->drawRect(&image, CRect(0, 0, 1016, 646));
        return image.getImage().createCopy();
    };
    instance->setParameter(424, 0.0f);
    idle();
    const juce::Image chorus = draw();
    instance->setParameter(424, 1.0f);
    idle();
    const juce::Image phaser = draw();
    // The window point of a page point, at scroll offset 0.
    auto at = [](const juce::Image& image, int px, int py) { return image.getPixelAt(14 + px, 9 + py + 24); };
    // This samples 45 x 148 = 6660 pixels inside the effect area, of which more than 100 must
    // differ.
    int differing = 0;
    for (int y = 20; y < 316; y += 2) {
        for (int x = 897; x < 987; x += 2) {
            differing += at(chorus, x, y) != at(phaser, x, y);
        }
    }
    EXPECT_GT(differing, 100) << "the effect area changes with the effect";
    // 55 x 74 = 4070 samples outside the effect area, and every one must be identical between the
    // two images.
    for (int y = 20; y < 316; y += 4) {
        for (int x = 560; x < 780; x += 4) {
            ASSERT_EQ(at(chorus, x, y), at(phaser, x, y)) << "outside the effect area at " << x << ", " << y;
        }
    }
}

// The panel is built here over a fake engine status, so the test sets the step and pulse directly,
// apart from the fixture's pages.
TEST_F(PagesTest, TheStepAndClockLampsFollowTheEngineAndNoOtherStepIndexesTheLamps) {
    bridgefakes::FakeEngineStatus engine;
    ZalkSequencerPanel page(&bridge(), &engine);
    auto lit = [&] {
        std::vector<int> on;
        for (int s = 0; s < PageLayouts::Sequencer::kStepCount; ++s) {
            if (page.getStepLamp(s)->getState() != 0) {
                on.push_back(s);
            }
        }
        return on;
    };
    // Right after construction only step 0 is lit.
    EXPECT_EQ(lit(), std::vector<int>{0}) << "step 1 lit at build";
    engine.step = 3;
    page.idle();
    clock.advance(200); // past the lamps' hold
    page.idle();
    EXPECT_EQ(lit(), std::vector<int>{3});
    engine.step = 6;
    page.idle();
    clock.advance(200);
    page.idle();
    EXPECT_EQ(lit(), std::vector<int>{6});
    // These steps are outside 0..kStepCount-1, including one near the int minimum. Each must be
    // ignored, with the lamps and the last step shown staying at 6.
    for (int outside : {8, -1, 1000, -2147483647}) {
        engine.step = outside;
        page.idle();
        clock.advance(200);
        page.idle();
        EXPECT_EQ(lit(), std::vector<int>{6}) << outside;
        EXPECT_EQ(page.getLastStepShown(), 6);
    }
    // The clock lamp is off until the fake's sequencerStatus becomes 1, and one idle then lights
    // it.
    EXPECT_EQ(page.getClockLamp()->getState(), 0);
    engine.sequencerStatus = 1;
    page.idle();
    EXPECT_EQ(page.getClockLamp()->getState(), 1) << "the clock lamp shows the sequencer's pulse";
}

TEST_F(PagesTest, TheLfoAndHostInputLampsFollowTheEngine) {
    // A sound on the left host input only.
    renderLevel(4 * kBlock, 0.5f, 0.0f);
    design().idle();
    EXPECT_EQ(design().getInputLamp(0)->getState(), 1);
    EXPECT_EQ(design().getInputLamp(1)->getState(), 0);
    // The input queue still hands out the sound for a while; then silence puts the lamp out.
    renderLevel(16 * kBlock);
    design().idle();
    renderLevel(4 * kBlock);
    clock.advance(200); // past the lamp's hold
    design().idle();
    EXPECT_EQ(design().getInputLamp(0)->getState(), 0) << "silence puts it out";

    // LFO 2 at its fastest pulses within a second of sound; each pulse is read once.
    instance->setParameter(386, 0.0f); // free running
    instance->setParameter(230, 1.0f);
    bool lit = false;
    // At most 100 blocks, which is 51200 frames or about 1.16 s at 44100 Hz. The loop stops at the
    // first idle that sees the lamp lit.
    for (int block = 0; block < 100 && !lit; ++block) {
        renderLevel(kBlock);
        design().idle();
        lit = design().getLfoLamp()->getState() != 0;
    }
    EXPECT_TRUE(lit);
}

TEST_F(PagesTest, TheFilterLampsShowWhetherTheFiltersAudioInputsAreConnected) {
    for (int id : PageLayouts::Keyboard::kFilterInputs) {
        // With every filter input at -1, all three lamps must be off once the hold has passed.
        instance->setParameter(id, -1.0f);
    }
    idle();
    clock.advance(200); // past the lamps' hold
    idle();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(keyboard().getFilterLamp(k)->getState(), 0);
    }
    // Setting id 582 lights lamp 1 alone. Resetting it to -1 puts it out again after the hold.
    instance->setParameter(582, 2.0f);
    idle();
    EXPECT_EQ(keyboard().getFilterLamp(1)->getState(), 1);
    EXPECT_EQ(keyboard().getFilterLamp(0)->getState(), 0);
    instance->setParameter(582, -1.0f);
    idle();
    clock.advance(200);
    idle();
    EXPECT_EQ(keyboard().getFilterLamp(1)->getState(), 0);
}

TEST_F(PagesTest, TheJoystickLabelsNameTheInputsTheirOutputsFeedEveryTwelfthIdle) {
    ZalkKeyboardPanel& page = keyboard();
    // Bring the count back to 0: the idle that relabels.
    while (page.getIdleCounter() != 0) {
        page.idle();
    }
    instance->setParameter(664, 117.0f); // mixer "In 1" <- joystick 1 X
    idle();                              // the value reaches the widgets (one page idle more)
    // The loop steps to the next relabelling idle, which must then show "In 1" on pad 0 and
    // nothing on pad 3.
    while (page.getIdleCounter() != 0) {
        page.idle();
    }
    EXPECT_STREQ(page.getPad(0)->getText(), "In 1");
    EXPECT_STREQ(page.getPad(3)->getText(), "");

    instance->setParameter(664, -1.0f);
    instance->setParameter(665, 117.0f); // "In 2"
    // After 11 idles the label is still the old one. The twelfth reaches the relabelling idle.
    for (int i = 0; i < 11; ++i) {
        page.idle();
    }
    EXPECT_STREQ(page.getPad(0)->getText(), "In 1") << "not before the twelfth idle";
    page.idle();
    EXPECT_STREQ(page.getPad(0)->getText(), "In 2");
}

TEST_F(PagesTest, TheAboutBoxShowsOurProductText) {
    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam scoped(seam);
    // The click goes through the frame, and the seam records the resulting GUI request so that it
    // can be read back.
    click(keyboard(), 886 + 45, 115 + 15);
    ASSERT_EQ(seam.requests().size(), 1u);
    EXPECT_EQ(seam.requests()[0].kind, "message");
    EXPECT_EQ(seam.requests()[0].title, "Fluxgrid");
    const std::string& text = seam.requests()[0].message;
    // rfind with position 0 tests whether the text starts with the given prefix.
    EXPECT_EQ(text.rfind("2.6.3   64-bit\nFluxgrid by Pelmora\n(", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')');
}

TEST_F(PagesTest, AKeyHeldWhileTheViewSwitchesEndsItsNote) {
    content->setPage(ZalkPanel::KEYBOARD_PAGE, false);
    AKeyboard& keys = *keyboard().getKeyboard();
    // A press in the keyboard's window point. Key index 4 is reported as current.
    CPoint where = windowPoint(keys, 2 * 22 + 10, 100); // the white key of E, note 40
    press(where);
    EXPECT_EQ(keys.getCurrentKey(), 4);
    idle();
    EXPECT_TRUE(keys.isLit(4)) << "the instrument plays it";

    VstKeyCode keypad1{0, VKEY_NUMPAD1, 0};
    // True means the editor handled the key. Keypad 1 switches to the modules page.
    EXPECT_TRUE(editor->onKeyDown(keypad1));
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::DESIGN_PAGE);
    // The page switch itself ends the held note before any idle happens.
    EXPECT_EQ(keys.getCurrentKey(), -1) << "the switch ended the note";
    idle();
    EXPECT_FALSE(keys.isLit(4)) << "the instrument ended it";

    // The release that follows plays nothing.
    release(where);
    // The release after the switch must neither start nor light a note.
    idle();
    EXPECT_FALSE(keys.isLit(4));
    EXPECT_EQ(keys.getCurrentKey(), -1);
}
