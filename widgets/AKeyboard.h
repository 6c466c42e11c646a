// AKeyboard: the on-screen keyboard, five octaves and a top C (61 keys, MIDI notes 36 to 96),
// drawn from eleven bitmaps of the bundle (7000..7010).
//
// Playing. A click plays the key's note through the instrument (velocity 64, channel 0); a
// drag across the keys plays one note at a time, ending the previous one as it starts the next
// (a pointer over no key keeps the held note sounding); the release ends it. The keyboard never
// leaves a note hanging: the note it holds also ends when the button is released anywhere (the
// release reaches the widget that took the press), when it loses the mouse (focusLost), when it
// is hidden (the editor's close hides the tree) and when it is destroyed. So the instrument must
// outlive the keyboard.
//
// Lighting. A key lights only when the instrument reports its note (setNote), whatever played
// it: host MIDI, the sequencer or this keyboard. setNote may be called on any thread: it stores
// one flag per key and asks for a repaint, nothing else. The editor hands the instrument's note
// reports over through GuiReports, so on its side the widget tree is only touched at idle.
//
// Geometry (local coordinates, octave o = 0..4, d = 151 o): the keys fill 775 x 122 pixels from
// the top-left corner; white keys are 21 pixels wide, black keys 19 and 73 high. Below y 74 a
// point plays the white key of its 22-pixel band; from y 74 up it plays only black keys, in
// 22-pixel bands from x 14 of each octave (C sharp also over the upper part of C). Points beyond
// the last octave play the top C.
#pragma once

#include "widgets/AComponent.h"

#include <array>
#include <atomic>

class CBitmap;
class InstrumentInterface;

class AKeyboard : public AComponent {
public:
    static constexpr int kKeyCount = 61;
    static constexpr int kLowestNote = 36;
    static constexpr int kVelocity = 64;
    static constexpr int kChannel = 0;
    static constexpr int kOctaveWidth = 151;
    /// Rows of the upper band, where only black keys play.
    static constexpr int kBlackBottom = 74;
    /// Bitmap ids.
    static constexpr int kBackgroundBitmap = 7010;
    static constexpr int kFirstKeyBitmap = 7000;

    /// A dark keyboard playing into `instrument`; its size comes from its panel (setBounds).
    explicit AKeyboard(InstrumentInterface* instrument);
    /// Ends the held note.
    ~AKeyboard() override;

    /// The instrument reports `note` on or off: a note of 36..96 lights or darkens its key; any
    /// note asks for a repaint. Any thread.
    void setNote(int note, bool on);
    bool isLit(int key) const;
    /// The key (0..60) the mouse holds, -1 for none.
    int getCurrentKey() const { return currentKey; }

    /// The key under the point (local coordinates): 0..60, or negative for no key.
    static int keyAt(int mx, int my);

    /// Background, then every key in its state; drawn whether or not visible.
    void paint(CDrawContext* context, int px, int py) override;
    /// Plays the key under the point.
    bool mousePressed(int mx, int my, long buttons) override;
    /// Moves the held note to the key under the point.
    bool mouseDragged(int mx, int my) override;
    /// Ends the held note.
    bool mouseReleased(int mx, int my) override;
    bool mouseMoved(int mx, int my) override;
    bool mouseExited() override;
    /// The mouse went to another widget: ends the held note.
    void focusLost() override;
    /// Hiding ends the held note.
    void setVisible(bool value) override;

private:
    /// Plays key `key` (0..60) and holds it.
    void startNote(int key);
    /// Ends the held note, if any.
    void endNote();

    InstrumentInterface* instrument;
    std::array<std::atomic<bool>, kKeyCount> lit;
    /// Bitmaps 7000..7009 by id - 7000, and the background.
    std::array<CBitmap*, 10> keyBitmaps{};
    CBitmap* background = nullptr;
    int currentKey = -1;
};
