/*
 * Mirrors two instrument parameters in two atomic axis values and turns drags into edits of both.
 * Values arrive from the instrument through setParameter, or from a drag through setValueX and
 * setValueY, which send to the instrument first. A press snapshots the pointer and both parameters
 * and opens a gesture on each parameter. Each drag offsets from that snapshot, and release closes
 * both gestures. paint places the stick and picks the handle frame from the two values.
 */
#include "widgets/AJoystick.h"

#include "platform/vstgui/CBitmap.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

namespace {

constexpr CColor kKeyedGreen = MakeCColor(0, 255, 0, 0);

/// The stick strip, relative to the handle's left edge and the pad's top.
constexpr int kStickLeft = 9;
constexpr int kStickRight = 14;
constexpr int kStickTop = 13;
constexpr int kStickBottom = 70;

// Clamps a drag result into 0..1; a NaN fails both tests and passes through unchanged.
double unit(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

/// Row or column k of the grid for a value of 0..1 (0 .. kGrid - 1).
int gridStep(float v) {
    const int last = AJoystick::kGrid - 1;
    const float scaled = static_cast<float>(last) * v;
    if (!(scaled >= 0.0f)) {
        return 0;
    }
    // Truncation means the last step is reached only at exactly 1: v 0.999 scales to 7.992 and
    // gives 7.
    return scaled >= static_cast<float>(last) ? last : static_cast<int>(scaled);
}

} // namespace

AJoystickStyle::AJoystickStyle(CBitmap* background, CBitmap* handle, CBitmap* stick, int width, int height,
                               int originX, int originY, int handleWidth, int handleHeight, int rangeX,
                               int rangeY, int)
    : background(background), handle(handle), stick(stick), width(width), height(height), originX(originX),
      originY(originY), rangeX(rangeX), rangeY(rangeY), handleWidth(handleWidth), handleHeight(handleHeight) {
    if (handle) {
        handle->setTransparentColor(kKeyedGreen);
    }
}

AJoystick::AJoystick(AJoystickStyle* style, InstrumentInterface* instrument, int xId, int yId,
                     bool assignable)
    : AAssignableComponent(assignable), style(style), instrument(instrument), xId(xId), yId(yId) {
    userId = xId;
    xValue.store(instrument->getParameter(xId), std::memory_order_relaxed);
    yValue.store(instrument->getParameter(yId), std::memory_order_relaxed);
    if (GuiInterface* gui = instrument->getGuiInterface()) {
        gui->addParameterListener(xId, this);
        gui->addParameterListener(yId, this);
    }
}

AJoystick::~AJoystick() = default;

void AJoystick::setParameter(int id, float value) {
    if (id == xId) {
        xValue.store(value, std::memory_order_relaxed);
    } else if (id == yId) {
        yValue.store(value, std::memory_order_relaxed);
    } else {
        return;
    }
    repaint();
}

void AJoystick::setHighlight(float) {}

void AJoystick::setValueX(float value) {
    instrument->setParameter(xId, value);
    // The instrument always receives the value, and exchange returns the old one, so a repaint is
    // asked only when the shown value changes.
    if (xValue.exchange(value, std::memory_order_relaxed) != value) {
        repaint();
    }
}

void AJoystick::setValueY(float value) {
    instrument->setParameter(yId, value);
    if (yValue.exchange(value, std::memory_order_relaxed) != value) {
        repaint();
    }
}

int AJoystick::handleFrame(float xv, float yv) {
    // y is inverted so that y 1 lands on row 0. Example: xv 0.5 and yv 0.875 give row
    // gridStep(0.125) = 1 and column 4; row 1 is odd, so the frame is 9 + (8 - 4) = 13.
    const int row = gridStep(1.0f - yv);
    const int column = gridStep(xv);
    return row * kGrid + (row % 2 == 0 ? column : kGrid - 1 - column);
}

void AJoystick::paint(CDrawContext* context, int px, int py) {
    const float xv = getValueX();
    const float yv = getValueY();
    if (style->background) {
        style->background->draw(context, CRect(px, py, px + style->width, py + style->height), CPoint(0, 0));
    }
    // The handle's left edge is the origin plus the x travel, minus half the handle width (halved
    // as an int first). Example: originX 50, rangeX 100, handleWidth 25 and xv 0.5 give 50 + 50 -
    // 12 = 88.
    const int hx =
        static_cast<int>(static_cast<float>(style->originX) + static_cast<float>(style->rangeX) * xv -
                         static_cast<float>(style->handleWidth / 2));
    if (style->stick) {
        style->stick->draw(
            context, CRect(px + hx + kStickLeft, py + kStickTop, px + hx + kStickRight, py + kStickBottom),
            CPoint(0, 0));
    }
    const int hy = static_cast<int>(style->originY + style->rangeY * (1.0 - static_cast<double>(yv)) -
                                    static_cast<double>(style->handleHeight / 2));
    if (style->handle) {
        style->handle->drawTransparent(
            context, CRect(px + hx, py + hy, px + hx + style->handleWidth, py + hy + style->handleHeight),
            CPoint(0, static_cast<CCoord>(handleFrame(xv, yv)) * style->handleHeight));
    }
}

bool AJoystick::mousePressed(int mx, int my, long buttons) {
    // learnClickFor's result is ignored, so the press still starts a drag after a learn click.
    learnClickFor(instrument, (buttons & (kShift | kRButton)) != 0 ? yId : xId);
    instrument->beginParameterAutomated(xId);
    instrument->beginParameterAutomated(yId);
    dragging = true;
    pressX = mx;
    pressY = my;
    // The snapshot is read from the instrument rather than from the shown values, and every drag
    // step is measured from it.
    pressXValue = instrument->getParameter(xId);
    pressYValue = instrument->getParameter(yId);
    return true;
}

bool AJoystick::mouseDragged(int mx, int my) {
    if (dragging) {
        setValueX(static_cast<float>(unit(pressXValue + (mx - pressX) / kDragRange)));
        // Dividing by -200 makes an upward drag raise y. Example: pressYValue 0.3 with the pointer
        // 40 pixels above the press gives 0.3 + 0.2 = 0.5.
        setValueY(static_cast<float>(unit(pressYValue + (my - pressY) / -kDragRange)));
    }
    return true;
}

bool AJoystick::mouseReleased(int, int) {
    if (dragging) {
        instrument->endParameterAutomated(xId);
        instrument->endParameterAutomated(yId);
    }
    dragging = false;
    return true;
}

bool AJoystick::mouseMoved(int, int) {
    return true;
}

bool AJoystick::mouseExited() {
    return true;
}
