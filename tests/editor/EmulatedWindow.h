// The editor's window as the window system paints it, without a display. The kit frame asks for
// areas (CFrame::invalidRect, which without a window only collects them); the window paints, when
// it gets to it, every area asked for and every area it uncovered in one paint whose clip holds
// those rectangles and whose update rectangle is their bounding box, as the frame's window does
// inside JUCE's paint on X11. A window system that has put a paint off (X11 with shared memory
// does until the server has taken the previous one) makes it from the host's next message
// dispatch, in the middle of the editor's idle.
#pragma once

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace fluxtest {

class EmulatedWindow {
public:
    /// The screen behind `frame`, large enough for the tallest window.
    explicit EmulatedWindow(CFrame& frame, int width = 1016, int height = 1360)
        : frame(frame), screen(juce::Image::ARGB, width, height, true, juce::SoftwareImageType()) {}

    /// An area the window system repaints on its own at its next paint (a pop-up went from over it).
    void uncover(const CRect& area) { pending.add(toJuce(area)); }

    /// One paint of every area uncovered and asked for since the last one; none when there is none.
    void paint() { paintRegion(true); }

    /// One paint of the areas uncovered since the last paint only; what the kit asked for meanwhile
    /// stays asked for (the frame keeps one area of its own, which this paint must not take).
    void paintUncovered() { paintRegion(false); }

    /// The whole window painted, as after another window covered it and went.
    void expose() {
        uncover(frame.getViewSize());
        paint();
    }

    /// What the window shows now over `area` (the whole window by default).
    juce::Image shown(CRect area = kEmptyRect) const {
        if (area.isEmpty()) {
            area = frame.getViewSize();
        }
        return screen.getClippedImage(toJuce(area)).createCopy();
    }

    /// The pixels in which two pictures of one size differ.
    static int differences(const juce::Image& a, const juce::Image& b) {
        const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y) {
            const auto* ra = reinterpret_cast<const uint32_t*>(pa.getLinePointer(y));
            const auto* rb = reinterpret_cast<const uint32_t*>(pb.getLinePointer(y));
            for (int x = 0; x < a.getWidth(); ++x) {
                count += ra[x] != rb[x];
            }
        }
        return count;
    }

private:
    void paintRegion(bool withAsked) {
        juce::RectangleList<int> region = pending;
        pending.clear();
        const CRect asked = frame.getInvalidRect();
        if (withAsked && !asked.isEmpty()) {
            region.add(toJuce(asked));
        }
        region.clipTo(toJuce(frame.getViewSize()));
        if (region.isEmpty()) {
            return;
        }
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer(screen, {0, 0}, region);
            juce::Graphics g(renderer);
            const juce::Rectangle<int> clip = g.getClipBounds();
            const CRect& size = frame.getViewSize();
            CDrawContext context(g, CRect(0, 0, size.width(), size.height()));
            context.setMarksDrawnViews(false); // as the frame's window paints
            const CRect update(clip.getX(), clip.getY(), clip.getRight(), clip.getBottom());
            context.setClipRect(update);
            frame.drawRect(&context, update);
        }
        if (!withAsked && !asked.isEmpty()) {
            frame.invalidRect(asked);
        }
    }

    static juce::Rectangle<int> toJuce(const CRect& r) {
        return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width()),
                static_cast<int>(r.height())};
    }

    CFrame& frame;
    juce::Image screen;
    juce::RectangleList<int> pending;
};

} // namespace fluxtest
