// A knob in a panel in the widget host control of a 200 x 100 kit frame, on the fake instrument,
// with a filmstrip whose frames each have a colour of their own; gestures go through the kit
// frame's mouse calls.
#pragma once

#include "BridgeTestSupport.h"
#include "PanelTestSupport.h"
#include "platform/vstgui/CBitmap.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AFrame.h"

#include <memory>

namespace knobtest {

inline constexpr int kSize = 40;
inline constexpr int kFrames = 10;
/// The knob's place in the panel (which is the content panel at the frame's origin).
inline constexpr int kKnobX = 50;
inline constexpr int kKnobY = 20;

/// The colour of frame k of the test filmstrip.
inline CColor frameColour(int k) {
    return MakeCColor(20 * k + 10, 40, 200 - 15 * k);
}

/// A filmstrip of `frames` frames of kSize x kSize, frame k in frameColour(k); with
/// `greenLeft`, the left half of every frame is pure green (the transparent colour).
inline juce::Image makeStrip(int frames, bool greenLeft = false) {
    return kittest::makeImage(kSize, kSize * frames, [greenLeft](int x, int y) {
        if (greenLeft && x < kSize / 2) {
            return MakeCColor(0, 255, 0);
        }
        return frameColour(y / kSize);
    });
}

class KnobFixture : public kittest::FrameFixture {
protected:
    bridgetest::ManualClock clock;
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge{&fake};
    GuiInterface gui;
    AFrame* host =
        new AFrame(CRect(0, 0, 200, 100), &listener, 0, nullptr, CPoint(0, 0), frame, &bridge, &gui);
    paneltest::BackPanel* root = new paneltest::BackPanel(0, 0, 200, 100, kBlueCColor);
    CBitmap* bitmap = new CBitmap(makeStrip(kFrames));
    std::unique_ptr<AKnobStyle> style =
        std::make_unique<AKnobStyle>(bitmap, kSize, kSize, kFrames, false, nullptr);
    std::unique_ptr<AKnob> knob;

    void SetUp() override {
        bridge.setGuiInterface(&gui);
        gui.setInstrumentInterface(&bridge);
        fake.echo = &gui;
        host->setContentPanel(root);
        frame->addView(host);
    }
    void TearDown() override {
        knob.reset();
        style.reset();
        bitmap->forget();
        FrameFixture::TearDown();
    }

    /// Puts a knob (or a double knob) of `primary` and `second` into the panel.
    template <typename Knob = AKnob> Knob* makeKnob(int primary, int second = -1, bool assignable = true) {
        knob.reset();
        auto* made = new Knob(style.get(), &bridge, primary, second, assignable);
        knob.reset(made);
        knob->setLocation(kKnobX, kKnobY);
        root->addComponent(knob.get());
        fake.calls.clear();
        return made;
    }

    // Gestures at points local to the knob, through the kit frame.
    void press(int lx, int ly, long buttons = kLButton) {
        CPoint p(kKnobX + lx, kKnobY + ly);
        pressButtons = buttons;
        frame->onMouseDown(p, buttons);
    }
    void drag(int lx, int ly) {
        CPoint p(kKnobX + lx, kKnobY + ly);
        frame->onMouseMoved(p, pressButtons);
    }
    void release(int lx, int ly) {
        CPoint p(kKnobX + lx, kKnobY + ly);
        frame->onMouseUp(p, pressButtons);
    }
    void click(int lx, int ly, long buttons = kLButton) {
        press(lx, ly, buttons);
        release(lx, ly);
    }
    /// One editor idle with the pointer at a point local to the knob.
    void idleAt(int lx, int ly) { host->idle(kKnobX + lx, kKnobY + ly); }

    long pressButtons = kLButton;
};

} // namespace knobtest
