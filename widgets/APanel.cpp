/*
 * Lays out a panel as a container of children: it paints a background passed up to enclosing
 * panels, then its children bottom first, each clipped to its box, then a foreground. An update
 * repaints the panel whole, repaints a pending area, or lets the children update themselves. Mouse
 * presses and moves reach a shown window first, then the children topmost first; the pressed child
 * is captured for drags and releases, and one hovered child is tracked. Only a panel without a
 * parent panel holds a shown window. The painting, updating and idling flags make re-entrant calls
 * return at once.
 */
#include "widgets/APanel.h"

#include "platform/vstgui/CDrawContext.h"
#include "widgets/AFrame.h"
#include "widgets/AWindow.h"

#include <algorithm>
#include <vector>

namespace {

/// The rectangle of `c` placed at (px, py), normalised.
CRect boxAt(const AComponent& c, CCoord px, CCoord py) {
    CRect r(px, py, px + c.getWidth(), py + c.getHeight());
    return r.normalize();
}

/// Overlap that counts shared edges: a paint of `a` may have reached the border of `b`.
bool meets(const CRect& a, const CRect& b) {
    // For example, a = (0,0,10,10) and b = (10,0,20,10) share only the edge x = 10 and still meet.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

/// The intersection, empty when either rectangle is empty.
CRect intersection(const CRect& a, const CRect& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return kEmptyRect;
    }
    CRect r = a;
    r.bound(b);
    return r.isEmpty() ? kEmptyRect : r;
}

/// Calls `draw(child, cx, cy, box)` for each child in list order (bottom first): (cx, cy) is
/// where the child lies when its panel lies at (px, py), `box` its rectangle there.
template <typename Draw>
void drawChildren(const std::vector<AComponent*>& children, int px, int py, Draw&& draw) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        AComponent* child = children[i];
        if (!child) {
            continue;
        }
        const int cx = px + child->getX();
        const int cy = py + child->getY();
        draw(*child, cx, cy, boxAt(*child, cx, cy));
    }
}

/// Offers `visit` each child of `panel`, in list order or topmost first, until it answers true.
/// A handler may change the list: the walk goes over a copy and skips the children that left.
template <typename Visit> bool walkChildren(APanel& panel, bool topmostFirst, Visit&& visit) {
    // Reversing the copy puts the last child, which is drawn last and so on top, first.
    std::vector<AComponent*> children = panel.getComponents();
    if (topmostFirst) {
        std::reverse(children.begin(), children.end());
    }
    for (AComponent* child : children) {
        // A child that an earlier handler removed from the panel is skipped.
        if (child && panel.containsComponent(child) && visit(child)) {
            return true;
        }
    }
    return false;
}

} // namespace

APanel::APanel(InstrumentInterface* instrument, GuiInterface* gui) : gui(gui), instrument(instrument) {}

APanel::~APanel() {
    // The window is detached only while it still names this panel as its container, so it is not
    // left pointing at a deleted panel.
    if (shownWindow && shownWindow->getContainer() == this) {
        shownWindow->setContainer(nullptr);
    }
    window = nullptr;
    shownWindow = nullptr;
    captured = nullptr;
    hovered = nullptr;
}

APanel* APanel::parentPanel() const {
    return dynamic_cast<APanel*>(container);
}

AFrame* APanel::getFrame() {
    return frame ? frame : AComponent::getFrame();
}

int APanel::getAbsolutePosX(bool withFrame) {
    int pos = AComponent::getAbsolutePosX(withFrame);
    if (withFrame && frame) {
        pos += frame->getOffsetX();
    }
    return pos;
}

int APanel::getAbsolutePosY(bool withFrame) {
    int pos = AComponent::getAbsolutePosY(withFrame);
    if (withFrame && frame) {
        // The scroll offset is subtracted, so the position follows scrolled content: a base of
        // 100, an offset of 20 and a scroll of 50 give 70.
        pos += frame->getOffsetY() - frame->getScrollOffset();
    }
    return pos;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void APanel::paint(CDrawContext* context, int px, int py) {
    // A paint reached again while one is running returns at once.
    if (painting) {
        return;
    }
    painting = true;
    const CRect own = boxAt(*this, px, py);
    paintBack(context, own, CPoint(0, 0), 255);
    drawChildren(components, px, py, [&](AComponent& child, int cx, int cy, const CRect& box) {
        context->setClipRect(box);
        child.paint(context, cx, cy);
        // The clip goes back to the whole panel after each child, so the foreground can draw
        // anywhere in the panel.
        context->setClipRect(own);
    });
    paintForeground(context, own, CPoint(0, 0), 255);
    painting = false;
}

void APanel::paint(CDrawContext* context, int px, int py, const CRect& area) {
    if (painting) {
        return;
    }
    painting = true;
    context->setClipRect(area);
    // This is where the area lies relative to the panel's corner: with px = 100 and area.left =
    // 130, offset.x is 30.
    const CPoint offset(area.left - px, area.top - py);
    paintBack(context, area, offset, 255);
    drawChildren(components, px, py, [&](AComponent& child, int cx, int cy, const CRect& childBox) {
        // Children entirely outside the area are not painted at all.
        const CRect box = intersection(childBox, area);
        if (box.isEmpty()) {
            return;
        }
        context->setClipRect(box);
        child.paint(context, cx, cy, box);
    });
    context->setClipRect(area);
    paintForeground(context, area, offset, 255);
    painting = false;
}

void APanel::update(CDrawContext* context, int px, int py, CRect& dirty) {
    if (painting || updating) {
        return;
    }
    updating = true;
    const CRect own = boxAt(*this, px, py);
    // A panel marked out of date is painted whole, and its whole box is reported as dirty.
    if (!upToDate.load(std::memory_order_relaxed)) {
        upToDate.store(true, std::memory_order_relaxed);
        paint(context, px, py);
        dirty = own;
    } else if (!pending.isEmpty()) {
        // The pending area is kept in panel coordinates, so it is shifted to the panel's screen
        // position before it is painted.
        CRect area = pending;
        area.offset(px, py);
        pending = kEmptyRect;
        paint(context, px, py, area);
        dirty = kEmptyRect;
    } else {
        drawChildren(components, px, py, [&](AComponent& child, int cx, int cy, const CRect& box) {
            context->setClipRect(box);
            CRect b = kEmptyRect;
            // The incoming dirty area may cover children: a child whose box meets it is painted
            // whole. With dirty (0,0,10,10) and a child at (10,0,20,10), the child is repainted
            // and dirty grows to (0,0,20,10).
            if (dirty.isEmpty() || !meets(dirty, box)) {
                child.update(context, cx, cy, b);
            } else {
                // Something painted below may have covered this child: paint it again whole.
                child.paint(context, cx, cy);
                b = box;
            }
            context->setClipRect(own);
            dirty.unite(b); // b when dirty is empty, else the smallest rectangle holding both
        });
        if (!dirty.isEmpty()) {
            // The foreground is drawn only over what changed, with the offset of that area from
            // the panel's corner.
            paintForeground(context, dirty, CPoint(dirty.left - px, dirty.top - py), 255);
        }
    }
    updating = false;
}

bool APanel::isUpToDate() {
    // A panel counts as up to date only when its flag is set, nothing is pending, every child is
    // up to date and any shown window is up to date.
    if (!upToDate.load(std::memory_order_relaxed) || !pending.isEmpty()) {
        return false;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i] && !components[i]->isUpToDate()) {
            return false;
        }
    }
    return window ? window->isUpToDate() : true;
}

void APanel::paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) {
    // Each level adds its own position: a panel at (40,10) given offset (5,5) hands its parent
    // (45,15). A panel without a parent panel paints nothing here.
    if (APanel* parent = parentPanel()) {
        parent->paintBack(context, rect, CPoint(offset.x + x, offset.y + y), alpha);
    }
}

void APanel::paintForeground(CDrawContext*, const CRect&, const CPoint&, int) {}

void APanel::paintWindow(CDrawContext* context, int px, int py, CRect& dirty) {
    if (!window) {
        return;
    }
    const int wx = px + window->getX();
    const int wy = py + window->getY();
    const CRect box = boxAt(*window, wx, wy);
    context->setClipRect(box);
    window->paint(context, wx, wy);
    // The window's box is added to the caller's dirty area.
    dirty.unite(box);
}

// ---------------------------------------------------------------------------------------------
// Idle, focus, visibility

void APanel::idle() {
    if (idling) {
        return;
    }
    idling = true;
    // The shown window idles before any child.
    if (window) {
        window->idle();
    }
    changed = false;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i]) {
            components[i]->idle();
        }
        if (changed) {
            break; // the list was rebuilt: the rest wait for the next idle
        }
    }
    idling = false;
}

void APanel::capture(AComponent* child) {
    if (child == captured) {
        return;
    }
    AComponent* previous = captured;
    captured = child;
    // The new child gains focus before the previous one loses it.
    child->focusGained();
    if (previous) {
        previous->focusLost();
    }
}

void APanel::releaseCapture() {
    AComponent* previous = captured;
    // The capture is cleared before focusLost, so a handler that calls back finds nothing
    // captured.
    captured = nullptr;
    if (previous) {
        previous->focusLost();
    }
}

void APanel::focusLost() {
    releaseCapture();
    AComponent::focusLost();
}

void APanel::setVisible(bool value) {
    walkChildren(*this, false, [value](AComponent* child) {
        child->setVisible(value);
        return false;
    });
}

void APanel::currentPositionChanged(int wx, int wy) {
    walkChildren(*this, false, [wx, wy](AComponent* child) {
        child->currentPositionChanged(wx, wy);
        return false;
    });
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

bool APanel::mousePressed(int mx, int my, long buttons) {
    // A window lies above the children, so it gets the press first and is captured whatever it
    // answers.
    if (window && window->contains(mx, my)) {
        AWindow* w = window;
        capture(w);
        w->mousePressed(mx - w->getX(), my - w->getY(), buttons);
        return true;
    }
    const bool taken = walkChildren(*this, true, [&](AComponent* child) {
        if (!child->isVisible() || !child->contains(mx, my)) {
            return false;
        }
        // Capture moves before the press is delivered; if the child declines, the walk goes on and
        // a child below may take the capture.
        capture(child);
        return child->mousePressed(mx - child->getX(), my - child->getY(), buttons);
    });
    if (taken) {
        return true;
    }
    // A press that no child took repaints the panel and drops any capture.
    repaint();
    releaseCapture();
    return false;
}

bool APanel::mouseDragged(int mx, int my) {
    if (!captured) {
        return false;
    }
    // Drags go to the captured child even outside its box, in its own coordinates.
    return captured->mouseDragged(mx - captured->getX(), my - captured->getY());
}

bool APanel::mouseReleased(int mx, int my) {
    if (!captured) {
        return false;
    }
    // The release is reported as handled whatever the child answers, and the capture stays in
    // place.
    captured->mouseReleased(mx - captured->getX(), my - captured->getY());
    return true;
}

bool APanel::mouseMoved(int mx, int my) {
    if (window && window->contains(mx, my)) {
        AWindow* w = window;
        capture(w);
        return w->mouseMoved(mx - w->getX(), my - w->getY());
    }
    const bool taken = walkChildren(*this, true, [&](AComponent* child) {
        // Unlike presses, moves are offered to invisible children too; hover moves only to a child
        // that answers true.
        if (!child->contains(mx, my) || !child->mouseMoved(mx - child->getX(), my - child->getY())) {
            return false;
        }
        AComponent* previous = hovered;
        hovered = child;
        if (previous && previous != child) {
            // The old hovered child is told it was left after the new one is recorded.
            previous->mouseExited();
        }
        return true;
    });
    if (taken) {
        return true;
    }
    forgetHovered();
    return false;
}

bool APanel::mouseExited() {
    forgetHovered();
    return true;
}

void APanel::forgetHovered() {
    AComponent* previous = hovered;
    // Hover is cleared before mouseExited, so a handler that calls back sees nothing hovered.
    hovered = nullptr;
    if (previous) {
        previous->mouseExited();
    }
}

bool APanel::onKeyDown(VstKeyCode& key) {
    // Keys go to the children bottom first, and the first child to answer true ends the walk.
    return walkChildren(*this, false, [&key](AComponent* child) { return child->onKeyDown(key); });
}

bool APanel::onKeyUp(VstKeyCode& key) {
    return walkChildren(*this, false, [&key](AComponent* child) { return child->onKeyUp(key); });
}

AComponent* APanel::getComponentAt(int px, int py) {
    // Children are searched bottom first, and the search descends into the first child that
    // contains the point, using that child's coordinates.
    for (AComponent* child : components) {
        if (child && child->contains(px, py)) {
            return child->getComponentAt(px - child->getX(), py - child->getY());
        }
    }
    return this;
}

// ---------------------------------------------------------------------------------------------
// Children

void APanel::addPending(const CRect& r) {
    CRect area = r;
    area.normalize();
    // Several removals before the next update each leave their area to repaint.
    pending.unite(area);
}

void APanel::removeComponent(AComponent* child) {
    if (!child) {
        return;
    }
    if (child == shownWindow) {
        // A shown window is let go here instead of being removed from the children.
        letWindowGo(); // its owner is deleting it while shown
        return;
    }
    if (!containsComponent(child)) {
        // A child that is not in the list but still names this panel is only detached.
        if (child->getContainer() == this) {
            child->setContainer(nullptr);
        }
        return;
    }
    // Capture and hover are cleared without focusLost or mouseExited calls.
    if (captured == child) {
        captured = nullptr;
    }
    if (hovered == child) {
        hovered = nullptr;
    }
    // The child's area, in panel coordinates, is queued for repainting at the next update.
    addPending(boxAt(*child, child->getX(), child->getY()));
    AContainer::removeComponent(child);
}

void APanel::repaintComponent(AComponent* child) {
    if (child) {
        child->repaint();
    }
}

// ---------------------------------------------------------------------------------------------
// Windows

void APanel::setFrame(AFrame* host) {
    frame = host;
}

AWindow* APanel::getWindow() {
    if (window) {
        return window;
    }
    APanel* parent = parentPanel();
    return parent ? parent->getWindow() : nullptr;
}

void APanel::setAutoScroll(bool value) {
    if (frame) {
        frame->setAutoScroll(value);
    } else if (APanel* parent = parentPanel()) {
        parent->setAutoScroll(value);
    }
}

bool APanel::showWindow(AWindow* w) {
    if (!w) {
        return false;
    }
    if (APanel* parent = parentPanel()) {
        // A nested panel shifts the window by its own position and forwards it: a window at
        // (10,20) in a panel at (100,50) becomes (110,70) in the parent.
        w->setLocation(w->getX() + x, w->getY() + y);
        return parent->showWindow(w);
    }
    if (w == window) {
        return true;
    }
    if (window) {
        // A shown window that cannot auto-hide keeps its place against one that can; in every
        // other case the old window is hidden.
        if (!window->canAutoHide() && w->canAutoHide()) {
            return false;
        }
        hideWindow(nullptr);
    }
    if (frame) {
        CRect view;
        frame->getViewRect(view);
        view.bottom -= 30;
        int wx = w->getX();
        int wy = w->getY();
        // Right and bottom are clamped before left and top, so a window larger than the view lines
        // up with its left and top edges. With view.right 500, a width of 120 and x = 450, x
        // becomes 380.
        if (wx + w->getWidth() > view.right) {
            wx = static_cast<int>(view.right) - w->getWidth();
        }
        if (wx < view.left) {
            wx = static_cast<int>(view.left);
        }
        if (wy + w->getHeight() > view.bottom) {
            wy = static_cast<int>(view.bottom) - w->getHeight();
        }
        if (wy < view.top) {
            wy = static_cast<int>(view.top);
        }
        w->setLocation(wx, wy);
    }
    // willShow runs before the window joins the panel.
    w->willShow();
    w->setContainer(this);
    window = w;
    shownWindow = w;
    return true;
}

void APanel::hideWindow(AWindow* w) {
    if (APanel* parent = parentPanel()) {
        parent->hideWindow(w);
        return;
    }
    // A null window hides whatever is shown; a request for a window that is not the shown one is
    // ignored.
    if (!window || (w && w != window)) {
        return;
    }
    letWindowGo();
}

void APanel::letWindowGo() {
    AComponent* shown = shownWindow;
    // Both window fields are cleared before anything else is done.
    window = nullptr;
    shownWindow = nullptr;
    if (!shown) {
        return;
    }
    if (captured == shown) {
        captured = nullptr;
    }
    if (frame) {
        frame->setDirty(true);
    }
    // The window's former area is queued so that the next update paints over it.
    addPending(boxAt(*shown, shown->getX(), shown->getY()));
    if (shown->getContainer() == this) {
        shown->setContainer(nullptr);
    }
}
