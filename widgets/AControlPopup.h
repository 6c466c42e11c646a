// The value popups of the knobs and sliders: small windows that show a parameter's name and its
// value as text (AControlPopup; with a second parameter, a third line for it), or the coarse and
// fine tune of an oscillator (AOscFreqPopup). The texts are read from the instrument at every
// paint, so a shown popup always shows the current value.
//
// A widget places its popup beside itself with showPopupBeside: to the right of the widget, or to
// its left when the widget lies more than 500 pixels from the frame's left edge; below it, or
// above it when it lies more than 400 pixels down.
#pragma once

#include "widgets/AWindow.h"

#include <memory>

class InstrumentInterface;

class AControlPopup : public AWindow {
public:
    static constexpr int kWidth = 192;
    static constexpr int kHeight = 30;
    static constexpr int kHeightWithSecond = 43;
    static constexpr int kTextSize = 512;
    static constexpr int kSecondTextSize = 256;

    /// The popup of `id`; `secondId` -1 for none, else its name and value make a third line.
    AControlPopup(InstrumentInterface* instrument, int id, int secondId = -1);
    ~AControlPopup() override;

    /// Name (bold) and value of the id, and with a second id "name : value (shift + click)" of
    /// it, in black on a sand-coloured box. A text the instrument answers as null draws nothing
    /// on its line.
    void paint(CDrawContext* context, int px, int py) override;
    /// The value shown changed: asks for a repaint.
    virtual void valueChanged();

    int getId() const { return id; }
    int getSecondId() const { return secondId; }
    /// The third line as last painted.
    const char* getLineText() const { return text; }

private:
    InstrumentInterface* instrument;
    int id;
    int secondId;
    char text[kTextSize] = {};
    std::unique_ptr<char[]> secondName;
    std::unique_ptr<char[]> secondValue;
};

class AOscFreqPopup : public AWindow {
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 43;
    static constexpr int kTextSize = 1024;

    /// `name` is the owner's buffer of the primary parameter's name (read at each paint; may be
    /// null); `primaryId` the fine tune, `secondId` the coarse tune.
    AOscFreqPopup(const char* name, InstrumentInterface* instrument, int primaryId, int secondId);
    ~AOscFreqPopup() override;

    /// The name (bold), "Coarse tune: <value> (shift + click)" and "Fine tune: <value>".
    void paint(CDrawContext* context, int px, int py) override;
    /// The value shown changed: asks for a repaint.
    virtual void valueChanged();

    /// The last line painted.
    const char* getLineText() const { return text; }

private:
    const char* name;
    InstrumentInterface* instrument;
    int primaryId;
    int secondId;
    char text[kTextSize] = {};
};

/// Shows `popup` beside `widget`, in the widget's panel (right or left, below or above, as said
/// above). False, and nothing shown, when the widget is in no panel or the root keeps another
/// window.
bool showPopupBeside(AComponent& widget, AWindow& popup);
/// Hides `popup` when `widget` is in a panel and `popup` is the shown window.
void hidePopupOf(AComponent& widget, AWindow* popup);

/// Copies `source` into `buffer` of `size` bytes, cut to size - 1 characters; an empty text for
/// null.
void copyTextCut(char* buffer, int size, const char* source);
