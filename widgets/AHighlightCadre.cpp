/*
 * Lights the frame on the first mouse move and repaints it, and goes dark on exit while repainting
 * the container if there is one. paint draws nothing while the frame is dark.
 */
#include "widgets/AHighlightCadre.h"

#include "platform/vstgui/CDrawContext.h"

bool AHighlightCadre::mouseMoved(int, int) {
    if (!highlighted) {
        highlighted = true;
        repaint();
    }
    return true;
}

bool AHighlightCadre::mouseExited() {
    if (highlighted) {
        highlighted = false;
        if (AComponent* panel = containerComponent()) {
            panel->repaint();
        }
    }
    return true;
}

void AHighlightCadre::paint(CDrawContext* context, int px, int py) {
    if (!highlighted) {
        return;
    }
    context->setFrameColor(kWhiteCColor);
    context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawStroked);
}
