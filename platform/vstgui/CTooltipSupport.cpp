/*
 * Creates a tooltip window inside the frame's component and registers itself with the frame as its
 * tooltip support. While the window looks up a tip, it sets the shared asking flag, so isAsking
 * tells the frame that its answer goes to this window. The destructor and frameGone drop the
 * window, and the destructor unregisters only while the frame still points here.
 */
#include "platform/vstgui/CTooltipSupport.h"

#include "platform/vstgui/CFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

// A tooltip window that says, while it asks a component for its tip, that it is the one asking.
class AskingTooltipWindow final : public juce::TooltipWindow {
public:
    AskingTooltipWindow(juce::Component* parent, int delay, bool& asking)
        : juce::TooltipWindow(parent, delay), asking(asking) {}

    juce::String getTipFor(juce::Component& component) override {
        // ScopedValueSetter restores the previous value when the lookup returns, even by an
        // exception, so asking is true only during this window's own query.
        const juce::ScopedValueSetter<bool> now(asking, true);
        return juce::TooltipWindow::getTipFor(component);
    }

private:
    bool& asking;
};

} // namespace

CTooltipSupport::CTooltipSupport(CFrame* frame, long delay) : frame(frame), delay(delay) {
    if (!frame) {
        return;
    }
    frame->setTooltipSupport(this);
    if (juce::Component* component = frame->getComponent()) {
        window = std::make_unique<AskingTooltipWindow>(component, static_cast<int>(delay), asking);
    }
}

CTooltipSupport::~CTooltipSupport() {
    window.reset();
    // Another support may have replaced this one on the frame since, and that one must stay
    // registered.
    if (frame && frame->getTooltipSupport() == this) {
        frame->setTooltipSupport(nullptr);
    }
}

void CTooltipSupport::hideTip() {
    if (window) {
        window->hideTip();
    }
}

bool CTooltipSupport::isShowingTip() const {
    return window && window->isVisible();
}

void CTooltipSupport::frameGone() {
    window.reset();
    frame = nullptr;
}
