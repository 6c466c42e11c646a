/*
 * Implements the base component. It provides bounds and hit testing, and climbs the container
 * chain to find the widget host and the absolute position. Repainting is incremental and driven by
 * the upToDate flag. Event handlers do nothing and answer false, meaning not handled.
 */
#include "widgets/AComponent.h"

#include "widgets/AContainer.h"

AComponent::AComponent() = default;

// A component destroyed while still in a container removes itself, so the container keeps no
// pointer to it.
AComponent::~AComponent() {
    if (container) {
        container->removeComponent(this);
    }
}

void AComponent::setBounds(int bx, int by, int bwidth, int bheight) {
    x = bx;
    y = by;
    width = bwidth;
    height = bheight;
}

void AComponent::setLocation(int lx, int ly) {
    x = lx;
    y = ly;
}

bool AComponent::contains(int px, int py) {
    // Bounds are half-open: a component at x 10 with width 5 contains 10..14 but not 15.
    return x <= px && px < x + width && y <= py && py < y + height;
}

AComponent* AComponent::containerComponent() const {
    return dynamic_cast<AComponent*>(container);
}

AFrame* AComponent::getFrame() {
    // Plain components pass the question up the chain. The answer comes from a component
    // overriding getFrame, and is null when the chain ends in a container that is not a component.
    AComponent* parent = containerComponent();
    return parent ? parent->getFrame() : nullptr;
}

int AComponent::getAbsolutePosX(bool withFrame) {
    AComponent* parent = containerComponent();
    // The topmost component answers 0 and its own x is not counted: a widget at x 5 in a panel at
    // x 100 that has no container reports 5.
    return parent ? parent->getAbsolutePosX(withFrame) + x : 0;
}

int AComponent::getAbsolutePosY(bool withFrame) {
    AComponent* parent = containerComponent();
    return parent ? parent->getAbsolutePosY(withFrame) + y : 0;
}

void AComponent::paint(CDrawContext* context, int px, int py, const CRect&) {
    paint(context, px, py);
}

void AComponent::update(CDrawContext* context, int px, int py, CRect& dirty) {
    // Already up to date: nothing is painted and the dirty rectangle comes back empty.
    if (upToDate.load(std::memory_order_relaxed)) {
        dirty = kEmptyRect;
        return;
    }
    // The flag is set before painting, so a repaint asked from another thread during paint clears
    // it again and the next update paints once more.
    upToDate.store(true, std::memory_order_relaxed);
    paint(context, px, py);
    // Dirty covers the whole component at the paint position; normalize orders its edges even for
    // a negative size.
    dirty = CRect(px, py, static_cast<CCoord>(px) + width, static_cast<CCoord>(py) + height);
    dirty.normalize();
}

bool AComponent::isUpToDate() {
    return upToDate.load(std::memory_order_relaxed);
}

void AComponent::idle() {}

void AComponent::focusGained() {
    focused = true;
}

void AComponent::focusLost() {
    focused = false;
}

bool AComponent::mouseMoved(int, int) {
    return false;
}
bool AComponent::mouseDragged(int, int) {
    return false;
}
bool AComponent::mousePressed(int, int, long) {
    return false;
}
bool AComponent::mouseReleased(int, int) {
    return false;
}
bool AComponent::mouseExited() {
    return false;
}
bool AComponent::onWheel(int, int, float) {
    return false;
}
bool AComponent::onKeyDown(VstKeyCode&) {
    return false;
}
bool AComponent::onKeyUp(VstKeyCode&) {
    return false;
}

AComponent* AComponent::getComponentAt(int, int) {
    return this;
}

void AComponent::currentPositionChanged(int, int) {}

void AComponent::setEnabled(bool value) {
    // An unchanged flag asks for no repaint.
    if (enabled == value) {
        return;
    }
    enabled = value;
    repaint();
}

bool AComponent::controlModifierClicked(CDrawContext*, CControl*, long) {
    return false;
}

bool AComponent::isVisible() {
    return visible;
}

void AComponent::setVisible(bool value) {
    if (visible == value) {
        return;
    }
    visible = value;
    repaint();
}
