// A small patch of jacks for the connection tests: a cable panel (the content panel of a 200 x 100
// widget host) holding one module panel with audio, trigger and sync jacks, over the fake
// instrument; gestures go through the kit frame's mouse calls, menus through the scripted seam.
//
// Content coordinates of the jacks (20 x 20 each; the module panel lies at (10, 10)):
//   output 10 "Osc 1 out" (category "Osc 1", red)    at (20, 20)
//   output 11 "Osc 2 out" (category "Osc 2", green)  at (20, 60)
//   trigger output 20 "Gate"  (category "Env")        at (60, 60)
//   sync output 30 "Sync 1"   (menu-only, not placed)
//   input 600 "Cutoff" and 601 "Reso" (category "Filter") at (150, 20) and (150, 60)
//   trigger input 700 "Trig"  at (110, 20);  sync input 710 "Sync in" at (110, 60)
#pragma once

#include "cables/ACable.h"
#include "cables/ACableConnectorStyle.h"
#include "cables/ACablePanel.h"
#include "cables/CableSetView.h"
#include "cables/ZalkConnectionManager.h"
#include "platform/vstgui/KitTestSupport.h"
#include "widgets/AFrame.h"
#include "widgets/BridgeTestSupport.h"
#include "widgets/PanelTestSupport.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jacktest {

inline constexpr int kJack = 20;
inline constexpr CColor kModuleColour{90, 90, 90, 255};
/// Frame 0 (unplugged) and frame 1 (plugged) of the test strip.
inline constexpr CColor kUnpluggedColour{20, 40, 200, 255};
inline constexpr CColor kPluggedColour{200, 40, 20, 255};

/// (parameter id, value) of one write.
using Write = std::pair<int, float>;

struct RecordingPads : JoystickPadLabels {
    std::array<std::string, 4> labels{"?", "?", "?", "?"};
    void setPad1X(const char* text) override { labels[0] = text; }
    void setPad1Y(const char* text) override { labels[1] = text; }
    void setPad2X(const char* text) override { labels[2] = text; }
    void setPad2Y(const char* text) override { labels[3] = text; }
};

class JackFixture : public ::testing::Test {
protected:
    long liveAtStart = CBaseObject::getLiveCount();
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    kittest::RecordingListener listener;
    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam useSeam{seam};
    bridgetest::ManualClock clock;
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge{&fake};
    GuiInterface gui;
    RecordingPads pads;
    ZalkConnectionManager* manager = nullptr;
    AFrame* host = nullptr;
    ACablePanel* panel = nullptr;
    CBitmap* strip = nullptr;
    std::unique_ptr<ACableConnectorStyle> style;
    std::unique_ptr<paneltest::BackPanel> module;
    std::unique_ptr<ACableOutput> outA, outB, outTrigger, outSync;
    std::unique_ptr<ACableInput> in1, in2, inTrigger, inSync;
    COffscreenContext screen{nullptr, 200, 100};

    void SetUp() override {
        for (int id : {600, 601, 602, 620, 700, 710}) {
            fake.values[id] = -1.0f;
        }
        manager = new ZalkConnectionManager(&bridge, &gui, &pads);
        bridge.setGuiInterface(&gui);
        bridge.setConnectionManager(manager);
        gui.setInstrumentInterface(&bridge);
        fake.echo = &gui;
        host = new AFrame(CRect(0, 0, 200, 100), &listener, 0, nullptr, CPoint(0, 0), frame, &bridge, &gui);
        panel = new ACablePanel(&bridge, &gui, manager);
        panel->setBounds(0, 0, 200, 100);
        host->setContentPanel(panel);
        gui.setRootPanel(panel);
        frame->addView(host);

        strip = new CBitmap(kittest::makeImage(
            kJack, 2 * kJack, [](int, int y) { return y < kJack ? kUnpluggedColour : kPluggedColour; }));
        style = std::make_unique<ACableConnectorStyle>(strip, kJack, kJack, false);
        style->showConnectedFrame = true;
        module = std::make_unique<paneltest::BackPanel>(10, 10, 180, 80, kModuleColour);
        panel->addComponent(module.get());

        outA = output(10, "Osc 1 out", ACable::CABLE_TYPE_AUDIO, 10, 10, "Osc 1");
        outA->setFlavor(1);
        outB = output(11, "Osc 2 out", ACable::CABLE_TYPE_AUDIO, 10, 50, "Osc 2");
        outB->setFlavor(3);
        outTrigger = output(20, "Gate", ACable::CABLE_TYPE_TRIGGER, 50, 50, "Env");
        outSync = std::make_unique<ACableOutput>(style.get(), &bridge, 30, "Sync 1", ACable::CABLE_TYPE_SYNC);
        manager->registerOutputConnector(outSync.get(), "Osc 1");
        in1 = input(600, "Cutoff", ACable::CABLE_TYPE_AUDIO, 140, 10, "Filter");
        in2 = input(601, "Reso", ACable::CABLE_TYPE_AUDIO, 140, 50, "Filter");
        inTrigger = input(700, "Trig", ACable::CABLE_TYPE_TRIGGER, 100, 10, "Env");
        inSync = input(710, "Sync in", ACable::CABLE_TYPE_SYNC, 100, 50, "Osc 2");
        fake.calls.clear();
    }

    void TearDown() override {
        host->close(); // as the editor closes: a menu still shown is taken off the kit frame
        delete frame;  // the widget host with the cable panel
        frame = nullptr;
        for (auto* jack : {&outA, &outB, &outTrigger, &outSync}) {
            jack->reset();
        }
        for (auto* jack : {&in1, &in2, &inTrigger, &inSync}) {
            jack->reset();
        }
        module.reset();
        delete manager;
        style.reset();
        strip->forget();
        EXPECT_EQ(CBaseObject::getLiveCount(), liveAtStart) << "kit objects left alive";
    }

    std::unique_ptr<ACableOutput> output(int id, const char* name, int type, int x, int y,
                                         const char* category) {
        auto jack = std::make_unique<ACableOutput>(style.get(), &bridge, id, name, type);
        jack->setLocation(x, y);
        module->addComponent(jack.get());
        manager->registerOutputConnector(jack.get(), category);
        return jack;
    }
    std::unique_ptr<ACableInput> input(int id, const char* name, int type, int x, int y,
                                       const char* category) {
        auto jack = std::make_unique<ACableInput>(style.get(), &bridge, id, name, type);
        jack->setLocation(x, y);
        module->addComponent(jack.get());
        manager->registerInputConnector(jack.get(), category);
        return jack;
    }

    static CPoint centre(ACable& jack) { return CPoint(jack.getCentreX(), jack.getCentreY()); }

    // Gestures at content points, through the kit frame (the host shows the content unscrolled).
    void press(CPoint p, long buttons = kLButton) {
        buttonsHeld = buttons;
        frame->onMouseDown(p, buttons);
    }
    void drag(CPoint p) { frame->onMouseMoved(p, buttonsHeld); }
    void release(CPoint p) { frame->onMouseUp(p, buttonsHeld); }
    /// Press at `from`, drag in two steps to `to`, release there.
    void dragCable(CPoint from, CPoint to) {
        press(from);
        drag(CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        drag(to);
        release(to);
    }
    /// One editor idle `ms` later, the pointer outside the content; then a redraw.
    void idle(int64_t ms = 34) {
        clock.advance(ms);
        host->idle(-500, -500);
        host->draw(&screen);
    }
    bool pressKey(unsigned char virt) {
        VstKeyCode key{0, virt, 0};
        return host->keyDown(key);
    }

    std::vector<Write> writes() const {
        std::vector<Write> out;
        for (const auto& c : fake.callsOf("setParameterAutomated")) {
            out.emplace_back(c.id, c.value);
        }
        return out;
    }
    std::vector<bridgetest::Call> gestures() const { return fake.gestures(); }
    /// The menu texts of the last opening of `menu`, from entry `from` on.
    static std::vector<std::string> texts(COptionMenu* menu, long from = 0) {
        std::vector<std::string> out;
        for (long i = from; menu && i < menu->getNbEntries(); ++i) {
            out.push_back(menu->getEntry(i)->getTitle());
        }
        return out;
    }
    /// Sets a connection as a chunk load does: stored and reported to the widgets.
    void load(int id, float value) {
        fake.values[id] = value;
        gui.setParameter(id, value);
    }

    long buttonsHeld = kLButton;
};

} // namespace jacktest
