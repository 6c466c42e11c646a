// The on-screen keyboard: the key under each point, the notes a click, a glissando and the ways a
// held note can end send to the instrument (every note-on matched by one note-off), the keys lit
// by the instrument's reports, and the frames each key is drawn from.

#include "WidgetTestSupport.h"
#include "platform/vstgui/BundleResources.h"
#include "support/UniqueTempFolder.h"
#include "widgets/AKeyboard.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using kittest::pixel;
using widgettest::Log;

namespace {

// Keyboard-local points used by the tests are shifted by this offset before they reach the frame,
// so a miss in the offset shows as wrong notes or wrong pixels.
constexpr int kKeysX = 10;
constexpr int kKeysY = 150;
// A colour no key frame uses, so pixels taken from background bitmap 7010 can be told apart from
// key frames.
constexpr CColor kBackground = MakeCColor(1, 2, 3);

/// Frame f of key bitmap id: red tells the bitmap, green the frame.
CColor keyColour(int id, int f) {
    // Red runs 10, 30, … 190 for bitmaps 7000..7009; green is 30, 90 or 150 for frames 0..2. For
    // example, keyColour(7003, 2) is (70, 150, 77). All of these stay inside one byte.
    return MakeCColor(static_cast<std::uint8_t>(10 + 20 * (id - 7000)),
                      static_cast<std::uint8_t>(30 + 60 * f), 77);
}

/// Bitmaps 7000..7010 as PNG files of a resources folder: each key bitmap's frames in their own
/// colours, the background in one.
class KeyboardTest : public widgettest::WidgetFixture {
protected:
    // Shared by every test of the suite: the PNGs are written once, and the folder is deleted
    // after the last test.
    static inline juce::File folder;

    static void SetUpTestSuite() {
        folder = juce::File(fluxtest::makeUniqueTempFolder("keyboard-bitmaps"));
        ASSERT_TRUE(folder.isDirectory());
        // Each bitmap stacks its frames vertically. The PNG is width by frameHeight × frames, so
        // 7003 is 21 by 144.
        const struct {
            int id, width, frameHeight, frames;
        } bitmaps[] = {
            {7000, 21, 122, 2}, {7001, 21, 122, 3}, {7002, 20, 122, 3},  {7003, 21, 48, 3},
            {7004, 21, 48, 3},  {7005, 21, 122, 3}, {7006, 21, 48, 3},   {7007, 21, 48, 3},
            {7008, 21, 48, 3},  {7009, 19, 73, 2},  {7010, 775, 122, 1},
        };
        for (const auto& b : bitmaps) {
            // Pixel row y belongs to frame y / frameHeight. For 7003, rows 96..143 are frame 2.
            const juce::Image image = kittest::makeImage(b.width, b.frameHeight * b.frames, [&](int, int y) {
                return b.id == 7010 ? kBackground : keyColour(b.id, y / b.frameHeight);
            });
            // The resource name is the id padded to five digits, as in bmp07003.png.
            juce::FileOutputStream out(folder.getChildFile(juce::String::formatted("bmp%05d.png", b.id)));
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }
        // From here on, bitmaps looked up by id come from this folder. TearDownTestSuite resets it
        // to empty.
        kit::setResourcesFolder(folder.getFullPathName().toStdString());
    }
    static void TearDownTestSuite() {
        kit::setResourcesFolder({});
        folder.deleteRecursively();
    }

    // Every widget is dropped before the bitmap manager forgets its bitmaps and before the
    // fixture's own teardown runs.
    void TearDown() override {
        widgets.clear();
        BitmapManager::forgetAll();
        WidgetFixture::TearDown();
    }

    // 775 by 122 is the size of background bitmap 7010. Key k plays note 36 + k, so key 0 sends 36
    // and key 60 sends 96.
    AKeyboard* keyboard() { return add(new AKeyboard(&instrument), kKeysX, kKeysY, 775, 122); }

    /// Every note-on of the log is ended by exactly one note-off of its note, before the note
    /// plays again; nothing is left sounding.
    static void expectNoHangingNote(const Log& log) {
        // Counts, per note, the ons not yet ended. The note is the two characters after the first
        // space, so "on 36 64 0" gives "36"; every note these tests play has two digits.
        std::map<std::string, int> sounding;
        for (const std::string& line : log) {
            const std::string note = line.substr(line.find(' ') + 1, 2);
            // rfind with position 0 is a prefix test. An "on" must raise the count to exactly 1,
            // and an "off" must bring it back to exactly 0.
            if (line.rfind("on ", 0) == 0) {
                EXPECT_EQ(++sounding[note], 1) << "note " << note << " played twice";
            } else if (line.rfind("off ", 0) == 0) {
                EXPECT_EQ(--sounding[note], 0) << "note " << note << " ended without playing";
            }
        }
        // After the whole log, any count other than 0 is a note still sounding.
        for (const auto& [note, count] : sounding) {
            EXPECT_EQ(count, 0) << "note " << note << " left hanging";
        }
    }
};

TEST_F(KeyboardTest, TheKeyUnderAPoint) {
    const struct {
        int x, y, key;
    } cases[] = {
        {10, 100, 0},   {10, 20, 1},    {65, 20, -1},   {760, 50, 60},  {900, 100, 60}, {30, 100, 2},
        {35, 74, 1},    {36, 74, 3},    {57, 20, 3},    {58, 20, -1},   {79, 20, -1},   {80, 20, 6},
        {102, 20, 8},   {124, 20, 10},  {145, 20, 10},  {146, 20, -1},  {150, 20, -1},  {35, 75, 2},
        {65, 100, 4},   {64, 100, 4},   {66, 100, 5},   {149, 100, 11}, {151, 100, 12}, {151 + 14, 20, 13},
        {753, 100, 59}, {754, 100, 59}, {755, 100, 60}, {-10, 100, 0},  {-30, 100, -1}, {-200, 100, 0},
        {-200, 20, 0},
    };
    // Points are in keyboard coordinates, and -1 means no key. An octave is 151 pixels wide, so
    // key 12 starts at 151. Black keys end above row 75: (35, 74) is key 1, (36, 74) is key 3, and
    // (35, 75) falls on the white key 2.
    for (const auto& c : cases) {
        EXPECT_EQ(AKeyboard::keyAt(c.x, c.y), c.key) << c.x << ", " << c.y;
    }
}

TEST_F(KeyboardTest, ClickAndGlissandoPlayOneNoteAtATime) {
    AKeyboard* keys = keyboard();
    click(kKeysX + 10, kKeysY + 100);
    click(kKeysX + 10, kKeysY + 20);
    click(kKeysX + 65, kKeysY + 20); // no key
    // Each click sends its note-off before the next note-on. The click over no key sends nothing.
    EXPECT_EQ(instrument.take(), (Log{"on 36 64 0", "off 36 0", "on 37 64 0", "off 37 0"}));
    EXPECT_FALSE(keys->isLit(0)) << "a key lights only when the instrument reports its note";

    press(kKeysX + 10, kKeysY + 100);
    drag(kKeysX + 30, kKeysY + 100);
    drag(kKeysX + 31, kKeysY + 100); // the same key
    // Leaving the keys without reaching another key keeps key 2 current and its note sounding.
    // Only the move onto key 60 ends it.
    drag(kKeysX + 60, kKeysY + 20);  // no key: the note goes on sounding
    EXPECT_EQ(keys->getCurrentKey(), 2);
    drag(kKeysX + 760, kKeysY + 50);
    release(kKeysX + 760, kKeysY + 50);
    const Log log = instrument.take();
    EXPECT_EQ(log, (Log{"on 36 64 0", "off 36 0", "on 38 64 0", "off 38 0", "on 96 64 0", "off 96 0"}));
    expectNoHangingNote(log);
    EXPECT_EQ(keys->getCurrentKey(), -1);
}

// Each ending follows a press on key 0 and a drag to key 2. Whatever ends the hold, the log must
// close with exactly one off for note 38.
TEST_F(KeyboardTest, NoNoteIsLeftHanging) {
    struct Ending {
        const char* what;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"released outside the keyboard",
         [this] {
             // These coordinates are frame-absolute, not offset by kKeysY, so y 20 lies above the
             // keyboard, which starts at row 150.
             drag(kKeysX + 65, 20); // above the keyboard, over no black key's band
             release(kKeysX + 65, 20);
         }},
        {"released below the keyboard",
         [this] {
             // Row 299 is below the keyboard's bottom edge at 150 + 122 = 272.
             drag(kKeysX + 31, 299);
             release(kKeysX + 31, 299);
         }},
        {"another widget takes the mouse",
         [this] {
             // The other widget covers the frame's corner at (0, 0), away from the keyboard. The
             // keyboard never sees a release for its own press.
             add(new paneltest::FakeChild("other", 0, 0, 50, 50), 0, 0);
             press(5, 5); // no release came for the keyboard's press
             release(5, 5);
         }},
        {"the tree loses the focus", [this] { root->focusLost(); }},
        {"the editor closes", [this] { host->close(); }},
        {"the keyboard goes", [this] { widgets.clear(); }},
    };
    for (const Ending& e : endings) {
        keyboard();
        press(kKeysX + 10, kKeysY + 100);
        drag(kKeysX + 30, kKeysY + 100);
        e.end();
        const Log log = instrument.take();
        EXPECT_EQ(log, (Log{"on 36 64 0", "off 36 0", "on 38 64 0", "off 38 0"})) << e.what;
        expectNoHangingNote(log);
        // Drops this round's keyboard and makes the root visible again, so the next ending starts
        // from the same tree whatever this one did.
        widgets.clear();
        root->setVisible(true);
    }

    // A second press while a note is held (another button) ends the held one first.
    keyboard();
    press(kKeysX + 10, kKeysY + 100);
    // The right-button press arrives while the left-button note on key 0 is still held.
    press(kKeysX + 30, kKeysY + 100, kRButton);
    release(kKeysX + 30, kKeysY + 100, kRButton);
    const Log log = instrument.take();
    EXPECT_EQ(log, (Log{"on 36 64 0", "off 36 0", "on 38 64 0", "off 38 0"}));
    expectNoHangingNote(log);
}

TEST_F(KeyboardTest, ReportedNotesLightTheirKeys) {
    AKeyboard* keys = keyboard();
    // Marking the keyboard up to date first makes the later isUpToDate check show that setNote
    // asked for a repaint.
    keys->setUpToDate(true);
    keys->setNote(36, true);
    keys->setNote(96, true);
    EXPECT_TRUE(keys->isLit(0));
    EXPECT_TRUE(keys->isLit(60));
    EXPECT_FALSE(keys->isUpToDate());
    keys->setNote(36, false);
    EXPECT_FALSE(keys->isLit(0));
    // 35 and 97 lie just outside the keys' notes 36..96, and -1 and 200 lie far outside. None of
    // them may light a key.
    for (int note : {35, 97, -1, 200}) {
        keys->setUpToDate(true);
        keys->setNote(note, true);
        EXPECT_FALSE(keys->isUpToDate()) << note << ": no key, still a repaint";
    }
    int litCount = 0;
    for (int k = 0; k < AKeyboard::kKeyCount; ++k) {
        litCount += keys->isLit(k) ? 1 : 0;
    }
    // Only note 96, on key 60, is still lit; note 36 was turned off above.
    EXPECT_EQ(litCount, 1);
}

TEST_F(KeyboardTest, EachKeyIsDrawnFromTheFrameOfItsStateAndItsNeighbours) {
    AKeyboard* keys = keyboard();
    // These light keys 0, 2, 11, 12, 13, 59 and 60. The pairs 11 and 12, and 59 and 60, each put a
    // lit B directly below a lit C.
    for (int note : {36, 38, 47, 48, 49, 95, 96}) {
        keys->setNote(note, true);
    }
    COffscreenContext screen(nullptr, kWidth, kHeight);
    draw(screen);
    const struct {
        const char* what;
        int x, y; // in the keyboard
        CColor colour;
    } cases[] = {
        {"lowest C lit: its second frame", 5, 100, keyColour(7000, 1)},
        {"D lit with C: its third frame (row 96)", 25, 100, keyColour(7003, 2)},
        {"E dark", 50, 100, keyColour(7004, 0)},
        {"F dark", 70, 10, keyColour(7005, 0)},
        {"B of octave 0 lit alone", 140, 100, keyColour(7008, 1)},
        {"C of octave 1 lit with the B below", 151 + 5, 100, keyColour(7001, 2)},
        {"C sharp of octave 1 lit", 151 + 20, 30, keyColour(7009, 1)},
        {"D sharp dark", 45, 30, keyColour(7009, 0)},
        {"background over the upper part of D", 35, 60, kBackground},
        {"B of octave 4 lit alone", 4 * 151 + 140, 100, keyColour(7008, 1)},
        {"top C lit with the B below", 765, 100, keyColour(7002, 2)},
        {"right of the keys: background", 776, 5, kBlueCColor},
    };
    for (const auto& c : cases) {
        // Case points are keyboard-local. The frame pixel is found by adding the keyboard's
        // offset.
        EXPECT_EQ(pixel(screen, kKeysX + c.x, kKeysY + c.y), c.colour) << c.what;
    }

    keys->setNote(36, false);
    draw(screen);
    // With C now dark, D's frame moves from the third frame (rows 96..143) to the second (rows
    // 48..95).
    EXPECT_EQ(pixel(screen, kKeysX + 25, kKeysY + 100), keyColour(7003, 1)) << "D lit alone: row 48";
    EXPECT_EQ(pixel(screen, kKeysX + 5, kKeysY + 100), keyColour(7000, 0));
    kittest::writePngOnFailure(screen);
}

} // namespace
