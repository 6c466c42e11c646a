/*
 * Handles a modulation input's presses, drags and releases. At the press it chooses between a
 * cable operation, passed on to the input jack's own handling, and an amount drag that writes
 * parameter amountId with a value popup beside the jack. dragMode is set at the press and cleared
 * at the release, and it routes the drags and the release between them. An amount drag opens an
 * edit gesture at the press; endAmountDrag closes it and removes the popup at the release, at a
 * press that finds a drag still open, or in the destructor.
 */
#include "cables/AModulationInput.h"

#include "cables/ACableConnectorStyle.h"
#include "widgets/AControlPopup.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

#include <algorithm>

AModulationInput::AModulationInput(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t id,
                                   int32_t amountId, const char* name, int32_t signalType)
    : ACableInput(style, instrument, id, name, signalType), amountId(amountId) {
    // Listening on amountId lets a host or automation change of the amount reach setParameter,
    // which repaints the jack. Without an instrument or a GuiInterface nothing is registered.
    if (GuiInterface* gui = instrument ? instrument->getGuiInterface() : nullptr) {
        gui->addParameterListener(amountId, this);
    }
}

AModulationInput::~AModulationInput() {
    if (dragMode == DRAG_AMOUNT) {
        endAmountDrag();
    }
    delete popup; // a shown popup leaves the root as it goes
}

void AModulationInput::setParameter(int id, float value) {
    if (id == amountId) {
        repaint();
    } else {
        ACableInput::setParameter(id, value);
    }
}

void AModulationInput::setAmountValue(float amount) {
    instrument->setParameter(amountId, amount);
    if (popup) {
        popup->valueChanged();
    }
    repaint();
}

void AModulationInput::paint(CDrawContext* context, int px, int py) {
    // The amount 0..1 is spread over frames 0..last. With 32 frames, last is 31 and an amount of
    // 0.5 gives 15.5, truncated to frame 15. Amounts above 1 stay at the last frame, negative ones
    // at frame 0, and a style with no frames gives frame 0.
    const int last = std::max(style->frameCount - 1, 0);
    int frame = kUnpluggedFrame;
    if (getConnection() >= 0) {
        const float f = instrument->getParameter(amountId) * static_cast<float>(last);
        frame = f >= 0.0f ? static_cast<int>(std::min(f, static_cast<float>(last))) : 0;
    }
    paintJack(context, px, py, frame, 1);
}

bool AModulationInput::mousePressed(int mx, int my, long buttons) {
    if (!enabled) {
        return false;
    }
    const int32_t connection = getConnection();
    // MIDI learn is tested before the inner square, so while it is on, no press starts a cable or
    // an amount drag.
    if (assignable && instrument->isLearningControl()) {
        instrument->openLearnWindow(this, amountId);
        instrument->startLearningControl(amountId);
        return true;
    }
    const bool inner = mx >= kInnerFirst && mx <= kInnerLast && my >= kInnerFirst && my <= kInnerLast;
    if (!inner && connection >= 0) {
        if (dragMode == DRAG_AMOUNT) {
            endAmountDrag(); // a release that never came
        }
        pressX = mx;
        pressY = my;
        startAmount = instrument->getParameter(amountId);
        dragMode = DRAG_AMOUNT;
        pixelsPerRange = (buttons & (kRButton | kShift)) ? kFinePixelsPerRange : kPixelsPerRange;
        // One gesture from the press to the release, as a knob turn.
        instrument->beginParameterAutomated(amountId);
        popup = new AControlPopup(instrument, amountId);
        // The popup opens where there is room: left of the jack when its absolute x is beyond 500,
        // otherwise right of its right edge; above it when its absolute y is beyond 400, otherwise
        // below it.
        const int popupX = getAbsolutePosX(false) > kPopupLeftFrom ? x - popup->getWidth() : x + width;
        const int popupY = getAbsolutePosY(false) > kPopupAboveFrom ? y - popup->getHeight() : y + height;
        popup->setLocation(popupX, popupY);
        if (auto* panel = dynamic_cast<APanel*>(container)) {
            panel->showWindow(popup);
        }
        return true;
    }
    pressCable(mx, my, buttons);
    dragMode = DRAG_CONNECTION;
    return true;
}

bool AModulationInput::mouseDragged(int mx, int my) {
    if (!enabled) {
        return false;
    }
    if (dragMode == DRAG_CONNECTION) {
        ACable::mouseDragged(mx, my);
    } else if (dragMode == DRAG_AMOUNT) {
        // Dragging up raises the amount. At 128 pixels per range, 64 pixels up from 0.5 reach 1.0;
        // at the fine 2000, the same move adds only 0.032. The result is clamped to 0..1.
        const double amount = std::clamp(startAmount - (my - pressY) / pixelsPerRange, 0.0, 1.0);
        setAmountValue(static_cast<float>(amount));
    }
    return true;
}

bool AModulationInput::mouseReleased(int mx, int my) {
    if (dragMode == DRAG_CONNECTION) {
        ACable::mouseReleased(mx, my);
    } else if (dragMode == DRAG_AMOUNT) {
        endAmountDrag();
    }
    // Every release leaves no drag mode, even one that followed no drag.
    dragMode = DRAG_OFF;
    return true;
}

void AModulationInput::endAmountDrag() {
    if (popup) {
        if (auto* panel = dynamic_cast<APanel*>(container)) {
            panel->hideWindow(nullptr);
        }
        delete popup;
        popup = nullptr;
    }
    instrument->endParameterAutomated(amountId);
    dragMode = DRAG_OFF;
}
