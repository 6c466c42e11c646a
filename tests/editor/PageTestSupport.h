// The three pages on an open editor of a real instance, drawn offscreen: gestures go through the
// kit frame's mouse calls at the window point of a widget, the editor's clock is stepped by the
// test, and audio is rendered through the instance's processing.
#pragma once

#include "EditorTestSupport.h"

#include "editor/ZalkDesignPanel.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "editor/ZalkKeyboardPanel.h"
#include "editor/ZalkPanel.h"
#include "editor/ZalkSequencerPanel.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CFrame.h"
#include "widgets/AFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace pagetest {

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* build = std::getenv("FLUXGRID_BUILD_DIR")) {
            kit::setResourcesFolder(std::string(build) + "/ZalkFluxgrid2.vst/Resources");
        }
        instance = fluxtest::makeInstance<CDuziraz>(true);
        instance->dispatcher(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        instance->dispatcher(effSetBlockSize, 0, kBlock, nullptr, 0.0f);
        instance->dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
        editor = fluxtest::editorOf(*instance);
        ASSERT_TRUE(editor->open(nullptr));
        content = static_cast<ZalkPanel*>(editor->getContentPanel());
        idle();
    }

    void TearDown() override {
        editor->close();
        instance.reset();
        kit::setResourcesFolder("");
    }

    ZalkDesignPanel& design() const { return *content->getDesignPage(); }
    ZalkSequencerPanel& sequencer() const { return *content->getSequencerPage(); }
    ZalkKeyboardPanel& keyboard() const { return *content->getKeyboardPage(); }
    ZalkInterface& bridge() const { return *editor->getInstrumentBridge(); }
    AFrame& host() const { return *editor->getWidgetHost(); }

    /// One editor idle with a redraw due: the reports handed out, the pages idled.
    void idle() {
        clock.advance(200);
        editor->idle();
    }

    /// The window point of the local point (dx, dy) of `c`, the content scrolled to show it.
    CPoint windowPoint(AComponent& c, int dx, int dy) {
        const int x = c.getAbsolutePosX(false) + dx;
        const int y = c.getAbsolutePosY(false) + dy;
        host().setScrollOffset(y - 300);
        const int offset = host().getScrollOffset();
        EXPECT_GE(y - offset, 0);
        EXPECT_LT(y - offset + 24, editor->getWindowHeight());
        return CPoint(x, y - offset + 24);
    }

    void press(CPoint where, long buttons = kLButton) { editor->getFrame()->onMouseDown(where, buttons); }
    void release(CPoint where) { editor->getFrame()->onMouseUp(where, 0); }
    void click(AComponent& c, int dx, int dy) {
        CPoint where = windowPoint(c, dx, dy);
        press(where);
        release(where);
    }

    /// Drags the knob vertically by `dy` pixels from its centre in linear mode.
    void dragKnob(AComponent& knob, int dy) {
        CPoint where = windowPoint(knob, knob.getWidth() / 2, knob.getHeight() / 2);
        const bool linear = bridge().getKnobMode() == InstrumentInterface::kLinearMode;
        const long buttons = linear ? static_cast<long>(kLButton) : static_cast<long>(kLButton | kAlt);
        press(where, buttons);
        for (int step = 1; step <= 4; ++step) {
            CPoint to(where.x, where.y + dy * step / 4);
            editor->getFrame()->onMouseMoved(to, buttons);
        }
        release(CPoint(where.x, where.y + dy));
    }

    /// Renders `frames` frames with the host inputs held at `leftIn` and `rightIn`; the RMS level
    /// of the left channel.
    double renderLevel(int frames, float leftIn = 0.0f, float rightIn = 0.0f) {
        std::vector<float> inLeft(kBlock, leftIn), inRight(kBlock, rightIn), left(kBlock), right(kBlock);
        float* inputs[2] = {inLeft.data(), inRight.data()};
        float* outputs[2] = {left.data(), right.data()};
        double sum = 0.0;
        for (int done = 0; done < frames; done += kBlock) {
            instance->processReplacing(inputs, outputs, kBlock);
            for (float s : left) {
                sum += static_cast<double>(s) * s;
            }
        }
        return std::sqrt(sum / frames);
    }

    static constexpr int kBlock = 512;
    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost fakeHost;
    fluxtest::ManualClock clock;
    fluxtest::InstancePtr<CDuziraz> instance;
    ZalkEditor* editor = nullptr;
    ZalkPanel* content = nullptr;
};

} // namespace pagetest
