// ADoubleKnob: a knob over two parameters, the tuning of an oscillator: a plain drag edits the
// primary parameter (the fine tune), a drag with shift or the right button the second one (the
// coarse tune), and the knob shows whichever of the two changed last. A double click resets
// both. Its frame is the integer part of (frames - 1) x value, held inside the filmstrip; a style
// with allowJump rounds the values it sends to frame steps. No fine mode, stepped click or
// spring. Its popup is an AOscFreqPopup.
#pragma once

#include "widgets/AKnob.h"

class AOscFreqPopup;

class ADoubleKnob : public AKnob {
public:
    static constexpr int kNameSize = 32;

    ADoubleKnob(AKnobStyle* style, InstrumentInterface* instrument, int primaryId, int secondId,
                bool assignable);
    ~ADoubleKnob() override;

    /// The instrument's value of the parameter selected (the second one while it is the one
    /// that changed last or is being edited).
    float getValue() override;
    /// Sends the value to the selected parameter and shows its frame.
    void setValue(float value) override;
    /// Receptor: either id moves the frame and selects that id.
    void setParameter(int id, float value) override;
    void showControlPopup() override;
    void hideControlPopup() override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseReleased(int mx, int my) override;

    /// The frame index of `value` for `frames` frames: the integer part of (frames - 1) x value,
    /// held within 0 .. frames - 1 (not-a-number gives 0).
    static int doubleFrameOf(double value, int frames);

    /// 1: the primary parameter, 2: the second one.
    int getSelected() const { return selected.load(std::memory_order_relaxed); }
    int getDoubleSecondId() const { return doubleSecondId; }
    const char* getNameBuffer() const { return nameBuffer; }
    AOscFreqPopup* getFreqPopup() const { return freqPopup; }

private:
    int selectedId() const { return getSelected() == 2 ? doubleSecondId : primaryId; }

    int doubleSecondId;
    std::atomic<int> selected{1};
    AOscFreqPopup* freqPopup = nullptr;
    char nameBuffer[kNameSize] = {};
    /// The id whose edit gesture the press began, while one runs.
    int begunId = 0;
    bool gestureRunning = false;
};
