#include "platform/vstgui/CTooltipSupport.h"

#include "platform/vstgui/CFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

CTooltipSupport::CTooltipSupport(CFrame* frame, long delay) : frame(frame), delay(delay) {
    if (!frame) {
        return;
    }
    frame->setTooltipSupport(this);
    if (juce::Component* component = frame->getComponent()) {
        window = std::make_unique<juce::TooltipWindow>(component, static_cast<int>(delay));
    }
}

CTooltipSupport::~CTooltipSupport() {
    window.reset();
    if (frame && frame->getTooltipSupport() == this) {
        frame->setTooltipSupport(nullptr);
    }
}

void CTooltipSupport::hideTip() {
    if (window) {
        window->hideTip();
    }
}

void CTooltipSupport::frameGone() {
    window.reset();
    frame = nullptr;
}
