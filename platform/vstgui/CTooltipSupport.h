// Tooltips of a frame: after the pointer rests `delay` milliseconds over a view that has a
// tooltip attribute (kCViewTooltipAttribute), its text shows beside the pointer, in a tooltip
// window inside the frame's window. That window alone shows the frame's tips: another tooltip
// window of the process (the plug-in's, on the desktop, for JUCE's own components) gets none from
// the frame, so a tip never shows twice.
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
    /// Whether a tip shows now.
    bool isShowingTip() const;
    /// The frame goes away: stop showing tooltips (called by the frame).
    void frameGone();
    /// Whether its tooltip window is asking for the tip under the pointer now: the frame's window
    /// answers its tip to that question only.
    bool isAsking() const { return asking; }

private:
    CFrame* frame;
    long delay;
    bool asking = false;
    std::unique_ptr<juce::TooltipWindow> window;
};
