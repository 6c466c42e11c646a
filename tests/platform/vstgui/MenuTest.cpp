// Option menus: entry rules, picks reported through the GUI seam, check styles, drawing and the
// lifetime of menus and sub-menus.

#include "KitTestSupport.h"
#include "platform/vstgui/PopupItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kittest::RecordingListener;

namespace {

// Lists each entry's title in order, with "-" standing for a separator, so a whole menu's layout
// can be compared as one vector of strings.
std::vector<std::string> titles(const COptionMenu& menu) {
    std::vector<std::string> t;
    for (long i = 0; i < menu.getNbEntries(); ++i) {
        t.push_back(menu.getEntry(i)->isSeparator() ? "-" : menu.getEntry(i)->getTitle());
    }
    return t;
}

// Each case starts from a fresh menu holding a, b and c and adds one text: a negative or too large
// index appends, so -1, -5, 3 and 99 all give a, b, c, x, while index 1 puts x between a and b; a
// "-" separator lands after c even when asked for index 0 or 1.
TEST(OptionMenuEntries, TextGoesToTheSmallerOfIndexAndCountSeparatorsAlwaysLast) {
    struct Case {
        const char* text;
        long index;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"x", -1, {"a", "b", "c", "x"}}, {"x", 0, {"x", "a", "b", "c"}},  {"x", 1, {"a", "x", "b", "c"}},
        {"x", 3, {"a", "b", "c", "x"}},  {"x", 99, {"a", "b", "c", "x"}}, {"-", 0, {"a", "b", "c", "-"}},
        {"-", 1, {"a", "b", "c", "-"}},  {"x", -5, {"a", "b", "c", "x"}},
    };
    for (const Case& c : cases) {
        auto* menu = new COptionMenu(CRect(), nullptr, 0);
        for (const char* t : {"a", "b", "c"}) {
            menu->addEntry(t);
        }
        menu->addEntry(c.text, c.index);
        EXPECT_EQ(titles(*menu), c.expected) << "\"" << c.text << "\" at " << c.index;
        // The menu is released by forget rather than delete, so its reference count ends its life.
        menu->forget();
    }
}

// Entries are "a" at 0, a separator at 1 and a checked "b" at 2, so index 3 and index -1 both lie
// outside and give nullptr, and removing index 0 leaves the separator and "b".
TEST(OptionMenuEntries, RemoveAndLookUp) {
    COptionMenu* menu = new COptionMenu(CRect(), nullptr, 0);
    menu->addEntry("a");
    menu->addEntry("-");
    menu->addEntry("b", -1, CMenuItem::kChecked);
    EXPECT_TRUE(menu->getEntry(1)->isSeparator());
    EXPECT_TRUE(menu->isCheckEntry(2));
    EXPECT_EQ(menu->getEntry(3), nullptr);
    EXPECT_EQ(menu->getEntry(-1), nullptr);
    EXPECT_FALSE(menu->checkEntry(1, true)) << "a separator takes no check mark";
    EXPECT_TRUE(menu->removeEntry(0));
    EXPECT_FALSE(menu->removeEntry(5));
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"-", "b"}));
    menu->removeAllEntry();
    EXPECT_EQ(menu->getNbEntries(), 0);
    // Clearing every entry also clears the choice.
    EXPECT_EQ(menu->getCurrentIndex(), -1);
    menu->forget();
}

// A text beginning with "-G" marks a choice already in use: kept as the entry's text (its index is
// what a pick reports), shown without the two characters, greyed and still choosable. An entry
// made as a CMenuItem (a library name) is shown as it is.
TEST(OptionMenuEntries, InUseEntriesShowWithoutTheirMarkGreyedAndStayChoosable) {
    COptionMenu* menu = new COptionMenu(CRect(), nullptr, 0);
    menu->addEntry("-GFilter 1");
    menu->addEntry("Filter 2");
    menu->addEntry(new CMenuItem("-Grit"));
    menu->addEntry("-G");
    // An ordinary entry's pop-up colour is the reference: an entry counts as greyed when its
    // colour differs from it.
    const juce::Colour plain = kit::popupItemOf(*menu->getEntry(1)).colour;
    const struct {
        long index;
        const char* title;
        const char* shown;
        bool inUse;
    } cases[] = {{0, "-GFilter 1", "Filter 1", true},
                 {1, "Filter 2", "Filter 2", false},
                 {2, "-Grit", "-Grit", false},
                 {3, "-G", "", true}};
    // Entry 2 was made as a CMenuItem, so "-Grit" keeps its two characters and is not in use;
    // entry 3, "-G" alone, shows as empty text yet is still in use.
    for (const auto& c : cases) {
        const CMenuItem* entry = menu->getEntry(c.index);
        EXPECT_EQ(entry->getTitle(), c.title);
        EXPECT_EQ(entry->getShownTitle(), c.shown);
        EXPECT_EQ(entry->isInUse(), c.inUse) << c.title;
        const juce::PopupMenu::Item item = kit::popupItemOf(*entry);
        EXPECT_EQ(item.text.toStdString(), c.shown);
        EXPECT_TRUE(item.isEnabled) << c.title;
        EXPECT_EQ(item.colour != plain, c.inUse) << c.title;
    }
    const juce::Colour text =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::PopupMenu::textColourId);
    // The greyed colour is the default look-and-feel's pop-up text colour at half its alpha.
    EXPECT_EQ(kit::popupItemOf(*menu->getEntry(0)).colour, text.withMultipliedAlpha(0.5f));
    // The current entry keeps its raw "-GFilter 1" title, while its shown title drops the mark.
    menu->setCurrent(0);
    EXPECT_EQ(menu->getCurrent()->getShownTitle(), "Filter 1");
    menu->forget();
}

// Each menu sits at (10, 10)-(60, 30) in the fixture's 200 x 100 frame and reports to the
// fixture's listener, so click(20, 20) always lands on it.
class MenuInFrame : public kittest::FrameFixture {
protected:
    COptionMenu* addMenu(long tag, long style = 0) {
        auto* menu = new COptionMenu(CRect(10, 10, 60, 30), &listener, tag, nullptr, nullptr, style);
        frame->addView(menu);
        return menu;
    }
};

// The scripted path {3} picks "Preset": the separator at index 1 is counted, so the report carries
// 3, not 2, as the value, and the menu's current index becomes 3.
TEST_F(MenuInFrame, PickReportsTheEntryIndexWithSeparatorsCounted) {
    COptionMenu* menu = addMenu(9106);
    for (const char* t : {"Bank", "-", "Subbank", "Preset"}) {
        menu->addEntry(t);
    }
    seam.pickEntry({3});
    click(20, 20);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].control, menu);
    EXPECT_EQ(listener.reports[0].tag, 9106);
    EXPECT_EQ(listener.reports[0].value, 3.0f);
    EXPECT_EQ(menu->getCurrentIndex(), 3);
    // The pick was in this menu itself, not a sub-menu, so the last result names it; once answered
    // it is no longer popped.
    EXPECT_EQ(menu->getLastResult(), menu);
    EXPECT_FALSE(menu->isPopped());
}

// A scripted dismissal, a click with nothing scripted and a pick of a missing index all close the
// menu without a report; the seam still records one request per pop-up.
TEST_F(MenuInFrame, DismissedMenuReportsNothing) {
    COptionMenu* menu = addMenu(1);
    menu->addEntry("a");
    seam.dismissMenu();
    click(20, 20);
    click(20, 20); // nothing scripted: dismissed too
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(seam.requests().size(), 2u);
    seam.pickEntry({7}); // no such entry
    click(20, 20);
    EXPECT_TRUE(listener.reports.empty());
}

// Path {1, 1} enters "Plain" and picks its "two": that sub-menu has no listener, so the root's
// listener hears it, naming the sub-menu and its tag. Path {2, 0} enters "Own", whose own listener
// hears the pick while the root's hears nothing more.
TEST_F(MenuInFrame, SubMenuPickReachesTheHoldingMenuOrElseTheShownMenusListener) {
    COptionMenu* root = addMenu(9111);
    RecordingListener subListener;
    auto* plain = new COptionMenu(CRect(), nullptr, -998);
    auto* own = new COptionMenu(CRect(), &subListener, -997);
    for (const char* t : {"one", "two"}) {
        plain->addEntry(t);
        own->addEntry(t);
    }
    root->addEntry("head");
    root->addEntry(plain, "Plain");
    root->addEntry(own, "Own");
    // Each entry holds its sub-menu, so the sub-menus live as long as the root menu.
    plain->forget(); // the entries hold them now
    own->forget();

    seam.pickEntry({1, 1});
    click(20, 20);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].control, plain);
    EXPECT_EQ(listener.reports[0].tag, -998);
    EXPECT_EQ(listener.reports[0].value, 1.0f);
    EXPECT_EQ(root->getLastResult(), plain);

    seam.pickEntry({2, 0});
    click(20, 20);
    EXPECT_EQ(listener.reports.size(), 1u);
    ASSERT_EQ(subListener.reports.size(), 1u);
    EXPECT_EQ(subListener.reports[0].control, own);
    EXPECT_EQ(subListener.reports[0].value, 0.0f);
}

// With kMultipleCheckStyle a pick flips only the picked entry: "all" turns on, "yellow" turns off,
// "red" stays checked. With kCheckStyle a pick moves the one check mark, here from A to C.
TEST_F(MenuInFrame, CheckStylesFollowPicks) {
    COptionMenu* multiple = addMenu(9114, kNoTextStyle | kMultipleCheckStyle);
    for (const char* t : {"all", "red", "yellow"}) {
        multiple->addEntry(t);
    }
    multiple->checkEntry(1, true);
    multiple->checkEntry(2, true);
    seam.pickEntry({0});
    click(20, 20);
    seam.pickEntry({2});
    click(20, 20);
    EXPECT_TRUE(multiple->isCheckEntry(0));
    EXPECT_TRUE(multiple->isCheckEntry(1));
    EXPECT_FALSE(multiple->isCheckEntry(2));

    // The next menu takes the same place, so this one leaves the frame before the clicks that
    // follow.
    frame->removeView(multiple);
    COptionMenu* single = addMenu(2, kCheckStyle);
    for (const char* t : {"A", "B", "C"}) {
        single->addEntry(t);
    }
    single->checkEntry(0, true);
    seam.pickEntry({2});
    click(20, 20);
    EXPECT_FALSE(single->isCheckEntry(0));
    EXPECT_TRUE(single->isCheckEntry(2));
}

TEST_F(MenuInFrame, PlainStyleDrawsTheChosenTextAndNoTextStyleDrawsNone) {
    // Counts pixels inside the menu's 50 x 20 rectangle whose green exceeds 150; the font colour
    // (255, 224, 0) passes that test and an empty frame does not, so any count above zero means
    // text was drawn.
    auto countBright = [this](COptionMenu* menu) {
        COffscreenContext context(frame, 200, 100);
        frame->draw(&context);
        int bright = 0;
        for (int y = 10; y < 30; ++y) {
            for (int x = 10; x < 60; ++x) {
                bright += kittest::pixel(context, x, y).green > 150;
            }
        }
        (void)menu;
        return bright;
    };
    COptionMenu* menu = addMenu(9110);
    menu->setFontColor(MakeCColor(255, 224, 0));
    for (const char* t : {"All", " 1", " 2"}) {
        menu->addEntry(t);
    }
    EXPECT_EQ(countBright(menu), 0) << "no entry chosen yet";
    // A value of 0 chooses "All", whose text is then drawn.
    menu->setValue(0.0f);
    EXPECT_GT(countBright(menu), 5);
    menu->setStyle(kNoTextStyle);
    EXPECT_EQ(countBright(menu), 0);
}

// A seam that keeps the menu's answer for later, as JUCE's pop-up does.
struct DeferredSeam : kit::ScriptedSeam {
    // Holds the completion instead of calling it, so the menu stays popped until the test answers.
    kit::MenuDone pending;
    void popupMenu(CFrame*, COptionMenu&, const CRect&, kit::MenuDone done) override {
        pending = std::move(done);
    }
};

// The frame lets the popped menu go, yet the live count stays unchanged; only answering the held
// completion with no menu and index -1 frees the menu and its sub-menu, and that answer reports
// nothing.
TEST_F(MenuInFrame, MenuReleasedWhilePoppedLivesUntilThePopUpAnswers) {
    DeferredSeam deferred;
    kit::ScopedGuiSeam useDeferred(deferred);
    COptionMenu* menu = addMenu(5);
    auto* sub = new COptionMenu(CRect(), nullptr, 6);
    sub->addEntry("x");
    menu->addEntry(sub, "sub");
    sub->forget();
    click(20, 20);
    ASSERT_TRUE(deferred.pending);
    EXPECT_TRUE(menu->isPopped());

    const long alive = CBaseObject::getLiveCount();
    frame->removeView(menu, true); // the program lets it go while it is shown
    EXPECT_EQ(CBaseObject::getLiveCount(), alive) << "still alive for the pop-up";
    auto done = std::move(deferred.pending);
    done(nullptr, -1);
    EXPECT_LT(CBaseObject::getLiveCount(), alive);
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(MenuInFrame, EntriesKeepTheirIconsAndSubMenus) {
    const long before = CBaseObject::getLiveCount();
    auto* menu = new COptionMenu(CRect(), nullptr, 0);
    auto* icon = new CBitmap(kittest::makeImage(2, 2, [](int, int) { return kRedCColor; }));
    auto* sub = new COptionMenu(CRect(), nullptr, 0);
    menu->addEntry(sub, "sub");
    menu->addEntry("with icon")->setIcon(icon);
    icon->forget();
    sub->forget();
    EXPECT_EQ(menu->getSubMenu(0), sub);
    EXPECT_EQ(menu->getEntry(1)->getIcon(), icon);
    // After forget the entry holds the icon's one remaining reference, and forgetting the menu
    // frees menu, sub-menu and icon, bringing the live count back to where it began.
    EXPECT_EQ(icon->getNbReference(), 1);
    menu->forget();
    EXPECT_EQ(CBaseObject::getLiveCount(), before);
}

} // namespace
