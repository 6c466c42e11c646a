#include "widgets/AFrame.h"

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/APanel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long kDragButtons = kLButton | kRButton;

/// Larger wheel steps than this are taken as this: the offset is limited to the content anyway.
constexpr double kMaxWheelTravel = 1.0e9;

} // namespace

AFrame::AFrame(const CRect& size, CControlListener* listener, long tag, CBitmap*, const CPoint& offset,
               CFrame* frame, InstrumentInterface* instrument, GuiInterface* gui)
    : CControl(size, listener, tag, nullptr), frame(frame), offsetX(static_cast<int>(offset.x)),
      offsetY(static_cast<int>(offset.y)), viewWidth(static_cast<int>(size.width())),
      viewHeight(static_cast<int>(size.height())), instrument(instrument), gui(gui) {}

AFrame::~AFrame() {
    if (menu) {
        takeMenuOff(false);
    }
    // Widgets that go with the tree may still ask for the frame: let them find no panel.
    APanel* panel = contentPanel;
    contentPanel = nullptr;
    delete panel;
    delete offscreen;
}

CPoint AFrame::toContent(const CPoint& where) const {
    return CPoint(where.x - size.left, where.y + scrollOffset - size.top);
}

// ---------------------------------------------------------------------------------------------
// Drawing

CRect AFrame::updateOffscreen() {
    if (offscreenEnabled && !offscreen) {
        offscreen =
            new COffscreenContext(frame, contentPanel->getWidth(), contentPanel->getHeight(), kBlackCColor);
        contentPanel->repaint(); // a new bitmap: everything is painted anew
    }
    if (!offscreen) {
        return kEmptyRect;
    }
    CRect dirty = kEmptyRect;
    contentPanel->update(offscreen, 0, 0, dirty);
    contentPanel->paintWindow(offscreen, 0, 0, dirty);
    offscreen->resetClipRect();
    return dirty;
}

CRect AFrame::shownArea() const {
    CRect dest = size;
    return dest.offset(-offsetX, -offsetY);
}

CRect AFrame::shownPart(CRect content) const {
    const CRect shown = shownArea();
    content.offset(shown.left, shown.top - scrollOffset);
    return content.bound(shown);
}

void AFrame::draw(CDrawContext* context) {
    if (!contentPanel || !context) {
        return;
    }
    const CRect changed = shownPart(updateOffscreen());
    if (!offscreen) {
        return;
    }

    // The visible part, read only from inside the bitmap; what the bitmap cannot cover (a view
    // taller than the content) is filled with its background. The context's clip limits the
    // work to what the kit asked to redraw.
    CRect dest = shownArea();
    const CRect whole = dest;
    CRect src(CPoint(0, scrollOffset), CPoint(dest.width(), dest.height()));
    kit::clipSourceAndDest(offscreen->getWidth(), offscreen->getHeight(), src, dest);
    if (src.isEmpty()) {
        context->setFillColor(kBlackCColor);
        context->drawRect(whole, kDrawFilled);
    } else {
        offscreen->copyFrom(context, dest, src.getTopLeft());
        context->setFillColor(kBlackCColor);
        const CRect below(whole.left, dest.bottom, whole.right, whole.bottom);
        const CRect right(dest.right, whole.top, whole.right, dest.bottom);
        for (const CRect& r : {below, right}) {
            if (!r.isEmpty()) {
                context->drawRect(r, kDrawFilled);
            }
        }
    }

    // What this draw owes the screen beyond the part the kit asked for (the whole view after a
    // scroll, or what the tree changed since the idle drew it: a value that arrived meanwhile)
    // is redrawn at the kit's next redraw, since no later idle reports it again.
    CRect owed = isDirty() ? shownArea() : changed;
    CRect clip;
    context->getClipRect(clip);
    CRect drawn = owed;
    if (pParentFrame && !owed.isEmpty() && !(drawn.bound(clip) == owed)) {
        pParentFrame->invalidRect(localToFrame(owed));
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse, wheel and keys

CMouseEventResult AFrame::onMouseDown(CPoint& where, const long& buttons) {
    if (!contentPanel) {
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const CPoint p = toContent(where);
    pressTaken = contentPanel->mousePressed(static_cast<int>(p.x), static_cast<int>(p.y), buttons);
    mouseDown = 1;
    // The kit marks a double click on the press only; the drags that follow carry the rest.
    pressButtons = buttons & ~static_cast<long>(kDoubleClick);
    lastDragPoint = where;
    if (buttons & kDragButtons) {
        pressScrollOffset = scrollOffset;
        pressY = static_cast<int>(where.y);
    }
    return onMouseMoved(where, buttons);
}

CMouseEventResult AFrame::onMouseMoved(CPoint& where, const long& buttons) {
    lastMovePoint = where;
    if (!(buttons & kDragButtons) || !contentPanel) {
        return kMouseEventHandled; // hover reaches the tree through idle
    }
    if (!(where == lastDragPoint) && (buttons & ~static_cast<long>(kDoubleClick)) == pressButtons) {
        lastDragPoint = where;
        const CPoint p = toContent(where);
        const bool taken = contentPanel->mouseDragged(static_cast<int>(p.x), static_cast<int>(p.y));
        if (!taken && !pressTaken && scrollEnabled) {
            applyScrollOffset(static_cast<CCoord>(pressScrollOffset) + pressY - where.y);
        }
    }
    if (autoScroll && scrollEnabled) {
        if (where.y <= kAutoScrollZone) {
            applyScrollOffset(static_cast<CCoord>(scrollOffset) - kAutoScrollStep);
        } else if (size.bottom - where.y <= kAutoScrollZone) {
            applyScrollOffset(static_cast<CCoord>(scrollOffset) + kAutoScrollStep);
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult AFrame::onMouseUp(CPoint& where, const long&) {
    if (contentPanel) {
        const CPoint p = toContent(where);
        contentPanel->mouseReleased(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    mouseDown = 0;
    return kMouseEventHandled;
}

bool AFrame::onWheel(const CPoint& where, const float& distance, const long&) {
    return onWheel(nullptr, where, distance);
}

bool AFrame::onWheel(CDrawContext*, const CPoint&, float distance) {
    if (!contentPanel) {
        return false;
    }
    if (scrollEnabled) {
        const double travel = std::trunc(static_cast<double>(distance) * kWheelStep);
        if (std::isfinite(travel)) {
            applyScrollOffset(static_cast<CCoord>(scrollOffset) -
                              static_cast<CCoord>(std::clamp(travel, -kMaxWheelTravel, kMaxWheelTravel)));
        }
    }
    return true;
}

bool AFrame::keyDown(VstKeyCode& key) {
    return contentPanel ? contentPanel->onKeyDown(key) : false;
}

bool AFrame::keyUp(VstKeyCode& key) {
    return contentPanel ? contentPanel->onKeyUp(key) : false;
}

void AFrame::valueChanged(CControl*) {}

// ---------------------------------------------------------------------------------------------
// Idle

bool AFrame::idleTree(int px, int py) {
    if (!contentPanel) {
        return false;
    }
    if (!size.pointInside(CPoint(px, py))) {
        // Over the toolbar or out of the window: nothing of the tree is under the pointer.
        if (!mouseDown) {
            endHover();
        }
    } else if (px != lastTrackedX || py != lastTrackedY) {
        if (!mouseDown) {
            const CPoint p = toContent(CPoint(px, py));
            contentPanel->mouseMoved(static_cast<int>(p.x), static_cast<int>(p.y));
        }
        lastTrackedX = px;
        lastTrackedY = py;
    }
    if (contentPanel) {
        contentPanel->idle();
    }
    return contentPanel && !contentPanel->isUpToDate();
}

void AFrame::endHover() {
    if (contentPanel) {
        contentPanel->mouseExited();
    }
    lastTrackedX = std::numeric_limits<int>::min();
    lastTrackedY = std::numeric_limits<int>::min();
}

void AFrame::idle(int px, int py) {
    if (idleTree(px, py)) {
        setDirty(true);
    }
}

void AFrame::idlevst(int px, int py) {
    if (!idleTree(px, py)) {
        return;
    }
    if (!offscreen || !pParentFrame || isDirty()) {
        invalid(); // nothing drawn yet, or the whole view is due anyway
        return;
    }
    // The tree draws into the bitmap now, so that only what it changed is copied to the screen.
    CRect changed = shownPart(updateOffscreen());
    if (!changed.isEmpty()) {
        pParentFrame->invalidRect(localToFrame(changed));
    }
}

// ---------------------------------------------------------------------------------------------
// Content, scrolling and size

void AFrame::setContentPanel(APanel* panel) {
    contentPanel = panel;
    if (panel) {
        panel->setFrame(this);
        applyScrollOffset(scrollOffset);
    }
}

void AFrame::enableScroll(bool value) {
    scrollEnabled = value;
    if (value) {
        offscreenEnabled = true;
    }
}

CCoord AFrame::maxScrollOffset() const {
    return std::max<CCoord>(0, static_cast<CCoord>(contentPanel->getHeight()) - size.height());
}

void AFrame::applyScrollOffset(CCoord value) {
    if (!contentPanel) {
        return;
    }
    const int previous = scrollOffset;
    scrollOffset = static_cast<int>(std::clamp<CCoord>(value, 0, maxScrollOffset()));
    // Other widgets now lie under the pointer (a page switch, the wheel).
    if (scrollOffset != previous && !mouseDown) {
        endHover();
    }
    setDirty(true);
}

void AFrame::setScrollOffset(int value) {
    applyScrollOffset(value);
}

void AFrame::setHeight(int h) {
    size.bottom = size.top + h;
    if (contentPanel && scrollOffset > maxScrollOffset()) {
        applyScrollOffset(scrollOffset);
    }
}

bool AFrame::setSize(int w, int h) {
    if (frame) {
        frame->setSize(w, h);
    }
    setMouseableArea(CRect(size.left, size.top, size.left + w, size.top + h));
    viewWidth = w;
    viewHeight = h;
    if (scrollEnabled) {
        applyScrollOffset(scrollOffset);
    }
    return true;
}

void AFrame::getViewRect(CRect& rect) const {
    rect = size;
    rect.offset(0, scrollOffset);
}

int AFrame::getOffsetX() const {
    return static_cast<int>(size.left) + offsetX;
}

int AFrame::getOffsetY() const {
    return static_cast<int>(size.top) + offsetY;
}

void AFrame::setCurrentPosition(int wx, int wy) {
    if (contentPanel) {
        contentPanel->currentPositionChanged(wx, wy - scrollOffset);
    }
}

// ---------------------------------------------------------------------------------------------
// Menus

void AFrame::takeMenuOff(bool release) {
    COptionMenu* shown = menu;
    menu = nullptr;
    if (!shown) {
        return;
    }
    if (frame && frame->isChild(shown)) {
        frame->removeView(shown, release);
    } else if (release) {
        shown->forget();
    }
}

void AFrame::showMenu(COptionMenu* newMenu) {
    if (menu) {
        takeMenuOff(false);
    }
    menu = newMenu;
    if (!newMenu) {
        return;
    }
    CRect r = newMenu->getViewSize();
    r.offset(getOffsetX(), static_cast<CCoord>(getOffsetY()) - scrollOffset);
    newMenu->setViewSize(r.normalize(), false);
    if (frame) {
        frame->addView(newMenu);
    }
    newMenu->takeFocus(); // the pick reaches the menu's listener, which may hide it meanwhile
}

void AFrame::hideMenu(bool release) {
    takeMenuOff(release);
}

void AFrame::close() {
    takeMenuOff(false);
    endHover();
    if (contentPanel) {
        contentPanel->setVisible(false);
    }
    delete offscreen;
    offscreen = nullptr;
}
