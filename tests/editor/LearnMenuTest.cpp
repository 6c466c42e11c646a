// The MIDI learn button and configuration menu on a control folder on disk: the menu's layout and
// check mark, choosing a configuration, new, save-as and delete through the scripted GUI seam,
// the refusals (a taken name, an unsafe name, the last configuration, the shared empty one), and
// the folder as the repository writes it when its last user goes.
#include "editor/learn/LearnMenuSupport.h"
#include "editor/learn/LearnMenuSupportListener.h"
#include "midimap/ControlMapClient.h"
#include "midimap/ControlMapRepository.h"
#include "platform/vstgui/CControls.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiSeam.h"
#include "support/ScriptedSeam.h"
#include "support/UniqueTempFolder.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Repository = RefCountedSingleton<ControlMapRepository>;

class Listener : public LearnMenuSupportListener {
public:
    void closeLearnWindow() override { ++closes; }
    int closes = 0;
};

// Each test starts from a control folder holding three configurations, A, B and C, with ids 0, 1
// and 2. Each maps CC 7 to parameter 10 plus its id, so A drives 10, B drives 11 and C drives 12.
// The client starts with B loaded, and the menu support is built inside a toolbar-sized container.
class LearnMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        BitmapManager::regist();
        // A fresh folder per test means each test sees only the three files written below,
        // whatever earlier repositories wrote.
        root = juce::File(fluxtest::makeUniqueTempFolder("fluxgrid-learnmenu"));
        ASSERT_TRUE(root.isDirectory());
        control = root.getChildFile("control");
        control.createDirectory();
        // Worked case: for B, id is 1, so its entry reads param="11".
        // NewConfigAndSaveAsReachTheFolder relies on A's row being param 10.
        for (const auto& [name, id] :
             std::vector<std::pair<std::string, int>>{{"A", 0}, {"B", 1}, {"C", 2}}) {
            control.getChildFile(name + ".xml")
                .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map name=\"" + name +
                                 "\" id=\"" + std::to_string(id) +
                                 "\"><map name=\"map\"><control type=\"cc\" id=\"7\"><entry param=\"" +
                                 std::to_string(10 + id) +
                                 "\" min=\"0\" max=\"1\"/></control></map></map>\n");
        }
        open();
    }

    void TearDown() override {
        // closeAll runs before the folder is deleted, so the repository's write on losing its last
        // user happens while the folder still exists.
        closeAll();
        BitmapManager::unregist();
        root.deleteRecursively();
    }

    void open() {
        client = std::make_unique<ControlMapClient>();
        // The repository is pointed at the folder before the client loads "B", so B is looked up
        // among the files just written.
        Repository::getInstance()->init(control);
        client->load("B");
        container = new CViewContainer(CRect(0, 0, 1016, 24), nullptr);
        support = std::make_unique<LearnMenuSupport>(&listener);
        // The first rect is the menu (x 861 to 873) and the second is the learn button (x 827 to
        // 861). Both lie inside the 1016 by 24 strip, as ControlsAndMenuLayout checks.
        support->create(CRect(861, 0, 873, 24), CRect(827, 0, 861, 24), nullptr, container, *client);
    }

    // The last user goes: the repository writes the folder.
    void closeAll() {
        // The support goes first, then the container it added its controls to, then the client.
        // The folder checks after closeAll count on the repository having written by then.
        support.reset();
        if (container) {
            // The container is released with forget, not deleted. The null checks let closeAll run
            // twice: tests call it before reading the folder, and TearDown calls it again on
            // pointers already cleared.
            container->forget();
        }
        container = nullptr;
        client.reset();
    }

    // Each menu entry becomes one string, with "-" for a separator and " *" after the checked
    // title. Layout and check mark then compare as one vector, e.g. {..., "-", "A", "B *", "C"}
    // while B is current.
    std::vector<std::string> entries() const {
        std::vector<std::string> texts;
        COptionMenu* menu = support->getMenu();
        for (long i = 0; i < menu->getNbEntries(); ++i) {
            const CMenuItem* item = menu->getEntry(i);
            texts.push_back(item->isSeparator() ? "-" : item->getTitle() + (item->isChecked() ? " *" : ""));
        }
        return texts;
    }

    // Picks entry `index` of the menu as the pop-up does, and hands the report to the support.
    void pick(long index) {
        // The index counts the separator too. Three commands and the separator come first, so 4 is
        // A, 5 is B and 6 is C.
        COptionMenu* menu = support->getMenu();
        menu->setValue(static_cast<float>(index));
        support->process(menu, *client);
    }

    std::set<std::string> filesOnDisk() const {
        std::set<std::string> names;
        // The search is non-recursive and matches only *.xml, so configurations.props and files
        // outside the control folder are never listed.
        for (const auto& file : control.findChildFiles(juce::File::findFiles, false, "*.xml")) {
            names.insert(file.getFileName().toStdString());
        }
        return names;
    }

    std::string defaultOnDisk() const {
        return control.getChildFile("configurations.props").loadFileAsString().toStdString();
    }

    // "(none)" stands for a client with no current map, so comparisons never dereference null.
    std::string current() const { return client->mCurrentMap ? client->mCurrentMap->mName : "(none)"; }

    juce::File root, control;
    Listener listener;
    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam scopedSeam{seam};
    std::unique_ptr<ControlMapClient> client;
    CViewContainer* container = nullptr;
    std::unique_ptr<LearnMenuSupport> support;
};

TEST_F(LearnMenuTest, ControlsAndMenuLayout) {
    COptionMenu* menu = support->getMenu();
    COnOffButton* button = support->getLearnButton();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(container->isChild(menu));
    EXPECT_TRUE(container->isChild(button));
    EXPECT_EQ(menu->getTag(), 99001);
    EXPECT_EQ(button->getTag(), 99000);
    EXPECT_EQ(menu->getViewSize(), CRect(861, 0, 873, 24));
    EXPECT_EQ(button->getViewSize(), CRect(827, 0, 861, 24));
    EXPECT_EQ(menu->getStyle(), 3073);
    EXPECT_EQ(menu->getTooltipText(), "MIDI assignment menu");
    EXPECT_EQ(button->getTooltipText(), "Learn MIDI assignment");
    EXPECT_EQ(menu->getFontColor(), CColor(203, 188, 169, 255));
    // The three commands and a separator are followed by one entry per configuration; B is checked
    // because SetUp loaded it.
    EXPECT_EQ(entries(), (std::vector<std::string>{"New Config", "Save Config As", "Delete Current Config",
                                                   "-", "A", "B *", "C"}));
    EXPECT_EQ(menu->getCurrentIndex(), -1);
}

TEST_F(LearnMenuTest, LearnButtonTogglesAndClosesTheWindowWhenSwitchedOff) {
    COnOffButton* button = support->getLearnButton();
    // The value is set before process, as a click would set it; process reads it to switch learn
    // mode. Only switching off calls closeLearnWindow, so closes goes from 0 to 1.
    button->setValue(1.0f);
    support->process(button, *client);
    EXPECT_TRUE(client->mLearnMode);
    EXPECT_EQ(button->getValue(), 1.0f);
    EXPECT_EQ(listener.closes, 0);
    button->setValue(0.0f);
    support->process(button, *client);
    EXPECT_FALSE(client->mLearnMode);
    EXPECT_EQ(button->getValue(), 0.0f);
    EXPECT_EQ(listener.closes, 1);
}

TEST_F(LearnMenuTest, ChoosingAConfigurationStopsLearningAndMovesTheCheck) {
    client->mLearnMode = true;
    // The button is brought in line with learn mode on, so its value of 0 at the end shows that
    // the pick turned learning off.
    support->updateLearnMode(*client);
    pick(6); // C
    EXPECT_FALSE(client->mLearnMode);
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(entries().back(), "C *");
    EXPECT_EQ(entries()[5], "B");
    EXPECT_EQ(support->getLearnButton()->getValue(), 0.0f);
}

TEST_F(LearnMenuTest, NewConfigAndSaveAsReachTheFolder) {
    // The scripted seam answers the next name prompt with "Live", which New Config then uses as
    // the new name.
    seam.answerText("Live");
    pick(0); // New Config: an empty configuration, current
    EXPECT_EQ(current(), "Live");
    EXPECT_FALSE(client->mCurrentMap->isMapped(11));
    seam.answerText("Copy");
    // A is loaded before Save As so the copy carries A's CC 7 row for parameter 10, which is
    // checked in Copy.xml after closing.
    client->load("A");
    pick(1); // Save Config As: a copy of A
    EXPECT_EQ(current(), "Copy");
    EXPECT_TRUE(client->mCurrentMap->isMapped(10));
    EXPECT_EQ(listener.closes, 2); // each name dialog closes the learn window first
    ASSERT_GE(seam.requests().size(), 2u);
    EXPECT_EQ(seam.requests()[0].kind, "prompt");
    EXPECT_EQ(seam.requests()[0].title, "New configuration name");
    EXPECT_EQ(entries(), (std::vector<std::string>{"New Config", "Save Config As", "Delete Current Config",
                                                   "-", "A", "B", "C", "Copy *", "Live"}));
    // Closing writes each configuration to a file named after it, new ones included.
    closeAll();
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"A.xml", "B.xml", "C.xml", "Copy.xml", "Live.xml"}));
    EXPECT_NE(control.getChildFile("Copy.xml").loadFileAsString().indexOf("param=\"10\""), -1);
}

// Refusals: a cancelled dialog, a name that exists (save-as), names that cannot be files. Each
// shows its box (none for the cancel) and leaves the folder and the selection as they were.
TEST_F(LearnMenuTest, RefusedNamesChangeNothing) {
    struct Case {
        long entry;
        std::optional<std::string> typed;
        std::string box; // the "Error" box's text, empty for none
    };
    // Entry 0 is New and entry 1 is Save As. A nullopt answer is a cancelled prompt, which shows
    // no box. "A" is refused only by Save As because it already exists. "*" accepts one error box
    // with any text.
    const Case cases[] = {
        {0, std::nullopt, ""}, {1, std::nullopt, ""}, {1, "A", "could not add configuration, already exists"},
        {0, "../escape", "*"}, {1, "..", "*"},        {0, ".hidden", "*"},
        {1, "", "*"},
    };
    for (const Case& c : cases) {
        seam.clearRequests();
        seam.answerText(c.typed);
        pick(c.entry);
        EXPECT_EQ(current(), "B") << c.typed.value_or("(cancel)");
        std::vector<std::string> boxes;
        for (const auto& request : seam.requests()) {
            if (request.kind == "message") {
                EXPECT_EQ(request.title, "Error");
                boxes.push_back(request.message);
            }
        }
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else if (c.box == "*") {
            EXPECT_EQ(boxes.size(), 1u) << *c.typed;
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        }
    }
    // All seven refusals leave the count at the three configurations from SetUp.
    EXPECT_EQ(client->getConfigCount(), 3);
    closeAll();
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"A.xml", "B.xml", "C.xml"}));
    // "../escape" would have landed one level above the control folder, so the root is checked as
    // well as the folder.
    EXPECT_FALSE(root.getChildFile("escape.xml").exists());
}

TEST_F(LearnMenuTest, DeleteAsksAndTheDefaultTakesOver) {
    // Answering No shows the confirmation once and keeps B both current and on disk.
    seam.answerOkCancel(false);
    pick(2);
    EXPECT_EQ(current(), "B");
    ASSERT_EQ(seam.requests().size(), 1u);
    EXPECT_EQ(seam.requests()[0].kind, "okcancel");
    EXPECT_EQ(seam.requests()[0].title, "Remove B?");
    EXPECT_EQ(seam.requests()[0].message, "Are you sure you want to remove B?");

    seam.answerOkCancel(true);
    pick(2);
    // The test only requires that B is no longer current, not which configuration replaces it.
    EXPECT_NE(current(), "B");
    EXPECT_EQ(client->getConfigCount(), 2);
    // Six entries are the three commands, the separator, A and C.
    EXPECT_EQ(entries().size(), 6u);
    closeAll();
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"A.xml", "C.xml"}));
}

TEST_F(LearnMenuTest, DeletingTheLastOrTheSharedEmptyConfigurationIsRefused) {
    // The shared empty configuration (an id no configuration has) is not the repository's.
    client->load(99);
    pick(2);
    ASSERT_EQ(seam.requests().size(), 1u);
    EXPECT_EQ(seam.requests()[0].kind, "message");
    EXPECT_EQ(seam.requests()[0].title, "Cannot remove the last configuration");
    EXPECT_EQ(seam.requests()[0].message, "There must be one configuration at least");
    EXPECT_EQ(client->getConfigCount(), 3);

    // Each of A and C is made current and then deleted with Yes, leaving B as the only
    // configuration.
    for (const char* name : {"A", "C"}) {
        client->load(name);
        seam.answerOkCancel(true);
        pick(2);
    }
    ASSERT_EQ(client->getConfigCount(), 1);
    // Requests are cleared first so only the box from the next pick is counted.
    seam.clearRequests();
    pick(2);
    ASSERT_EQ(seam.requests().size(), 1u);
    EXPECT_EQ(seam.requests()[0].title, "Cannot remove the last configuration");
    EXPECT_EQ(client->getConfigCount(), 1);
    closeAll();
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"B.xml"}));
}

} // namespace
