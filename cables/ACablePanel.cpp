#include "cables/ACablePanel.h"

#include "cables/CableConnectionManager.h"
#include "cables/CableSetView.h"
#include "platform/vstgui/CDrawContext.h"
#include "widgets/AFrame.h"
#include "widgets/AWindow.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/TimeMillis.h"

#include <algorithm>

ACablePanel::ACablePanel(InstrumentInterface* instrument, GuiInterface* gui, CableConnectionManager*)
    : APanel(instrument, gui), cableView(new CableSetView()) {}

ACablePanel::~ACablePanel() {
    if (CableConnectionManager* manager = connectionManager()) {
        manager->forgetView(cableView);
    }
    delete cableView;
    delete offscreen;
    delete edgeColumn;
}

CableConnectionManager* ACablePanel::connectionManager() const {
    return instrument ? instrument->getConnectionManager() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Toolbar options

void ACablePanel::showColor(int32_t bits, bool show) {
    if (show) {
        cableView->getDisplayFilter()->unmaskColor(bits);
    } else {
        cableView->getDisplayFilter()->maskColor(bits);
    }
}

void ACablePanel::setCableFilterRed(bool show) {
    showColor(CableDisplayFilter::CABLE_DISPLAY_RED, show);
}

void ACablePanel::setCableFilterYellow(bool show) {
    showColor(CableDisplayFilter::CABLE_DISPLAY_YELLOW, show);
}

void ACablePanel::setCableFilterGreen(bool show) {
    showColor(CableDisplayFilter::CABLE_DISPLAY_GREEN, show);
}

void ACablePanel::setCableFilterBlue(bool show) {
    showColor(CableDisplayFilter::CABLE_DISPLAY_BLUE, show);
}

void ACablePanel::setCableFilterWhite(bool show) {
    showColor(CableDisplayFilter::CABLE_DISPLAY_WHITE, show);
}

void ACablePanel::setCableFilterSolo(bool solo) {
    cableView->getDisplayFilter()->setSolo(solo);
}

void ACablePanel::setCableFilterAll(bool all) {
    cableView->getDisplayFilter()->setAll(all);
}

void ACablePanel::setFingerActive(bool active) {
    cableView->setFingerActive(active);
}

void ACablePanel::setCableTension(double tension) {
    cableView->setCableTension(tension);
}

double ACablePanel::getCableTension() const {
    return cableView->getCableTension();
}

// ---------------------------------------------------------------------------------------------
// Idle, mouse, keys, window moves

void ACablePanel::idle() {
    const int64_t now = getTimeMillis();
    if (CableConnectionManager* manager = connectionManager()) {
        manager->idle(now, cableView);
    }
    cableView->idle(now);
    APanel::idle();
}

bool ACablePanel::mousePressed(int mx, int my, long buttons) {
    if (Cable* cable = cableView->getCableAt(mx + x, my + y)) {
        cableView->setSelectedCable(cable);
        releaseCapture(); // the drags and the release that follow belong to no child
        return true;
    }
    if (cableView->getDisplayFilter()->getSelectedCable()) {
        cableView->setSelectedCable(nullptr);
    }
    return APanel::mousePressed(mx, my, buttons);
}

bool ACablePanel::mouseMoved(int mx, int my) {
    cableView->setFingerPosition(mx, my);
    return APanel::mouseMoved(mx, my);
}

bool ACablePanel::mouseDragged(int mx, int my) {
    cableView->setFingerPosition(mx, my);
    return APanel::mouseDragged(mx, my);
}

bool ACablePanel::onKeyDown(VstKeyCode& key) {
    if (key.virt == VKEY_BACK || key.virt == VKEY_DELETE) {
        cableView->deleteSelectedCable();
        return true;
    }
    return APanel::onKeyDown(key);
}

void ACablePanel::currentPositionChanged(int wx, int wy) {
    if (wx == lastWindowX && wy == lastWindowY) {
        return;
    }
    if (lastWindowX != -1 || lastWindowY != -1) {
        // In 64 bits: positions far apart must not overflow.
        const auto swing = [](int32_t last, int now) {
            return static_cast<int>(std::min<int64_t>((static_cast<int64_t>(last) - now) / 4, kMaxSwing));
        };
        cableView->moveCables(swing(lastWindowX, wx), swing(lastWindowY, wy));
    }
    lastWindowX = wx;
    lastWindowY = wy;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ACablePanel::makeOffscreen() {
    if (offscreen && offscreen->getWidth() == width && offscreen->getHeight() == height) {
        return;
    }
    delete offscreen;
    delete edgeColumn;
    AFrame* host = getFrame();
    offscreen = new COffscreenContext(host ? host->getFrame() : nullptr, width, height, kBlackCColor);
    edgeColumn = new COffscreenContext(nullptr, 1, height, kBlackCColor);
    repaint(); // a new picture: the children are painted anew
}

bool ACablePanel::isUpToDate() {
    return !cableView->hasChanged() && APanel::isUpToDate();
}

void ACablePanel::drawOver(CDrawContext* context, int px, int py, const CRect& area) {
    const CRect whole(px, py, px + width, py + height);
    CRect drawn = area;
    drawn.bound(whole);
    // The kit's rasteriser puts what a stroke has beyond the clip's right edge into the clip's
    // last column. Within the panel the cables are drawn one column wider than the area, and that
    // column is given back as it was (when the context can be read: an offscreen).
    auto* target = dynamic_cast<COffscreenContext*>(context);
    const CRect column(drawn.right, drawn.top, drawn.right + 1, drawn.bottom);
    const bool widen = target && !drawn.isEmpty() && drawn.right < whole.right;
    if (widen) {
        target->copyFrom(edgeColumn, CRect(0, 0, 1, column.height()), target->toDevice(column).getTopLeft());
        drawn.right += 1;
    }
    context->setClipRect(drawn);
    offscreen->copyFrom(context, drawn, CPoint(drawn.left - px, drawn.top - py));
    cableView->draw(context, perspectiveX, perspectiveY, perspective, drawn);
    if (widen) {
        context->setClipRect(column);
        edgeColumn->copyFrom(context, column, CPoint(0, 0));
    }
    context->setClipRect(whole);
}

void ACablePanel::paint(CDrawContext* context, int px, int py) {
    makeOffscreen();
    APanel::paint(offscreen, 0, 0);
    drawOver(context, px, py, CRect(px, py, px + width, py + height));
}

void ACablePanel::paint(CDrawContext* context, int px, int py, const CRect& area) {
    makeOffscreen();
    CRect local = area;
    APanel::paint(offscreen, 0, 0, local.offset(-px, -py));
    drawOver(context, px, py, area);
}

void ACablePanel::measureQuality(int64_t now, bool cablesChanged) {
    if (qualityCounter == -1) {
        qualityCounter = 0;
        qualityStart = now;
    } else if (!cablesChanged) {
        qualityCounter = -1;
    } else if (++qualityCounter >= kQualityUpdates) {
        cableView->getPhysics().setRenderingQuality(now - qualityStart <= kQualityWindow);
        qualityCounter = -1;
    }
}

void ACablePanel::update(CDrawContext* context, int px, int py, CRect& dirty) {
    if (painting || updating) {
        return;
    }
    const bool cablesChanged = cableView->hasChanged();
    measureQuality(getTimeMillis(), cablesChanged);
    makeOffscreen();
    const CRect whole(px, py, px + width, py + height);
    if (!upToDate.load(std::memory_order_relaxed)) {
        setUpToDate(true);
        paint(context, px, py);
        dirty = whole;
        return;
    }
    // What changed of the children, in the panel's (and the picture's) coordinates: the area a
    // removed child or a hidden window left, then the children that repaint themselves.
    dirty = kEmptyRect;
    if (!pending.isEmpty()) {
        dirty = pending;
        pending = kEmptyRect;
        APanel::paint(offscreen, 0, 0, dirty);
    }
    CRect children = kEmptyRect;
    APanel::update(offscreen, 0, 0, children);
    dirty.unite(children);
    if (dirty.isEmpty() && !cablesChanged) {
        dirty = kEmptyRect;
        return;
    }
    // Where cables moved: where they were and where they are now. Everything within dirty is
    // then drawn as a full paint draws it, the cables that cross it clipped to it, and nothing
    // outside it changes, so copying dirty to the screen leaves the screen equal to a full paint.
    dirty.offset(px, py);
    if (cablesChanged) {
        CRect range;
        cableView->getChangeRange(range);
        if (range == CableSetView::kWholeRange) {
            dirty = whole;
        } else if (!range.isEmpty()) {
            range.offset(px, py);
            dirty.unite(range);
            dirty.bound(whole);
        }
    }
    drawOver(context, px, py, dirty);
    if (window) {
        CRect box(window->getX(), window->getY(), window->getX() + window->getWidth(),
                  window->getY() + window->getHeight());
        context->setClipRect(box.offset(px, py));
    }
}
