// MIDI learn through the whole instance: the toolbar's learn button, a click on a knob of the open
// editor, controllers fed through the instance's MIDI input, the editor's idle, the window that
// follows, the parameter the learnt controller then drives; edits made by hand in the window as
// the control-map file holds them once the repository is written; and many windows opened and
// closed in one editor's life.
#include "EditorTestSupport.h"

#include "editor/ZalkBar.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "editor/learn/AMidiLearnPanel.h"
#include "editor/learn/AMidiLearnWindow.h"
#include "midimap/ControlManager.h"
#include "midimap/ControlMapClient.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CFrame.h"
#include "plugin/MidiTestSupport.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "support/ScriptedSeam.h"
#include "widgets/ADisplay.h"
#include "widgets/AFrame.h"
#include "widgets/AKnob.h"
#include "widgets/ASlider.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using fluxtest::editorOf;

// Knobs on the modules page: content (x, 400) shows at window (x, 102) with the page scrolled in.
constexpr int kKnobY = 400;
constexpr int kScroll = 322;
constexpr int kToolbar = 24;
constexpr CPoint kLearnButton(840, 12);

struct Row {
    std::string type;
    int id;
    int param;
    double min;
    double max;
};

class LearnEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* build = std::getenv("FLUXGRID_BUILD_DIR")) {
            kit::setResourcesFolder(std::string(build) + "/ZalkFluxgrid2.vst/Resources");
        }
        Singleton<juce_zfgPreferencesManagerImplementation>::getInstance()->removeValue(
            DuzirazZalkPrefs::kZFGPrefWindowHeight);
        std::filesystem::create_directories(controlFolder());
        std::ofstream(controlFolder() / "Live.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map "
                                                       "name=\"Live\" id=\"0\"><map name=\"map\"/></map>\n";
    }
    void TearDown() override {
        closeInstance();
        kit::setResourcesFolder("");
    }

    std::filesystem::path controlFolder() const { return data.path() / "ZalkFluxgrid2" / "control"; }

    // A new instance (the process's only one, so it opens the control folder and selects Live),
    // its editor open, and knobs for `params` at content (100 + 200 i, 400).
    void openInstance(std::vector<int> params) {
        instance = fluxtest::makeInstance<CDuziraz>(true);
        editor = editorOf(*instance);
        ASSERT_TRUE(editor->open(nullptr));
        instance->dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
        addKnobs(params);
    }
    // Knobs for `params` at content (100 + 200 i, 400) of the open editor.
    void addKnobs(const std::vector<int>& params) {
        APanel* content = editor->getContentPanel()->panel();
        for (std::size_t i = 0; i < params.size(); ++i) {
            auto knob =
                std::make_unique<AKnob>(ZalkGuiInterface::getKnobStyle(0), bridge(), params[i], -1, true);
            knob->setLocation(100 + 200 * static_cast<int>(i), kKnobY);
            content->addComponent(knob.get());
            knobs.push_back(std::move(knob));
        }
    }
    // A new session with a knob for parameter 10, learning on at the toolbar and the knob
    // clicked: the window shows for 10.
    void openWindowOnKnob() {
        openInstance({10});
        click(kLearnButton);
        click(knobAt(0));
        ASSERT_NE(window(), nullptr);
        ASSERT_EQ(panel()->getParameter(), 10);
    }
    // The editor closes and the instance goes; the repository, losing its last user, writes the
    // control folder.
    void closeInstance() {
        if (!instance) {
            return;
        }
        knobs.clear();
        editor->close();
        instance.reset();
        editor = nullptr;
    }

    ZalkInterface* bridge() const { return editor->getInstrumentBridge(); }
    ControlMapClient& client() const { return *bridge()->getControlMapClient(); }
    AMidiLearnWindow* window() const { return bridge()->getLearnWindow(); }
    AMidiLearnPanel* panel() const { return window()->getPanel(); }

    void click(CPoint where) {
        CFrame* frame = editor->getFrame();
        frame->onMouseDown(where, kLButton);
        frame->onMouseUp(where, 0);
    }
    void drag(CPoint from, CPoint to) {
        CFrame* frame = editor->getFrame();
        frame->onMouseDown(from, kLButton);
        frame->onMouseMoved(to, kLButton);
        frame->onMouseUp(to, 0);
    }
    CPoint knobAt(int i) const { return CPoint(110 + 200 * i, kKnobY - kScroll + kToolbar + 10); }
    // The point (window coordinates) at (dx, dy) inside a child of the learn panel.
    CPoint inside(AComponent* child, int dx = 2, int dy = 2) const {
        const int x = window()->getAbsolutePosX(true) + AMidiLearnWindow::kPanelX + child->getX() + dx;
        const int y = window()->getAbsolutePosY(true) + AMidiLearnWindow::kPanelY + child->getY() + dy;
        return CPoint(x, y);
    }
    void pick(AChoice* choice, long index) {
        seam.pickEntry({index});
        click(inside(choice));
    }
    // Control Changes through the instance's MIDI input, as the host's audio thread sends them.
    void controllers(std::vector<std::pair<int, int>> changes) {
        fluxtest::ListeMidi list;
        for (auto [controller, value] : changes) {
            list.ajoute(0xB0, static_cast<unsigned char>(controller), static_cast<unsigned char>(value));
        }
        instance->dispatcher(effProcessEvents, 0, 0, list.liste(), 0.0f);
    }
    // `blocks` engine blocks of 44 samples: one smoothing step each.
    void render(int blocks) {
        std::vector<float> left(44), right(44);
        float* outputs[2] = {left.data(), right.data()};
        AEffect* effect = instance->getAeffect();
        for (int i = 0; i < blocks; ++i) {
            effect->processReplacing(effect, nullptr, outputs, 44);
        }
    }
    // Two idles of the host, a redraw apart: the first applies what was learnt, the second
    // draws the tree, the window's panel included.
    void idles() {
        editor->idle();
        clock.advance(40);
        editor->idle();
        clock.advance(40);
    }

    // The rows of the configuration file Live.xml.
    std::vector<Row> rowsOnDisk() const {
        std::vector<Row> rows;
        const auto xml = juce::XmlDocument::parse(juce::File((controlFolder() / "Live.xml").string()));
        if (!xml) {
            return rows;
        }
        for (auto* inner : xml->getChildWithTagNameIterator("map")) {
            for (auto* control : inner->getChildWithTagNameIterator("control")) {
                for (auto* entry : control->getChildWithTagNameIterator("entry")) {
                    rows.push_back({control->getStringAttribute("type").toStdString(),
                                    control->getIntAttribute("id"), entry->getIntAttribute("param"),
                                    entry->getDoubleAttribute("min"), entry->getDoubleAttribute("max")});
                }
            }
        }
        return rows;
    }

    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
    fluxtest::ManualClock clock;
    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam useSeam{seam};
    fluxtest::InstancePtr<CDuziraz> instance;
    ZalkEditor* editor = nullptr;
    std::vector<std::unique_ptr<AKnob>> knobs;
};

TEST_F(LearnEndToEndTest, LearnsACCAndAnNRPNFromTheMidiInputAndTheyDriveTheirParameters) {
    openInstance({10, 11});
    ASSERT_NE(client().mCurrentMap, nullptr) << "Live is the default configuration";

    click(kLearnButton);
    ASSERT_TRUE(client().mLearnMode) << "the toolbar's learn button";
    click(knobAt(0));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(editor->getContentPanel()->panel()->getWindow(), window());
    EXPECT_EQ(panel()->getParameter(), 10);
    EXPECT_STREQ(panel()->getStateDisplay()->getText(), "UNASSIGNED");

    // Controller 20 moves on the MIDI input: queued, assigned at the next idle, shown.
    controllers({{20, 64}});
    EXPECT_EQ(client().getControlId(10), -1);
    idles();
    EXPECT_EQ(client().getControlType(10), kTypeCC);
    EXPECT_EQ(client().getControlId(10), 20);
    EXPECT_STREQ(panel()->getStateDisplay()->getText(), "ASSIGNED");
    EXPECT_EQ(panel()->getCCChoice()->getIndex(), 20);

    // The same controller now drives parameter 10, smoothed block by block.
    controllers({{20, 127}});
    render(300);
    EXPECT_GT(instance->getParameter(10), 0.9f);
    controllers({{20, 0}});
    render(300);
    EXPECT_LT(instance->getParameter(10), 0.1f);

    // The second knob learns an NRPN: 99 = 1, 98 = 2, then data entry, is NRPN 130.
    click(knobAt(1));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(panel()->getParameter(), 11);
    controllers({{99, 1}, {98, 2}, {6, 100}});
    idles();
    EXPECT_EQ(client().getControlType(11), kTypeNRPN);
    EXPECT_EQ(client().getControlId(11), 128 + 130);
    EXPECT_TRUE(panel()->getMSBChoice()->isVisible());
    EXPECT_EQ(panel()->getMSBChoice()->getIndex(), 1);
    EXPECT_EQ(panel()->getLSBChoice()->getIndex(), 2);
    EXPECT_EQ(panel()->getNRPNToggle()->getStatus(), 1);
    controllers({{6, 127}});
    render(300);
    EXPECT_GT(instance->getParameter(11), 0.9f);
    EXPECT_LT(instance->getParameter(10), 0.1f) << "controller 20 did not move";
    EXPECT_EQ(client().getControlId(10), 20) << "the first knob kept its controller";

    // Learning off through the toolbar closes the window; controllers then learn nothing.
    click(kLearnButton);
    EXPECT_FALSE(client().mLearnMode);
    EXPECT_EQ(editor->getContentPanel()->panel()->getWindow(), nullptr);
    controllers({{21, 5}});
    idles();
    EXPECT_EQ(client().getControlId(11), 128 + 130);
}

TEST_F(LearnEndToEndTest, HandMadeChoicesClearAndRangeReachTheConfigurationFile) {
    // A controller chosen by hand.
    ASSERT_NO_FATAL_FAILURE(openWindowOnKnob());
    pick(panel()->getCCChoice(), 7);
    EXPECT_STREQ(panel()->getStateDisplay()->getText(), "ASSIGNED");
    closeInstance();
    std::vector<Row> rows = rowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, "cc");
    EXPECT_EQ(rows[0].id, 7);
    EXPECT_EQ(rows[0].param, 10);
    EXPECT_EQ(rows[0].min, 0.0);
    EXPECT_EQ(rows[0].max, 1.0);

    // The range, in a new session that reads the file back.
    ASSERT_NO_FATAL_FAILURE(openWindowOnKnob());
    EXPECT_EQ(panel()->getCCChoice()->getIndex(), 7);
    EXPECT_STREQ(panel()->getStateDisplay()->getText(), "ASSIGNED");
    const CPoint minAt = inside(panel()->getMinSlider(), 11, 40);
    drag(minAt, CPoint(minAt.x, minAt.y - 32)); // a quarter of the range up from 0
    const CPoint maxAt = inside(panel()->getMaxSlider(), 11, 10);
    drag(maxAt, CPoint(maxAt.x, maxAt.y + 32)); // a quarter down from 1
    idles();
    EXPECT_FLOAT_EQ(panel()->getMinimum(), 0.25f);
    EXPECT_FLOAT_EQ(panel()->getMaximum(), 0.75f);
    closeInstance();
    rows = rowsOnDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 7);
    EXPECT_DOUBLE_EQ(rows[0].min, 0.25);
    EXPECT_DOUBLE_EQ(rows[0].max, 0.75);

    // Clear.
    ASSERT_NO_FATAL_FAILURE(openWindowOnKnob());
    click(inside(panel()->getClearButton()));
    EXPECT_STREQ(panel()->getStateDisplay()->getText(), "UNASSIGNED");
    closeInstance();
    EXPECT_TRUE(rowsOnDisk().empty());
}

TEST_F(LearnEndToEndTest, FiftyWindowsOpenedAndClosedAreEachFreedOnceAndNoneOutlivesItsEditor) {
    const long liveBefore = CBaseObject::getLiveCount();
    openInstance({10, 11});
    click(kLearnButton);
    for (int round = 0; round < 50; ++round) {
        click(knobAt(round % 2));
        ASSERT_NE(window(), nullptr) << round;
        ASSERT_EQ(editor->getContentPanel()->panel()->getWindow(), window());
        controllers({{20 + round % 10, round}});
        idles();
        switch (round % 5) {
        case 0: // its close button
            click(CPoint(window()->getAbsolutePosX(true) + 268, window()->getAbsolutePosY(true) + 6));
            EXPECT_TRUE(window()->isClosed());
            break;
        case 1: // learning off and on again at the toolbar
            click(kLearnButton);
            EXPECT_EQ(window(), nullptr);
            click(kLearnButton);
            break;
        case 2: // the editor closes with the window shown, and opens again
            knobs.clear();
            editor->close();
            ASSERT_TRUE(editor->open(nullptr));
            addKnobs({10, 11});
            EXPECT_EQ(window(), nullptr);
            break;
        default: // the next click opens the next window in its place
            break;
        }
        EXPECT_TRUE(client().mLearnMode) << round;
    }
    closeInstance();
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore);
}

} // namespace
