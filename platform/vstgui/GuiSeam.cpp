/*
 * Answers requests through the installed seam, else the host seam; dismissing and asking about an
 * owner's dialogs reach both, so JUCE's windows never outlive a later-installed seam.
 */
#include "platform/vstgui/GuiSeam.h"

namespace {
kit::GuiSeam* installedSeam = nullptr;
}

kit::GuiSeam& kit::guiSeam() {
    return installedSeam ? *installedSeam : hostSeam();
}

void kit::setGuiSeam(GuiSeam* seam) {
    installedSeam = seam;
}

void kit::dismissDialogsOf(const CFrame* owner) {
    GuiSeam& current = guiSeam();
    current.dismissAll(owner);
    // Skipped when the host seam is already the one in use, so it is not asked twice.
    if (&current != &hostSeam()) {
        hostSeam().dismissAll(owner);
    }
}

bool kit::hasDialogOf(const CFrame* owner, bool withMenus) {
    return guiSeam().hasDialog(owner, withMenus) ||
           (&guiSeam() != &hostSeam() && hostSeam().hasDialog(owner, withMenus));
}
