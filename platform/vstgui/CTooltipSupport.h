// Tooltips of a frame: after the pointer rests `delay` milliseconds over a view that has a
// tooltip attribute (kCViewTooltipAttribute), its text shows beside the pointer.
#pragma once

#include "platform/vstgui/CBaseObject.h"

#include <memory>

namespace juce {
class TooltipWindow;
}

class CFrame;

class CTooltipSupport : public CBaseObject {
public:
    explicit CTooltipSupport(CFrame* frame, long delay = 1000);
    ~CTooltipSupport() override;

    long getDelay() const { return delay; }
    CFrame* getFrame() const { return frame; }
    /// Hides the tooltip shown now, if any.
    void hideTip();
    /// The frame goes away: stop showing tooltips (called by the frame).
    void frameGone();

private:
    CFrame* frame;
    long delay;
    std::unique_ptr<juce::TooltipWindow> window;
};
