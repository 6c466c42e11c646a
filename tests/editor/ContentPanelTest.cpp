// The content panel in the editor opened without a display: window heights in steps of 40, the
// reduced page and its remembered height, deferred and immediate page switches, the keys, the
// pages and racks it holds, and opening and closing it repeatedly.
#include "EditorTestSupport.h"

#include "cables/ACable.h"
#include "cables/Cable.h"
#include "cables/CableConnectionManager.h"
#include "cables/CableSetView.h"
#include "editor/EditorContent.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkPanel.h"
#include "editor/racks/Racks.h"
#include "editor/racks/ZalkFilterPanel.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CBaseObject.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "widgets/AFrame.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using fluxtest::preferences;

class ContentPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a build directory given, bitmaps come from the built bundle's resources; otherwise
        // the folder is left as it is.
        if (const char* build = std::getenv("FLUXGRID_BUILD_DIR")) {
            kit::setResourcesFolder(std::string(build) + "/ZalkFluxgrid2.vst/Resources");
        }
        // A height stored by an earlier test would change the starting height, so it is removed
        // and each test opens at 646.
        preferences().removeValue(DuzirazZalkPrefs::kZFGPrefWindowHeight);
        instance = fluxtest::makeInstance<CDuziraz>(true);
        editor = fluxtest::editorOf(*instance);
        // A null parent opens the editor without a display.
        ASSERT_TRUE(editor->open(nullptr));
        content = dynamic_cast<ZalkPanel*>(editor->getContentPanel());
        ASSERT_NE(content, nullptr);
        host = editor->getWidgetHost();
    }
    void TearDown() override {
        editor->close();
        instance.reset();
        // Cleared so the next test starts from the default resources folder.
        kit::setResourcesFolder("");
    }

    int storedHeight() {
        // Reads 0 when no height is stored.
        return preferences().getPrefValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, "0").getIntValue();
    }
    VstKeyCode key(unsigned char virt) { return VstKeyCode{0, virt, 0}; }

    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost fakeHost;
    fluxtest::ManualClock clock;
    fluxtest::InstancePtr<CDuziraz> instance;
    ZalkEditor* editor = nullptr;
    ZalkPanel* content = nullptr;
    AFrame* host = nullptr;
};

TEST_F(ContentPanelTest, HeightsMoveInStepsOf40BetweenTheirEnds) {
    ASSERT_EQ(content->getWindowHeight(), 646);
    std::vector<int> heights;
    for (int i = 0; i < 7; ++i) {
        content->sizeDown();
        heights.push_back(content->getWindowHeight());
    }
    // Each sizeDown takes 40 off down to a floor of 400: 446 less 40 gives 406, and 406 less 40 is
    // held at 400.
    EXPECT_EQ(heights, (std::vector<int>{606, 566, 526, 486, 446, 406, 400}));
    EXPECT_EQ(host->getViewHeight(), 400);
    // The new height is also stored in the preferences.
    EXPECT_EQ(storedHeight(), 400);
    // From 400, 24 steps of 40 reach exactly 1360, the upper end.
    for (int i = 0; i < 24; ++i) {
        content->sizeUp();
    }
    EXPECT_EQ(content->getWindowHeight(), 1360);
    EXPECT_EQ(host->getViewHeight(), 1360);
}

TEST_F(ContentPanelTest, ReducedPageShowsTheKeyboardAloneAndGivesTheHeightBack) {
    content->sizeUp(); // 686
    content->setPage(ZalkPanel::REDUCED_PAGE, false);
    // The reduced page shrinks the host to 348, locks scrolling and shows the content from 1013,
    // where the keyboard page begins.
    EXPECT_EQ(host->getViewHeight(), 348);
    EXPECT_FALSE(host->isScrollEnabled());
    EXPECT_EQ(host->getScrollOffset(), 1013);
    content->sizeUp();
    content->sizeDown();
    EXPECT_EQ(content->getWindowHeight(), 686) << "sizes stay while reduced";
    content->setSizeHeight(500); // any resize, to see that a second reduced page does not resize
    content->setPage(ZalkPanel::REDUCED_PAGE, false);
    // Already reduced, so the host keeps the 500 just set.
    EXPECT_EQ(host->getViewHeight(), 500);

    // Leaving the reduced page gives back the height from before it, 686, not the 500 set
    // meanwhile, and unlocks scrolling at the top.
    content->setPage(ZalkPanel::SEQUENCER_PAGE, false);
    EXPECT_EQ(host->getViewHeight(), 686);
    EXPECT_TRUE(host->isScrollEnabled());
    EXPECT_EQ(host->getScrollOffset(), 0);

    content->setPage(ZalkPanel::REDUCED_PAGE, false);
    content->setPage(0, false); // no page: the height comes back, nothing else changes
    EXPECT_EQ(content->getCurrentPage(), 0);
    EXPECT_EQ(host->getViewHeight(), 686);
    EXPECT_FALSE(host->isScrollEnabled());
}

TEST_F(ContentPanelTest, DeferredSwitchesWaitForTheIdleAndKeysSwitchAtOnce) {
    // Two deferred requests before an idle: the page stays until the idle, and only the later
    // request is applied.
    content->setPage(ZalkPanel::SEQUENCER_PAGE, true);
    content->setPage(ZalkPanel::KEYBOARD_PAGE, true);
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::DESIGN_PAGE);
    content->idle();
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::KEYBOARD_PAGE);
    // The widget host keeps the offset within the content: 1360 less the 622 pixels it shows.
    const int lowest = 1360 - (646 - 24);
    EXPECT_EQ(host->getScrollOffset(), lowest);
    EXPECT_FALSE(content->isPagePending());

    // Numpad keys switch pages at once, without an idle; the design page shows at offset 322 and
    // the keyboard page at the lowest offset.
    struct {
        unsigned char virt;
        int page;
        int offset;
    } keys[] = {{VKEY_NUMPAD2, ZalkPanel::SEQUENCER_PAGE, 0},
                {VKEY_NUMPAD1, ZalkPanel::DESIGN_PAGE, 322},
                {VKEY_NUMPAD3, ZalkPanel::KEYBOARD_PAGE, lowest}};
    for (const auto& k : keys) {
        VstKeyCode code = key(k.virt);
        EXPECT_TRUE(content->onKeyDown(code));
        EXPECT_EQ(content->getCurrentPage(), k.page);
        EXPECT_EQ(host->getScrollOffset(), k.offset);
    }
    VstKeyCode plus = key(VKEY_ADD);
    // The plus key is handled too, while F1 is not.
    EXPECT_TRUE(content->onKeyDown(plus));
    VstKeyCode other = key(VKEY_F1);
    EXPECT_FALSE(content->onKeyDown(other));
}

TEST_F(ContentPanelTest, HoldsThePagesAndTheRacksOfTheModulesPage) {
    APanel* design = content->getDesignPage();
    EXPECT_EQ(design->getContainer(), content);
    // The modules page spans content rows 332 to 1012, ending just above the keyboard page at
    // 1013.
    EXPECT_EQ(design->getY(), 332);
    EXPECT_EQ(design->getHeight(), 681);
    EXPECT_EQ(content->getSequencerPage()->getY(), 9);
    EXPECT_EQ(content->getKeyboardPage()->getY(), 1013);
    EXPECT_EQ(content->getComponents().front(), design) << "the modules page first";
    EXPECT_EQ(content->getRack2U()->getContainer(), design);
    EXPECT_EQ(content->getRack1U()->getX(), 508);
    EXPECT_EQ(editor->getGuiBridge()->getCabledPanel(), content);
    EXPECT_EQ(editor->getGuiBridge()->getRootPanel(), content);
    // Content coordinates of a slot: the 2U rack's slot 1 lies at (3 + 28 + 120, 332 + 11).
    EXPECT_EQ(content->getRack2U()->getCurrent(1)->getAbsolutePosX(false), 151);
    EXPECT_EQ(content->getRack2U()->getCurrent(1)->getAbsolutePosY(false), 343);
}

TEST_F(ContentPanelTest, ASlotValueFromTheInstanceShowsAtTheNextIdle) {
    const int before = content->getRack2U()->getModuleIndex(0);
    // The slot must hold another module first, or the change could not be seen.
    ASSERT_NE(before, 3);
    instance->setParameter(412, 3.0f); // LFO
    instance->setParameter(457, 0.0f); // filter 2, type 0
    EXPECT_EQ(content->getRack2U()->getModuleIndex(0), before) << "nothing before the idle";
    // The editor's idle carries the instance values to the rack slots.
    editor->idle();
    EXPECT_EQ(content->getRack2U()->getModuleIndex(0), 3);
    EXPECT_EQ(static_cast<ZalkFilterPanel*>(content->getRack2U()->getModule(1))->getType(), 0);
    // The LFO's jacks now answer the connection model's hit test.
    CableConnectionManager* manager = editor->getConnectionManager();
    ASSERT_NE(manager, nullptr);
    // After the slot change the LFO's jacks are placed, so a hit test at the centre of output 94
    // must find that very jack.
    ACableOutput* sine = manager->getAudioOutputs().at(94);
    EXPECT_EQ(manager->getOutputConnectorAt(sine->getCentreX(), sine->getCentreY()), sine);
}

// A module that leaves the racks takes its cables along: they are unplugged in the instance and
// no longer drawn; a cable set later on a module that no slot shows is not drawn either, and
// shows again with the module.
TEST_F(ContentPanelTest, CablesOfAModuleThatNoSlotShowsAreNeitherConnectedNorDrawn) {
    CableSetView* view = content->getCableView();
    auto settle = [&] { // the values applied, then a rebuild of the cables
        // Seven idles, each 100 ms later on the manual clock, give both steps time to happen.
        for (int i = 0; i < 7; ++i) {
            clock.advance(100);
            editor->idle();
        }
    };
    constexpr int kLfoFm = 714, kFeed = 10;
    const CableKey* fm = editor->getConnectionManager()->getAudioInputs().at(kLfoFm);
    // Counts only drawn cables whose key is the FM input's, so other cables in the view do not
    // affect the result.
    auto drawn = [&] {
        int n = 0;
        for (int32_t i = 0; i < view->getCableCount(); ++i) {
            n += view->getCable(i)->getKey() == fm;
        }
        return n;
    };
    for (const float leaving : {-1.0f, 5.0f}) { // Empty, then the formant filter in its place
        SCOPED_TRACE(leaving);
        instance->setParameter(412, 3.0f); // the LFO
        instance->setParameter(kLfoFm, static_cast<float>(kFeed));
        settle();
        ASSERT_EQ(drawn(), 1);
        // Taking the LFO out of the slot must also unplug its FM input in the instance.
        instance->setParameter(412, leaving);
        settle();
        EXPECT_EQ(instance->getParameter(kLfoFm), -1.0f) << "unplugged in the instance";
        EXPECT_EQ(drawn(), 0);
    }
    instance->setParameter(kLfoFm, static_cast<float>(kFeed)); // on the hidden LFO
    settle();
    EXPECT_EQ(drawn(), 0) << "no cable to a jack that is not shown";
    // A different slot now shows the LFO, so the connection stored while it was hidden is drawn
    // again.
    instance->setParameter(414, 3.0f);
    settle();
    EXPECT_EQ(drawn(), 1) << "the module shows again with its cable";
}

TEST(ContentPanelLifetime, OpenAndCloseRepeatedlyLeavesNothingBehind) {
    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost fakeHost;
    const long liveBefore = CBaseObject::getLiveCount();
    {
        auto instance = fluxtest::makeInstance<CDuziraz>(true);
        instance->setParameter(412, 0.0f);
        instance->setParameter(417, 8.0f);
        ZalkEditor* editor = fluxtest::editorOf(*instance);
        editor->open(nullptr);
        editor->close();
        // The first open fills the bitmap cache, which outlives the editor, so the baseline for
        // the repeated rounds is taken after it.
        const long liveWithCache = CBaseObject::getLiveCount();
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(editor->open(nullptr));
            // Each round sets one of slots 412 to 415 to a value from 0 to 6, so the rounds open
            // with different modules.
            instance->setParameter(412 + round % 4, static_cast<float>(round % 7));
            editor->idle();
            editor->close();
        }
        EXPECT_EQ(CBaseObject::getLiveCount(), liveWithCache);
        // With every editor closed no bridge is registered and the shared styles are gone.
        EXPECT_EQ(ZalkGuiInterface::getRegisterCount(), 0);
        EXPECT_FALSE(ZalkGuiInterface::hasStyles());
    }
    // Destroying the instance releases the rest, down to the count from before it was made.
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore);
}

} // namespace
