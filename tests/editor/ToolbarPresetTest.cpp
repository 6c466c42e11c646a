// The toolbar's preset section on a small library on disk: browsing, creating, renaming (and its
// refusals), saving, saving as, deleting, stepping, importing and exporting through the toolbar's
// controls, checking the library folders after each; the preset-modified mark; picks of a menu
// built before the library changed.
#include "ToolbarTestSupport.h"

#include "editor/ZalkBarLayout.h"
#include "presets/ExchangeTestSupport.h"

#include <filesystem>

namespace {

namespace L = ZalkBarLayout;
using fluxtest::ToolbarTest;

constexpr const char* kInitialDisk = "Factory[Init(f1 f2)] Mine[Pads(m1)] User[Bass(u1 u2 u3) Lead(l1)]";

class ToolbarPresetTest : public ToolbarTest {
protected:
    // Makes User/Bass/u1 current through the bank menu.
    void selectU1() {
        const int user = bankIndex("User");
        // The bank menu lists Factory, a separator, then Mine and User.
        const int bass = subBankIndex(user, "Bass");
        pick(L::kBankMenu.rect, {user + 1, bass, presetIndex(user, bass, "u1")});
        editor->idle();
        ASSERT_EQ(currentNames(), "User/Bass/u1");
    }
    std::string parametersOf(int b, int s, int p) const {
        return get("save/P" + std::to_string(b) + "/B" + std::to_string(s) + "/I" + std::to_string(p) +
                   "/Parametres");
    }
};

TEST_F(ToolbarPresetTest, MenusListTheLibraryWithTheirSpecialEntries) {
    EXPECT_EQ(describeDisk(), kInitialDisk);
    selectU1();
    const ZalkBar::Shown shown = bar->shownMenus();
    EXPECT_EQ(entries(shown.bank), (std::vector<std::string>{"Factory", "-", "Mine", "User", "All", "-",
                                                             "New bank...", "-", "Delete bank \"User\""}));
    EXPECT_EQ(entries(shown.subBank), (std::vector<std::string>{"Bass", "Lead", "-", "New sub-bank...", "-",
                                                                "Delete sub bank \"Bass\""}));
    EXPECT_EQ(entries(shown.preset), (std::vector<std::string>{"u1", "u2", "u3", "-", "New preset...", "-",
                                                               "Delete preset \"u1\""}));
    // The save-as menu lists the writable banks only.
    EXPECT_EQ(entries(shown.saveAs), (std::vector<std::string>{"Mine", "User", "-", "New bank..."}));
    EXPECT_EQ(entries(shown.saveAs->getSubMenu(1)),
              (std::vector<std::string>{"Bass", "Lead", "-", "New sub-bank..."}));
    EXPECT_EQ(entries(shown.saveAs->getSubMenu(1)->getSubMenu(0)),
              (std::vector<std::string>{"u1", "u2", "u3", "-", "New preset..."}));
    // Only the current sub-bank's menu has a delete entry; other writable menus can create; the
    // factory bank's menus can do neither.
    const int user = bankIndex("User");
    EXPECT_EQ(entries(shown.bank->getSubMenu(user + 1)->getSubMenu(subBankIndex(user, "Lead"))),
              (std::vector<std::string>{"l1", "-", "New preset..."}));
    EXPECT_EQ(entries(shown.bank->getSubMenu(0)), (std::vector<std::string>{"Init"}));
    EXPECT_EQ(entries(shown.bank->getSubMenu(0)->getSubMenu(0)), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(fields(), "User/Bass/u1");
    EXPECT_EQ(shown.subBank->getViewSize(), L::kSubBankMenu.rect);
    EXPECT_TRUE(bar->isChild(shown.preset));

    // With the factory bank current there is no bank delete entry, and save does nothing.
    pick(L::kBankMenu.rect, {0, 0, 1});
    editor->idle();
    EXPECT_EQ(currentNames(), "Factory/Init/f2");
    EXPECT_EQ(entries(bar->shownMenus().bank).back(), "New bank...");
    const std::string before = parametersOf(0, 0, 1);
    click(L::kSave.rect);
    EXPECT_EQ(parametersOf(0, 0, 1), before);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ToolbarPresetTest, CreateAndDeleteThroughTheBrowseMenus) {
    selectU1();
    pick(L::kPresetMenu.rect, {4}); // New preset...: made, current, and on disk
    editor->idle();
    EXPECT_EQ(currentNames(), "User/Bass/Default0");
    EXPECT_EQ(describeDisk(), "Factory[Init(f1 f2)] Mine[Pads(m1)] User[Bass(Default0 u1 u2 u3) Lead(l1)]");
    pick(L::kSubBankMenu.rect, {3}); // New sub-bank...
    editor->idle();
    EXPECT_EQ(lib().getSubBankCount(bankIndex("User")), 3);
    pick(L::kBankMenu.rect, {6}); // New bank...
    editor->idle();
    EXPECT_EQ(lib().getBankCount(), 5);
    const std::string grown = describeDisk();

    // Back on u2, whose delete entry then deletes it.
    selectU1();
    pick(L::kPresetMenu.rect, {presetIndex(lib().getCurrentBank(), lib().getCurrentSubBank(), "u2")});
    editor->idle();
    ASSERT_EQ(currentNames(), "User/Bass/u2");
    pick(L::kPresetMenu.rect, {static_cast<long>(bar->shownMenus().preset->getNbEntries() - 1)});
    editor->idle();
    std::string expected = grown;
    expected.replace(expected.find(" u2"), 3, "");
    EXPECT_EQ(describeDisk(), expected);

    // The last preset of a sub-bank is kept; the menus are rebuilt all the same.
    pick(L::kBankMenu.rect, {bankIndex("Mine") + 1, 0, 0});
    editor->idle();
    ASSERT_EQ(currentNames(), "Mine/Pads/m1");
    pick(L::kPresetMenu.rect, {4}); // Delete preset "m1"
    EXPECT_TRUE(bar->isRefreshRequested());
    editor->idle();
    EXPECT_EQ(describeDisk(), expected);
}

// "Delete sub bank" and "Delete bank" remove the current entry from the disk; the last sub-bank of a
// bank is kept, and a bank goes only while at least two writable banks exist.
TEST_F(ToolbarPresetTest, DeleteSubBankAndBankThroughTheBrowseMenus) {
    const auto pickLast = [&](const CRect& rect, COptionMenu* menu, const std::string& title) {
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(entries(menu).back(), title);
        pick(rect, {menu->getNbEntries() - 1});
        editor->idle();
    };
    selectU1();
    pickLast(L::kSubBankMenu.rect, bar->shownMenus().subBank, "Delete sub bank \"Bass\"");
    EXPECT_EQ(describeDisk(), "Factory[Init(f1 f2)] Mine[Pads(m1)] User[Lead(l1)]");
    ASSERT_EQ(currentNames(), "User/Lead/l1");
    pickLast(L::kSubBankMenu.rect, bar->shownMenus().subBank, "Delete sub bank \"Lead\"");
    EXPECT_EQ(describeDisk(), "Factory[Init(f1 f2)] Mine[Pads(m1)] User[Lead(l1)]") << "the last one stays";

    pickLast(L::kBankMenu.rect, bar->shownMenus().bank, "Delete bank \"User\"");
    EXPECT_EQ(describeDisk(), "Factory[Init(f1 f2)] Mine[Pads(m1)]");
    EXPECT_EQ(std::string(lib().getBankName(lib().getCurrentBank())), "Factory");
    // Mine is now the only writable bank (beside the factory bank and "All"): it stays.
    pick(L::kBankMenu.rect, {bankIndex("Mine") + 1, 0, 0});
    editor->idle();
    ASSERT_EQ(currentNames(), "Mine/Pads/m1");
    pickLast(L::kBankMenu.rect, bar->shownMenus().bank, "Delete bank \"Mine\"");
    EXPECT_EQ(describeDisk(), "Factory[Init(f1 f2)] Mine[Pads(m1)]");
    EXPECT_EQ(lib().deleteBank(bankIndex("Mine")), 0);
    EXPECT_EQ(describeDisk(), "Factory[Init(f1 f2)] Mine[Pads(m1)]");
}

// Renames: accepted ones reach the name files; refused ones show their box, leave the disk as it
// was and the field showing the stored name.
TEST_F(ToolbarPresetTest, RenamesAndTheirRefusals) {
    selectU1();
    type(2, "Bright_(2)+&-.x");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(currentNames(), "User/Bass/Bright_(2)+&-.x");
    EXPECT_EQ(bar->nameField(2)->getText(), "Bright_(2)+&-.x");
    // A case-only difference is another name.
    type(0, "user");
    EXPECT_EQ(currentNames(), "user/Bass/Bright_(2)+&-.x");
    EXPECT_NE(describeDisk().find("user[Bass(Bright_(2)+&-.x"), std::string::npos);

    struct Case {
        int level;
        std::string typed;
        const char* box;
    };
    const std::string exists = "Unable to rename | This name is already taken. Please choose another one.";
    const std::string format = "Unable to rename | This name contains invalid characters";
    const Case cases[] = {
        {0, "Mine", exists.c_str()},        {1, "Lead", exists.c_str()}, {2, "u2", exists.c_str()},
        {2, "u2 x", format.c_str()},        {2, "", format.c_str()},     {2, ".", format.c_str()},
        {1, "..", format.c_str()},          {0, "../x", format.c_str()}, {2, "a/b", format.c_str()},
        {2, "caf\xc3\xa9", format.c_str()},
    };
    const std::string disk = describeDisk();
    for (const Case& c : cases) {
        type(c.level, c.typed);
        EXPECT_EQ(boxes(), std::vector<std::string>{c.box}) << c.typed;
        EXPECT_EQ(describeDisk(), disk) << c.typed;
        EXPECT_EQ(fields(), "user/Bass/Bright_(2)+&-.x") << c.typed;
    }
    // Existence is tested before the characters: a taken name the set refuses gets that box.
    ASSERT_EQ(instance->EcritureNomInstrument("u#3", lib().getCurrentBank(), lib().getCurrentSubBank(), 2),
              0);
    type(2, "u#3");
    EXPECT_EQ(boxes(), std::vector<std::string>{exists});
    const std::string renamed = describeDisk();

    // In the factory bank every field refuses before the text is looked at.
    pick(L::kBankMenu.rect, {0, 0, 0});
    editor->idle();
    for (int level = 0; level < 3; ++level) {
        type(level, "Fine");
        EXPECT_EQ(boxes(), std::vector<std::string>{"Unable to rename | You cannot rename factory presets"});
    }
    EXPECT_EQ(fields(), "Factory/Init/f1");
    EXPECT_EQ(describeDisk(), renamed);
}

// A typed name that the library would read back like a sibling's (a bank "Mine Pads" comes back as "Mine")
// is refused as a taken one, and one longer than the library keeps as one it cannot take; nothing changes.
TEST_F(ToolbarPresetTest, RenamesThatWouldReadBackLikeASiblingAreRefused) {
    selectU1();
    const int user = bankIndex("User");
    PresetTree& tree = *CDuziraz::ptree;
    // Names made in this session are kept whole until the next start.
    ASSERT_EQ(tree.EcritureNomFichier("Mine Pads", bankIndex("Mine")), 0);
    ASSERT_EQ(tree.EcritureNomBanque("Lead Synth", user, subBankIndex(user, "Lead")), 0);
    const int bass = subBankIndex(user, "Bass");
    ASSERT_EQ(tree.EcritureNomInstrument("u2 Soft", user, bass, presetIndex(user, bass, "u2")), 0);
    editor->idle();
    ASSERT_EQ(currentNames(), "User/Bass/u1");

    const std::string exists = "Unable to rename | This name is already taken. Please choose another one.";
    const std::string format = "Unable to rename | This name contains invalid characters";
    const struct {
        int level;
        std::string typed;
        const std::string& box;
    } cases[] = {{0, "Mine", exists},
                 {1, "Lead", exists},
                 {2, "u2", exists},
                 {2, std::string(128, 'a'), format},
                 {0, "All", exists}}; // the bank that lists every preset
    const std::string disk = describeDisk();
    for (const auto& c : cases) {
        type(c.level, c.typed);
        EXPECT_EQ(boxes(), std::vector<std::string>{c.box}) << c.typed;
        EXPECT_EQ(describeDisk(), disk) << c.typed;
        EXPECT_EQ(fields(), "User/Bass/u1") << c.typed;
    }
    // The editor's own check knows "All" before the library is asked; a longer word is a name of its own.
    EXPECT_TRUE(lib().bankNameExists("All"));
    EXPECT_FALSE(lib().bankNameExists("Allegro"));
}

TEST_F(ToolbarPresetTest, ModifiedMarkFollowsEditsAndSaves) {
    selectU1();
    const int user = bankIndex("User"), bass = subBankIndex(user, "Bass");
    const std::string stored = parametersOf(user, bass, 0);
    lib().setParameter(1, 0.25f);
    EXPECT_TRUE(bar->isPresetModified());
    EXPECT_EQ(bar->nameField(2)->getText(), "* u1");
    // A starred name typed back unchanged is refused as invalid, and shows starred again.
    type(2, "* u1x");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Unable to rename | This name contains invalid characters"});
    EXPECT_EQ(bar->nameField(2)->getText(), "* u1");

    // Save writes the sound into the preset's text and the mark goes.
    click(L::kSave.rect);
    EXPECT_FALSE(bar->isPresetModified());
    EXPECT_EQ(bar->nameField(2)->getText(), "u1");
    EXPECT_NE(parametersOf(user, bass, 0), stored);
    const std::string saved = parametersOf(user, bass, 0);

    // A save whose write fails leaves the old text whole.
    lib().setParameter(1, 0.75f);
    ops.limitWrites(16);
    click(L::kSave.rect);
    ops.limitWrites(static_cast<size_t>(-1));
    EXPECT_EQ(parametersOf(user, bass, 0), saved);

    // A selection is clean again.
    lib().setParameter(1, 0.5f);
    EXPECT_EQ(bar->nameField(2)->getText(), "* u1");
    pick(L::kPresetMenu.rect, {2});
    EXPECT_EQ(bar->nameField(2)->getText(), "u3");
    EXPECT_FALSE(bar->isPresetModified());
}

TEST_F(ToolbarPresetTest, SaveAsOverAPresetAndIntoNewEntries) {
    selectU1();
    const int user = bankIndex("User"), bass = subBankIndex(user, "Bass");
    lib().setParameter(1, 0.125f);
    const std::string u3 = parametersOf(user, bass, 2);
    // The save-as menu: User is the second writable bank; Bass, then u3.
    pick(L::kSaveAsMenu.rect, {1, bass, 2});
    editor->idle();
    EXPECT_EQ(currentNames(), "User/Bass/u3");
    EXPECT_NE(parametersOf(user, bass, 2), u3);
    EXPECT_EQ(describeDisk(), kInitialDisk);

    pick(L::kSaveAsMenu.rect, {1, bass, 4}); // New preset...
    editor->idle();
    EXPECT_EQ(lib().getPresetCount(user, bass), 4);
    EXPECT_EQ(currentNames(), "User/Bass/Default0");
    pick(L::kSaveAsMenu.rect, {1, 3}); // New sub-bank...
    editor->idle();
    EXPECT_EQ(lib().getSubBankCount(user), 3);
    pick(L::kSaveAsMenu.rect, {3}); // New bank...
    editor->idle();
    EXPECT_EQ(lib().getBankCount(), 5);
    EXPECT_EQ(lib().getPresetCount(lib().getCurrentBank(), 0), 1);
}

TEST_F(ToolbarPresetTest, StepButtonsFollowTheSubBank) {
    selectU1();
    click(L::kNextPreset.rect);
    EXPECT_EQ(currentNames(), "User/Bass/u2");
    EXPECT_EQ(bar->nameField(2)->getText(), "u2"); // at once, before the idle
    click(L::kNextPreset.rect);
    click(L::kNextPreset.rect); // the end: nothing
    EXPECT_EQ(currentNames(), "User/Bass/u3");
    click(L::kPreviousPreset.rect);
    EXPECT_EQ(currentNames(), "User/Bass/u2");
    // Released outside, a step button still acts (its second report).
    CPoint inside(418, 7), outside(418, 40);
    frame()->onMouseDown(inside, kLButton);
    frame()->onMouseMoved(outside, kLButton);
    frame()->onMouseUp(outside, kLButton);
    EXPECT_EQ(currentNames(), "User/Bass/u1");
    EXPECT_EQ(describeDisk(), kInitialDisk);
}

// The delete entry names the preset it deletes: after a step it is not taken for the new one.
TEST_F(ToolbarPresetTest, DeleteEntryBuiltBeforeAStepDeletesNothingElse) {
    selectU1();
    COptionMenu* built = bar->shownMenus().preset;
    built->remember();
    click(L::kNextPreset.rect); // u2 current; the menu still says Delete preset "u1"
    const long deleteEntry = built->getNbEntries() - 1;
    ASSERT_EQ(built->getEntry(deleteEntry)->getTitle(), "Delete preset \"u1\"");
    built->pick(built, deleteEntry);
    built->forget();
    EXPECT_EQ(describeDisk(), kInitialDisk);
    editor->idle();
    EXPECT_EQ(entries(bar->shownMenus().preset).back(), "Delete preset \"u2\"");
}

// A library change reaches the menus at the next idle; a pick made before it finds its entry
// renamed or moved and does nothing to the library.
TEST_F(ToolbarPresetTest, PicksOfAStaleMenuChangeNothing) {
    selectU1();
    const int user = bankIndex("User"), bass = subBankIndex(user, "Bass");
    // Another view of the library renames u1: the save-as entry at its index now names nothing.
    ASSERT_EQ(instance->EcritureNomInstrument("zz", user, bass, 0), 0);
    const std::string disk = describeDisk();
    lib().setParameter(1, 0.375f);
    pick(L::kSaveAsMenu.rect, {1, bass, 0}); // "u1"
    EXPECT_EQ(describeDisk(), disk);
    EXPECT_TRUE(bar->isRefreshRequested());
    editor->idle();
    EXPECT_EQ(entries(bar->shownMenus().saveAs->getSubMenu(1)->getSubMenu(bass)).front(), "u2");
}

// A host's pop-up answers later, while the host idles the editor: the build it shows stays until
// then, so its pick still acts.
class LaterMenuSeam : public kit::ScriptedSeam {
public:
    void popupMenu(CFrame*, COptionMenu& menu, const CRect&, kit::MenuDone done) override {
        shown = &menu;
        answer = std::move(done);
    }
    COptionMenu* shown = nullptr;
    kit::MenuDone answer;
};

TEST_F(ToolbarPresetTest, AMenuPoppedUpKeepsItsBuildUntilItAnswers) {
    selectU1();
    LaterMenuSeam later;
    kit::setGuiSeam(&later);
    click(L::kPresetMenu.rect);
    ASSERT_EQ(later.shown, bar->shownMenus().preset);
    bar->bankListChanged();
    editor->idle();
    EXPECT_EQ(bar->shownMenus().preset, later.shown); // not rebuilt under the pop-up
    EXPECT_TRUE(bar->isRefreshRequested());
    later.answer(later.shown, 1);
    EXPECT_EQ(currentNames(), "User/Bass/u2");
    editor->idle();
    EXPECT_FALSE(bar->isRefreshRequested());
    EXPECT_NE(bar->shownMenus().preset, later.shown);
    kit::setGuiSeam(&seam);
}

TEST_F(ToolbarPresetTest, ExportAndImportThroughFileChoosers) {
    selectU1();
    const std::filesystem::path file = root / "out.xqb";
    // Cancelled: no file, nothing changed.
    seam.answerFile(std::nullopt);
    pick(L::kExportMenu.rect, {2});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(seam.requests().back().kind, "save");
    EXPECT_NE(seam.requests().back().message.find("u1"), std::string::npos); // proposed name

    seam.answerFile(file.string());
    pick(L::kExportMenu.rect, {1}); // Subbank
    ASSERT_TRUE(std::filesystem::exists(file));
    std::string listed;
    for (const auto& [id, payload] : presets_test::chunksOf(presets_test::readFile(file))) {
        if (id == "SBNK" || id == "PRST") {
            listed += payload + " ";
        }
    }
    EXPECT_EQ(listed, "Bass u1 u2 u3 ");

    seam.answerFile(std::nullopt);
    click(L::kImport.rect);
    EXPECT_EQ(describeDisk(), kInitialDisk);
    seam.answerFile(file.string());
    click(L::kImport.rect);
    editor->idle();
    EXPECT_EQ(lib().getBankCount(), 5);
    EXPECT_NE(describeDisk().find("[Bass(u1 u2 u3)]"), std::string::npos);
}

} // namespace
