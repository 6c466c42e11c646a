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
