/*
 * Gives a popup panel its defaults: it may be auto-hidden, does nothing before showing and paints
 * no background. Each mouse handler runs the panel's own handling and then answers true, whatever
 * that handling returned.
 */
#include "widgets/AWindow.h"

AWindow::AWindow() : APanel(nullptr, nullptr) {}

AWindow::AWindow(InstrumentInterface* instrument, GuiInterface* gui) : APanel(instrument, gui) {}

bool AWindow::canAutoHide() {
    return true;
}

void AWindow::willShow() {}

void AWindow::paintBack(CDrawContext*, const CRect&, const CPoint&, int) {}

bool AWindow::mouseMoved(int mx, int my) {
    APanel::mouseMoved(mx, my);
    return true;
}

bool AWindow::mouseDragged(int mx, int my) {
    APanel::mouseDragged(mx, my);
    return true;
}

bool AWindow::mousePressed(int mx, int my, long buttons) {
    APanel::mousePressed(mx, my, buttons);
    return true;
}

bool AWindow::mouseReleased(int mx, int my) {
    APanel::mouseReleased(mx, my);
    return true;
}

bool AWindow::mouseExited() {
    APanel::mouseExited();
    return true;
}
