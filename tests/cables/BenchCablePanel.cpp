// Speed of the cable panel: one editor idle with 40 swinging cables over a full page of widgets
// (the content panel's 1016 x 1360 pixels, a 1016 x 646 window): the throttled rebuild, the
// simulation, and the redraw of what the cables covered and cover now and of the cables, into the
// widget host's picture, then onto the screen only what the idle reports changed, as a VST host's
// window system redraws it. Goal: under 16 ms per idle. Baselines of the same run: the same idle
// with the whole visible part copied to the screen each time, and with the whole panel repainted
// each time (the widgets and every cable), as it would be without the panel's picture of its
// children. The counter copied_px is the area copied to the screen per idle.
#include "cables/ACable.h"
#include "cables/ACableConnectorStyle.h"
#include "cables/ACablePanel.h"
#include "cables/CableSetView.h"
#include "cables/ZalkConnectionManager.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"
#include "widgets/AFrame.h"
#include "widgets/BridgeTestSupport.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1016;
constexpr int kHeight = 1360;
constexpr int kWindowHeight = 646;
constexpr int kCables = 40;
constexpr int kJack = 19;

int64_t benchNow = 1000000;
int64_t benchClock() {
    return benchNow;
}

/// A module panel: a filled background with a row of knob-like discs.
struct Module : APanel {
    Module(int x, int y) : APanel(nullptr, nullptr) { setBounds(x, y, 240, 120); }
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint&, int) override {
        context->setFillColor(CColor{70, 72, 80, 255});
        context->drawRect(rect, kDrawFilled);
    }
    void paint(CDrawContext* context, int px, int py) override {
        paintBack(context, CRect(px, py, px + width, py + height), CPoint(0, 0), 255);
        context->setFillColor(CColor{180, 170, 150, 255});
        context->setFrameColor(kBlackCColor);
        for (int k = 0; k < 6; ++k) {
            const CRect disc(px + 10 + 38 * k, py + 30, px + 40 + 38 * k, py + 60);
            context->drawEllipse(disc, kDrawFilled);
            context->drawEllipse(disc, kDrawStroked);
        }
        APanel::paint(context, px, py);
    }
};

/// The editor's content with 40 cables hanging between jacks all over the page.
struct Page {
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge{&fake};
    GuiInterface gui;
    CableConnectionManager manager{&bridge, &gui};
    CFrame* frame = new CFrame(CRect(0, 0, kWidth, kWindowHeight + 24), nullptr, nullptr);
    AFrame* host = new AFrame(CRect(0, 24, kWidth, kWindowHeight + 24), nullptr, 0, nullptr, CPoint(0, 0),
                              frame, &bridge, &gui);
    ACablePanel* panel = new ACablePanel(&bridge, &gui, &manager);
    CBitmap* strip;
    std::unique_ptr<ACableConnectorStyle> style;
    std::vector<std::unique_ptr<Module>> modules;
    std::vector<std::unique_ptr<ACable>> jacks;
    COffscreenContext screen{nullptr, kWidth, kWindowHeight + 24};
    int swing = 0;

    Page() {
        setTimeMillisSource(&benchClock);
        bridge.setGuiInterface(&gui);
        bridge.setConnectionManager(&manager);
        gui.setInstrumentInterface(&bridge);
        panel->setBounds(0, 0, kWidth, kHeight);
        host->setContentPanel(panel);
        host->enableScroll(true);
        host->setScrollOffset(322);
        gui.setRootPanel(panel);
        frame->addView(host);
        juce::Image image(juce::Image::ARGB, kJack, 2 * kJack, true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::lime);
            g.setColour(juce::Colours::darkgrey);
            g.fillEllipse(1.0f, 1.0f, kJack - 2.0f, kJack - 2.0f);
            g.fillEllipse(1.0f, kJack + 1.0f, kJack - 2.0f, kJack - 2.0f);
        }
        strip = new CBitmap(image);
        style = std::make_unique<ACableConnectorStyle>(strip, kJack, kJack, true);
        style->showConnectedFrame = true;
        for (int my = 0; my + 120 <= kHeight; my += 130) {
            for (int mx = 0; mx + 240 <= kWidth; mx += 250) {
                modules.push_back(std::make_unique<Module>(mx + 8, my + 8));
                panel->addComponent(modules.back().get());
            }
        }
        for (int i = 0; i < kCables; ++i) {
            Module& from = *modules[static_cast<std::size_t>(i) % modules.size()];
            Module& to = *modules[static_cast<std::size_t>(i * 7 + 5) % modules.size()];
            auto output =
                std::make_unique<ACableOutput>(style.get(), &bridge, i, "out", ACable::CABLE_TYPE_AUDIO);
            output->setLocation(10 + 22 * (i % 10), 80);
            output->setFlavor(1 + i % 5);
            from.addComponent(output.get());
            manager.registerOutputConnector(output.get(), "Out");
            auto input =
                std::make_unique<ACableInput>(style.get(), &bridge, 600 + i, "in", ACable::CABLE_TYPE_AUDIO);
            input->setLocation(10 + 22 * (i % 10), 5);
            to.addComponent(input.get());
            manager.registerInputConnector(input.get(), "In");
            fake.values[600 + i] = static_cast<float>(i);
            jacks.push_back(std::move(output));
            jacks.push_back(std::move(input));
        }
        // The first drawing and rebuild, then a second of hanging.
        for (int i = 0; i < 30; ++i) {
            idle(kFullCopy);
        }
    }
    ~Page() {
        delete frame;
        jacks.clear();
        modules.clear();
        style.reset();
        strip->forget();
        setTimeMillisSource(nullptr);
    }
    enum Redraw { kChanged, kFullCopy, kFullRepaint };
    /// One editor idle: the window shakes a little so the cables keep swinging, the tree idles,
    /// and the screen is redrawn as `redraw` says; answers the area copied to the screen.
    int64_t idle(Redraw redraw) {
        benchNow += 34;
        swing = (swing + 1) % 4;
        host->setCurrentPosition(200 + (swing < 2 ? 0 : 24), 100);
        if (redraw == kChanged) {
            host->idlevst(-100, -100);
            const CRect asked = frame->getInvalidRect();
            if (asked.isEmpty()) {
                return 0;
            }
            frame->drawRect(&screen, asked);
            return static_cast<int64_t>(asked.width() * asked.height());
        }
        host->idle(-100, -100);
        if (redraw == kFullRepaint) {
            panel->repaint();
        }
        host->draw(&screen);
        return static_cast<int64_t>(kWidth) * kWindowHeight;
    }
};

void Idle(benchmark::State& state, Page::Redraw redraw) {
    Page page;
    int64_t copied = 0;
    for (auto _ : state) {
        copied += page.idle(redraw);
    }
    state.counters["cables"] = page.panel->getCableView()->getCableCount();
    state.counters["top_line"] = page.panel->getCableView()->getPhysics().renderingQuality;
    state.counters["copied_px"] =
        benchmark::Counter(static_cast<double>(copied), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(Idle, swinging_cables, Page::kChanged)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Idle, baseline_full_copy, Page::kFullCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Idle, baseline_full_repaint, Page::kFullRepaint)->Unit(benchmark::kMillisecond);

} // namespace
