// The host seam where no X display can be opened: nothing is shown, the default answers come
// back at once.

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Points DISPLAY at a display no server answers for each test, then restores the earlier value, or
// unsets it when there was none, so later tests see the environment they started with.
class NoDisplay : public ::testing::Test {
protected:
    std::optional<std::string> saved;
    void SetUp() override {
        if (const char* d = std::getenv("DISPLAY")) {
            saved = d;
        }
        setenv("DISPLAY", ":65000", 1); // a display nobody serves
    }
    void TearDown() override {
        if (saved) {
            setenv("DISPLAY", saved->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
};

// With no display every dialog of the host seam answers at once with its default: the question
// answers cancel, both file choosers and the text prompt answer no text, shown here as "none", and
// no dialog is left open.
TEST_F(NoDisplay, DialogsTakeTheirDefaultAnswers) {
    EXPECT_FALSE(kit::GuiRuntime::isDisplayAvailable());
    kit::GuiSeam& seam = kit::hostSeam();
    seam.showMessage(nullptr, kit::DialogIcon::info, "Unable to rename", "You cannot rename factory presets");
    // Each answer reaches its continuation before the request returns.
    std::vector<std::string> answers;
    const auto path = [&](std::optional<std::string> p) { answers.push_back(p.value_or("none")); };
    seam.askOkCancel(nullptr, kit::DialogIcon::info, "Remove A?", "Are you sure?", "Yes", "No",
                     [&](bool ok) { answers.push_back(ok ? "ok" : "cancel"); });
    seam.chooseFileToOpen(nullptr, {"Import", "", "*.xqb"}, path);
    seam.chooseFileToSave(nullptr, {"Export", "/tmp/Bank.xqb", "*.xqb"}, path);
    kit::TextPrompt prompt;
    prompt.title = "New configuration name";
    prompt.initialText = "New Config";
    seam.promptText(nullptr, prompt, path);
    EXPECT_EQ(answers, (std::vector<std::string>{"cancel", "none", "none", "none"}));
    EXPECT_FALSE(seam.hasDialog(nullptr));
}

// A frame given a window handle still makes no component: a click on the menu does not pop it, a
// click on the text edit starts editing, the frame has no position, and leaving the block destroys
// the frame with no report heard.
TEST_F(NoDisplay, FrameGivenAWindowStaysHeadlessAndMenusAnswerNothing) {
    kittest::RecordingListener listener;
    {
        CFrame frame(CRect(0, 0, 100, 50), reinterpret_cast<void*>(0x1234), nullptr);
        EXPECT_EQ(frame.getComponent(), nullptr);
        auto* menu = new COptionMenu(CRect(0, 0, 20, 20), &listener, 1);
        menu->addEntry("a");
        frame.addView(menu);
        CPoint p(5, 5);
        frame.onMouseDown(p, kLButton);
        EXPECT_FALSE(menu->isPopped());
        auto* edit = new CTextEdit(CRect(30, 0, 90, 20), &listener, 2, "name");
        frame.addView(edit);
        CPoint q(40, 5);
        frame.onMouseDown(q, kLButton);
        EXPECT_TRUE(edit->isEditing());
        CCoord x = 0, y = 0;
        EXPECT_FALSE(frame.getPosition(x, y));
    }
    EXPECT_TRUE(listener.reports.empty());
}

} // namespace
