/*
 * Drives a knob over two parameters. getValue, setValue and the gesture calls all go to the
 * parameter chosen by `selected`, which a press sets from its buttons and setParameter sets from
 * the id the instrument reports. The base knob is built with no second id, so the constructor
 * registers this knob for the second id itself. A press records the edited id in begunId, and the
 * release ends the gesture on that same id even if the selection changed in between.
 */
#include "widgets/ADoubleKnob.h"

#include "widgets/AControlPopup.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/TimeMillis.h"

#include <cmath>

ADoubleKnob::ADoubleKnob(AKnobStyle* style, InstrumentInterface* instrument, int primaryId, int secondId,
                         bool assignable)
    : AKnob(style, instrument, primaryId, -1, assignable), doubleSecondId(secondId) {
    GuiInterface* gui = instrument->getGuiInterface();
    if (gui && secondId >= 0) {
        gui->addParameterListener(secondId, this);
    }
    copyTextCut(nameBuffer, kNameSize, instrument->ParamName(primaryId));
    freqPopup = new AOscFreqPopup(nameBuffer, instrument, primaryId, secondId);
    // The first frame comes from the primary parameter, since the selection starts at 1.
    frame.store(doubleFrameOf(instrument->getParameter(primaryId), frameCount()), std::memory_order_relaxed);
}

ADoubleKnob::~ADoubleKnob() {
    delete freqPopup;
    freqPopup = nullptr;
}

// Example: with 61 frames, 0.5 gives 30, 1.0 and 1.2 give 60, and -0.1 gives 0. With 0 or 1 frames
// the result is always 0.
int ADoubleKnob::doubleFrameOf(double value, int frames) {
    const int last = frames > 1 ? frames - 1 : 0;
    const double scaled = last * value;
    // Every comparison with a NaN is false, so this negated test also catches a value that is not
    // a number.
    if (!(scaled >= 0.0)) { // negative or not a number
        return 0;
    }
    if (scaled >= last) {
        return last;
    }
    return static_cast<int>(scaled);
}

float ADoubleKnob::getValue() {
    return instrument->getParameter(selectedId());
}

void ADoubleKnob::setValue(float value) {
    const int last = frameCount() - 1;
    if (style->allowJump && last > 0) {
        // The value snaps down to a frame step: with 61 frames, 0.519 becomes trunc(31.14) / 60 =
        // 31 / 60, about 0.5167.
        value = static_cast<float>(std::trunc(static_cast<double>(last) * value) / last);
    }
    instrument->setParameter(selectedId(), value);
    if (freqPopup) {
        freqPopup->valueChanged();
    }
    showFrame(doubleFrameOf(value, frameCount()));
}

void ADoubleKnob::setParameter(int id, float value) {
    // Any reported id moves the frame; only the two known ids change which parameter is selected.
    showFrame(doubleFrameOf(value, frameCount()));
    if (id == primaryId) {
        selected.store(1, std::memory_order_relaxed);
    } else if (id == doubleSecondId) {
        selected.store(2, std::memory_order_relaxed);
    }
    if (freqPopup) {
        freqPopup->valueChanged();
    }
}

void ADoubleKnob::showControlPopup() {
    if (!freqPopup) {
        freqPopup = new AOscFreqPopup(nameBuffer, instrument, primaryId, doubleSecondId);
    }
    showPopupBeside(*this, *freqPopup);
}

void ADoubleKnob::hideControlPopup() {
    hoverStart = 0;
    hidePopupOf(*this, freqPopup);
}

bool ADoubleKnob::mousePressed(int mx, int my, long buttons) {
    hoverStart = 0;
    // Shift or the right button picks the second id, both for learning and for editing.
    const bool second = (buttons & (kShift | kRButton)) != 0;
    if (learnClick(second ? doubleSecondId : -1)) {
        return true;
    }

    if (style->doubleClickTime > 0) {
        const int64_t now = getTimeMillis();
        // A quick second press resets both parameters, each inside its own gesture. setValue
        // writes to the selected id, so the selection is switched between the two calls. The press
        // then goes on to start a normal edit.
        if (now - lastClick < style->doubleClickTime) {
            instrument->beginParameterAutomated(primaryId);
            instrument->beginParameterAutomated(doubleSecondId);
            selected.store(1, std::memory_order_relaxed);
            setValue(style->defaultValue);
            selected.store(2, std::memory_order_relaxed);
            setValue(style->defaultValue);
            instrument->endParameterAutomated(primaryId);
            instrument->endParameterAutomated(doubleSecondId);
        }
        lastClick = now;
    }

    mode = modeFor(buttons);
    selected.store(second ? 2 : 1, std::memory_order_relaxed);
    begunId = selectedId();
    gestureRunning = true;
    instrument->beginParameterAutomated(begunId);
    if (mode == kCircular) {
        // Circular mode jumps to the pointer at once; startValue is read afterwards, so the drag
        // is measured from the new value.
        setValue(getValueFromPosition(mx, my, getValue()));
    }
    pressed = true;
    startY = my;
    startValue = getValue();
    if (instrument->showPopupOnPress()) {
        showControlPopup();
    }
    showFrame(doubleFrameOf(getValue(), frameCount()));
    repaint();
    return true;
}

bool ADoubleKnob::mouseReleased(int, int) {
    // The flag keeps a release without a matching press from ending a gesture that was never
    // begun.
    if (gestureRunning) {
        instrument->endParameterAutomated(begunId);
    }
    gestureRunning = false;
    pressed = false;
    hideControlPopup();
    return true;
}
