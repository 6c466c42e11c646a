// Fakes for the panel, window and host-control tests: children that fill their box, count their
// paints and log the events they get; a panel with a plain background that logs its calls.
#pragma once

#include "platform/vstgui/KitTestSupport.h"
#include "widgets/APanel.h"
#include "widgets/AWindow.h"

#include <string>
#include <vector>

namespace paneltest {

using Log = std::vector<std::string>;

/// "event x,y", as the fakes log a point.
inline std::string at(const char* event, int px, int py) {
    std::string text = event;
    text += ' ';
    text += std::to_string(px);
    text += ',';
    text += std::to_string(py);
    return text;
}

/// A child that fills its box with one colour, counts its paints and logs its events as
/// "name:event x,y" into a shared log.
struct FakeChild : AComponent {
    std::string name;
    CColor colour;
    Log* log;
    int paints = 0;
    bool takePress = true;
    bool takeMove = true;
    bool takeDrag = true;
    bool takeKey = false;

    FakeChild(std::string name, int x, int y, int w, int h, CColor colour = kRedCColor, Log* log = nullptr)
        : name(std::move(name)), colour(colour), log(log) {
        setBounds(x, y, w, h);
    }

    void note(const std::string& event) {
        if (log) {
            log->push_back(name + ":" + event);
        }
    }

    void paint(CDrawContext* context, int px, int py) override {
        ++paints;
        context->setFillColor(colour);
        context->drawRect(CRect(px, py, px + width, py + height), kDrawFilled);
    }
    bool mousePressed(int px, int py, long) override {
        note(at("press", px, py));
        return takePress;
    }
    bool mouseDragged(int px, int py) override {
        note(at("drag", px, py));
        return takeDrag;
    }
    bool mouseReleased(int px, int py) override {
        note(at("release", px, py));
        return true;
    }
    bool mouseMoved(int px, int py) override {
        note(at("move", px, py));
        return takeMove;
    }
    bool mouseExited() override {
        note("exit");
        return true;
    }
    void focusGained() override {
        AComponent::focusGained();
        note("gain");
    }
    void focusLost() override {
        AComponent::focusLost();
        note("lost");
    }
    bool onKeyDown(VstKeyCode&) override {
        note("key");
        return takeKey;
    }
};

/// A panel whose background is one colour, with a log of its paintBack calls.
struct BackPanel : APanel {
    struct BackCall {
        CRect rect;
        CPoint offset;
        int alpha;
    };
    CColor background;
    std::vector<BackCall> backCalls;
    std::vector<CRect> foregroundCalls;

    BackPanel(int x, int y, int w, int h, CColor background = kBlueCColor)
        : APanel(nullptr, nullptr), background(background) {
        setBounds(x, y, w, h);
    }
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) override {
        backCalls.push_back({rect, offset, alpha});
        context->setFillColor(background);
        context->drawRect(rect, kDrawFilled);
    }
    void paintForeground(CDrawContext*, const CRect& rect, const CPoint&, int) override {
        foregroundCalls.push_back(rect);
    }
};

/// A window of a given size whose auto-hide answer is chosen.
struct FakeWindow : AWindow {
    bool autoHide;
    int shows = 0;
    FakeWindow(int w, int h, bool autoHide = true) : autoHide(autoHide) { setBounds(0, 0, w, h); }
    bool canAutoHide() override { return autoHide; }
    void willShow() override { ++shows; }
};

/// Paints every stale thing of `panel` at the origin, as the host control does, until nothing is
/// left (a full paint leaves the children's own flags for the next pass).
inline void settle(APanel& panel, CDrawContext& context) {
    for (int i = 0; i < 4 && !panel.isUpToDate(); ++i) {
        CRect dirty = kEmptyRect;
        panel.update(&context, 0, 0, dirty);
    }
}

} // namespace paneltest
