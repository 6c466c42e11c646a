// Fakes for the widget tests: an instrument that logs every write, edit gesture, note and learn
// request a widget sends, a clock stepped by hand, filmstrip bitmaps of plain colours, and a
// fixture that hosts widgets in a widget host control inside a kit frame, driven through the
// frame's mouse calls and drawn into offscreen images.
#pragma once

#include "PanelTestSupport.h"
#include "widgets/AFrame.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/TimeMillis.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace widgettest {

using Log = std::vector<std::string>;

/// "word a b ...", numbers in %g.
inline std::string entry(const char* word, double a) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s %g", word, a);
    return text;
}
inline std::string entry(const char* word, double a, double b) {
    char text[80];
    std::snprintf(text, sizeof(text), "%s %g %g", word, a, b);
    return text;
}
inline std::string entry(const char* word, double a, double b, double c) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s %g %g %g", word, a, b, c);
    return text;
}

/// The instrument as the widgets see it: stores the values, logs what reaches it ("set id v",
/// "begin id", "end id", "on note velocity channel", "off note channel", "window id", "learn id")
/// and, like the plug-in, hands each value back to the widgets through its GuiInterface.
struct FakeInstrument : InstrumentInterface {
    GuiInterface gui;
    std::map<int, float> values;
    std::map<int, std::string> names;
    Log log;
    bool learning = false;
    bool echo = true;
    bool popupOnHover = true;
    bool popupOnPress = false;

    FakeInstrument() : InstrumentInterface(nullptr) {
        setGuiInterface(&gui);
        gui.setInstrumentInterface(this);
    }

    void setParameter(int id, float value) override {
        values[id] = value;
        log.push_back(entry("set", id, value));
        if (echo) {
            gui.setParameter(id, value);
        }
    }
    float getParameter(int id) override {
        const auto found = values.find(id);
        return found == values.end() ? 0.0f : found->second;
    }
    void setIntParameter(int, int) override {}
    int getIntParameter(int) override { return 0; }
    int getEtatLed(int) override { return 0; }
    void sendNoteOn(int note, int velocity, int channel) override {
        log.push_back(entry("on", note, velocity, channel));
    }
    void sendNoteOff(int note, int channel) override { log.push_back(entry("off", note, channel)); }
    const char* ParamName(int id) override {
        const auto found = names.find(id);
        return found == names.end() ? nullptr : found->second.c_str();
    }
    const char* ParamToValue(int id) override {
        valueText = entry("v", getParameter(id));
        return valueText.c_str();
    }
    bool setFrameSize(int, int) override { return true; }
    bool isMidiControlable(int) override { return true; }
    void startMidiLearn(int) override {}
    void stopMidiLearn(int) override {}
    void assignControl(Type, int, int) override {}
    void clearControl(int) override {}
    Type getControlType(int) override { return kTypeNone; }
    int getControlId(int) override { return 0; }
    void setControlMin(float) override {}
    void setControlMax(float) override {}
    float getControlMin(Type, int, int) override { return 0.0f; }
    float getControlMax(Type, int, int) override { return 1.0f; }
    bool isLearningControl() override { return learning; }
    void startLearningControl(int id) override { log.push_back(entry("learn", id)); }
    void stopLearningControl(int) override {}
    void openLearnWindow(AAssignableComponent*, int id) override { log.push_back(entry("window", id)); }
    void openLearnWindow(APanel*, CPoint, int id) override { log.push_back(entry("window", id)); }
    void closeLearnWindow() override {}
    int getHost() override { return kHostOther; }
    void beginParameterAutomated(int id) override { log.push_back(entry("begin", id)); }
    void endParameterAutomated(int id) override { log.push_back(entry("end", id)); }
    bool showPopupOnHover() override { return popupOnHover; }
    bool showPopupOnPress() override { return popupOnPress; }

    /// The log so far, emptied.
    Log take() {
        Log taken;
        taken.swap(log);
        return taken;
    }

private:
    std::string valueText;
};

/// The editor's clock, stepped by hand while it lives.
struct TestClock {
    static inline int64_t now = 1000;
    static int64_t read() { return now; }
    TestClock() {
        now = 1000;
        setTimeMillisSource(&read);
    }
    ~TestClock() { setTimeMillisSource(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
};

/// A filmstrip of `frames.size()` frames of w x h, frame k filled with frames[k].
inline juce::Image filmstrip(int w, int h, const std::vector<CColor>& frames) {
    return kittest::makeImage(w, h * static_cast<int>(frames.size()),
                              [&](int, int y) { return frames[static_cast<std::size_t>(y / h)]; });
}

/// A panel whose background is one colour, laid at the strength paintBack asks for.
struct BlendPanel : APanel {
    CColor background;
    BlendPanel(int w, int h, CColor background) : APanel(nullptr, nullptr), background(background) {
        setBounds(0, 0, w, h);
    }
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint&, int alpha) override {
        CColor c = background;
        c.alpha = static_cast<std::uint8_t>(alpha);
        context->setFillColor(c);
        context->drawRect(rect, kDrawFilled);
    }
};

/// A kit frame of 800 x 300 holding a widget host control over all of it, whose content panel
/// (blue background) is 800 x 300 too: content coordinates are frame coordinates. The widgets a
/// test makes with `add` go before the tree; bitmaps made with `bitmap` are let go at the end.
class WidgetFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 300;

    long liveAtStart = CBaseObject::getLiveCount();
    FakeInstrument instrument;
    TestClock clock;
    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam useSeam{seam};
    CFrame* frame = new CFrame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr);
    AFrame* host = new AFrame(CRect(0, 0, kWidth, kHeight), nullptr, 0, nullptr, CPoint(0, 0), frame,
                              &instrument, &instrument.gui);
    BlendPanel* root = new BlendPanel(kWidth, kHeight, kBlueCColor);
    std::vector<std::unique_ptr<AComponent>> widgets;
    std::vector<CBitmap*> bitmaps;

    void SetUp() override {
        host->setContentPanel(root);
        frame->addView(host);
        instrument.gui.setRootPanel(root);
    }
    void TearDown() override {
        while (!widgets.empty()) {
            widgets.pop_back(); // last made first
        }
        delete frame;
        for (CBitmap* b : bitmaps) {
            b->forget();
        }
        EXPECT_EQ(CBaseObject::getLiveCount(), liveAtStart) << "kit objects left alive";
    }

    /// Places `widget` at (x, y) in the content panel (keeping its size unless w and h are
    /// given) and keeps it until the end of the test.
    template <typename W> W* add(W* widget, int x, int y, int w = -1, int h = -1) {
        if (w < 0) {
            widget->setLocation(x, y);
        } else {
            widget->setBounds(x, y, w, h);
        }
        root->addComponent(widget);
        widgets.emplace_back(widget);
        return widget;
    }
    CBitmap* bitmap(const juce::Image& image) {
        bitmaps.push_back(new CBitmap(image));
        return bitmaps.back();
    }

    void press(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        frame->onMouseDown(p, buttons);
    }
    void drag(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        frame->onMouseMoved(p, buttons);
    }
    void release(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        frame->onMouseUp(p, buttons);
    }
    void click(CCoord x, CCoord y, long buttons = kLButton) {
        press(x, y, buttons);
        release(x, y, buttons);
    }
    /// Hover: the pointer reaches the tree at the host's idle.
    void hover(int x, int y) { host->idle(x, y); }
    /// Draws the whole kit frame into `screen`.
    void draw(COffscreenContext& screen) { frame->draw(&screen); }
};

} // namespace widgettest
