// What the toolbar shows against what the instrument holds, on a window painted as the window
// system paints it (EmulatedWindow): after every way a preset is loaded, on every page, and after
// every change of the library made from the toolbar, the effect switches, the names and the
// modified mark equal the patch and the library, and the window shows what a full repaint shows,
// even when the window system paints other areas in the middle of the editor's idle; the modified
// mark follows edits, loads and saves, and outlives the editor's window.
#include "EditorTestSupport.h"
#include "EmulatedWindow.h"
#include "ToolbarTestSupport.h"

#include "../plugin/MidiTestSupport.h"
#include "editor/ZalkBarLayout.h"
#include "platform/vstgui/CControls.h"
#include "platform/vstgui/KitTestSupport.h"

#include <juce_events/juce_events.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace L = ZalkBarLayout;
using fluxtest::ToolbarTest;

// The presets of User/Bass: u1 has the delay and the chorus on and filter 1 of type 1 with its first
// frequency modulation fed; u2 has every effect off and filter 1 of type 0 with that input fed too
// (a patch the editor shows without that jack); u3 has the filter bank on.
const char* const kPresetTexts[3] = {
    "SELECT_FILTRE1 0.3333\nIN_FM1_FILTRE1 OUT_ADSR1_OUTPUT\nCHORUS_VCA1 0.0\nCHORUS_VCA2 0.0\n"
    "DELAI_VCA1 0.0\nDELAI_VCA2 0.0\n",
    "SELECT_FILTRE1 0.0\nIN_FM1_FILTRE1 OUT_ADSR1_OUTPUT\n",
    "SELECT_FILTRE1 0.3333\nRES_VCA1 0.0\nRES_VCA2 0.0\n",
};
constexpr int kFirstFmOfFilter1 = 574;

class ToolbarScreenTest : public ToolbarTest {
protected:
    struct Way {
        const char* name;
        std::function<void(int)> load; // makes preset p of User/Bass current
    };

    void SetUp() override {
        ToolbarTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        user = bankIndex("User");
        bass = subBankIndex(user, "Bass");
        for (int p = 0; p < 3; ++p) {
            put("save/P" + std::to_string(user) + "/B" + std::to_string(bass) + "/I" + std::to_string(p) +
                    "/Parametres",
                kPresetTexts[p]);
        }
        // The state chunk of each preset, for the host's restores.
        for (int p = 0; p < 3; ++p) {
            lib().setCurrentPreset(user, bass, p);
            void* data = nullptr;
            const VstInt32 size = instance->getChunk(&data, false);
            chunks[p].assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        }
        pick(L::kBankMenu.rect, {user + 1, bass, 0});
        window = std::make_unique<fluxtest::EmulatedWindow>(*frame());
        for (int i = 0; i < 3; ++i) {
            hostIdle();
        }
        window->expose();
        ASSERT_EQ(currentNames(), "User/Bass/u1");
    }

    std::vector<Way> loadWays() {
        return {
            {"the preset menu", [this](int p) { pick(L::kPresetMenu.rect, {p}); }},
            {"the arrows",
             [this](int p) {
                 click(p > lib().getCurrentPreset() ? L::kNextPreset.rect : L::kPreviousPreset.rect);
             }},
            {"a program change",
             [this](int p) {
                 // On a thread of its own, as the host's audio thread.
                 std::thread audio([this, p] {
                     fluxtest::ListeMidi change;
                     change.ajoute(0xC0, static_cast<unsigned char>(p), 0);
                     instance->processEvents(change.liste());
                 });
                 audio.join();
             }},
            {"a state chunk",
             [this](int p) {
                 instance->setChunk(chunks[p].data(), static_cast<VstInt32>(chunks[p].size()), false);
             }},
            {"the bank menu",
             [this](int p) {
                 pick(L::kBankMenu.rect, {user + 1, bass, p});
             }},
        };
    }

    // One idle of the host, with a paint the window system makes from the idle's message dispatch, of
    // two areas asked for earlier, the save button and a page button, on both sides of the names and
    // the effect switches; then the paint of what the idle asked for. A paced idle comes 34 ms after
    // the last one and redraws the widget host; the others come sooner.
    void hostIdle(bool paced = true) {
        clock.advance(paced ? 34 : 5);
        bool painted = false;
        juce::MessageManager::callAsync([&] {
            window->uncover(L::kSave.rect);
            window->uncover(L::kPage1.rect);
            window->paintUncovered();
            painted = true;
        });
        editor->idle();
        ASSERT_TRUE(painted) << "the idle ran no message";
        window->paint();
    }

    // The editor's window closed and opened again, and its first idle.
    void reopen() {
        editor->close();
        ASSERT_TRUE(editor->open(nullptr));
        bar = dynamic_cast<ZalkBar*>(editor->getToolbar());
        ASSERT_NE(bar, nullptr);
        window = std::make_unique<fluxtest::EmulatedWindow>(*frame());
        hostIdle();
        window->expose();
    }

    // The switch of effect `i` (0 filter bank, 1 delay, 2 chorus) is lit when the patch has the
    // effect on for either bus (a member below 0.5).
    bool effectOn(int i) const {
        static constexpr int kMembers[3][2] = {{352, 353}, {350, 351}, {346, 347}};
        return instance->getParameter(kMembers[i][0]) < 0.5f || instance->getParameter(kMembers[i][1]) < 0.5f;
    }

    // The window shows what a full repaint of `area` (the toolbar by default) shows.
    void expectAFullRepaint(const CRect& area = CRect(0, 0, 1016, 24)) {
        const juce::Image seen = window->shown(area);
        window->uncover(area); // as when another window covered it and went
        window->paint();
        const juce::Image full = window->shown(area);
        const int differing = fluxtest::EmulatedWindow::differences(seen, full);
        EXPECT_EQ(differing, 0) << "pixels differ from a full repaint";
        if (differing != 0) {
            ADD_FAILURE() << "seen: " << kittest::writePng(seen, "ToolbarScreen-seen")
                          << ", a full repaint: " << kittest::writePng(full, "ToolbarScreen-full");
        }
    }

    // The toolbar equals the instrument and the library (no modified mark), and the window shows
    // what a full repaint of `area` shows.
    void expectTheWindowShowsThePatch(const std::string& context, const CRect& area = CRect(0, 0, 1016, 24)) {
        SCOPED_TRACE(context);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bar->getFxSwitch(i)->getValue() >= 0.5f, effectOn(i)) << "switch " << i;
        }
        EXPECT_EQ(fields(), currentNames()) << "no modified mark";
        expectAFullRepaint(area);
    }

    // The index of the entry `text` in `menu`; -1 when there is none.
    static long entryOf(const COptionMenu* menu, const std::string& text) {
        for (long i = 0; menu && i < menu->getNbEntries(); ++i) {
            if (menu->getEntry(i)->getTitle() == text) {
                return i;
            }
        }
        return -1;
    }

    fluxtest::ManualClock clock;
    std::unique_ptr<fluxtest::EmulatedWindow> window;
    int user = -1;
    int bass = -1;
    std::vector<unsigned char> chunks[3];
};

TEST_F(ToolbarScreenTest, EveryWayOfLoadingOnEveryPageShowsThePatchOnScreen) {
    const std::vector<Way> ways = loadWays();
    const L::Control* pages[] = {&L::kPage1, &L::kPage2, &L::kPage3, &L::kPage4};
    for (const L::Control* page : pages) {
        click(page->rect);
        hostIdle();
        hostIdle();
        for (const Way& way : ways) {
            for (int p : {1, 2, 1, 0}) {
                way.load(p);
                window->paint(); // what the click or the menu asked for, before the next idle
                const float brought = instance->getParameter(kFirstFmOfFilter1);
                const std::string context =
                    std::string(page->tooltip) + ", " + way.name + ", u" + std::to_string(p + 1);
                // The idle that hands the load to the toolbar, before the widget host's next redraw.
                hostIdle(false);
                ASSERT_EQ(lib().getCurrentPreset(), p) << context;
                expectTheWindowShowsThePatch(context);
                hostIdle();
                hostIdle();
                EXPECT_EQ(instance->getParameter(kFirstFmOfFilter1), brought)
                    << context << ": the cable the preset brings stays";
            }
            // Then the widget host too, after its redraws.
            expectTheWindowShowsThePatch(std::string(page->tooltip) + ", " + way.name + ", redrawn",
                                         frame()->getViewSize());
        }
    }
}

TEST_F(ToolbarScreenTest, TheModifiedMarkFollowsEditsLoadsAndSavesAndOutlivesTheWindow) {
    for (const Way& way : loadWays()) {
        SCOPED_TRACE(way.name);
        lib().setParameter(1, 0.3f); // an edit
        hostIdle(false);
        EXPECT_EQ(fields(), "User/Bass/* u1");
        reopen();
        EXPECT_EQ(fields(), "User/Bass/* u1") << "the edit is still the patch's";
        way.load(1);
        hostIdle(false);
        EXPECT_EQ(fields(), "User/Bass/u2") << "a load replaced the edit";
        expectAFullRepaint();
        way.load(0);
        hostIdle();
    }

    // A save writes the edit into the preset; a save that could not write leaves the mark.
    lib().setParameter(1, 0.3f);
    reopen();
    click(L::kSave.rect);
    hostIdle(false);
    EXPECT_EQ(fields(), "User/Bass/u1");
    expectAFullRepaint();
    lib().setParameter(1, 0.4f);
    ops.limitWrites(16);
    click(L::kSave.rect);
    ops.limitWrites(static_cast<size_t>(-1));
    hostIdle(false);
    EXPECT_EQ(fields(), "User/Bass/* u1") << "nothing was saved";
    expectAFullRepaint();
}

// Each change of the library made from the toolbar, after an edit: the names show the new position
// at the idle, and the mark goes (each change writes the patch into the library or loads another;
// an import reports the patch clean).
TEST_F(ToolbarScreenTest, NamesFollowEveryChangeOfTheLibraryAtOnce) {
    const std::filesystem::path file = root / "bank.xqb";
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"New preset...",
         [&] { pick(L::kPresetMenu.rect, {entryOf(bar->shownMenus().preset, ZalkBar::kNewPresetEntry)}); }},
        {"a rename", [&] { type(2, "Renamed"); }},
        {"Delete preset",
         [&] {
             const std::string current = lib().getPresetName(
                 lib().getCurrentBank(), lib().getCurrentSubBank(), lib().getCurrentPreset());
             pick(L::kPresetMenu.rect,
                  {entryOf(bar->shownMenus().preset, "Delete preset \"" + current + "\"")});
         }},
        {"New sub-bank...",
         [&] {
             pick(L::kSubBankMenu.rect, {entryOf(bar->shownMenus().subBank, ZalkBar::kNewSubBankEntry)});
         }},
        {"New bank...",
         [&] { pick(L::kBankMenu.rect, {entryOf(bar->shownMenus().bank, ZalkBar::kNewBankEntry)}); }},
        {"an import",
         [&] {
             seam.answerFile(file.string());
             pick(L::kExportMenu.rect, {0});
             seam.answerFile(file.string());
             click(L::kImport.rect);
         }},
    };
    std::string before = currentNames();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        lib().setParameter(1, 0.3f);
        hostIdle();
        ASSERT_EQ(bar->isPresetModified(), true);
        change.make();
        window->paint();
        hostIdle(false);
        EXPECT_EQ(fields(), currentNames());
        expectAFullRepaint();
        if (std::string(change.name) != "an import") {
            EXPECT_NE(currentNames(), before) << "the change moved the position or renamed it";
        }
        before = currentNames();
        EXPECT_TRUE(boxes().empty());
    }
}

} // namespace
