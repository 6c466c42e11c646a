// The racks over a fake instrument: the editor's GUI bridge, the connection model and a test
// bridge to an instrument that stores every value and hands it back to the GUI bridge, as the
// plug-in does. Rack slot values and filter types arrive at the racks' receptors and show at
// their next idle; every connection starts unplugged and every slot Empty.
#pragma once

#include "cables/CableConnectionManager.h"
#include "cables/ZalkConnectionManager.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/racks/Panel2U.h"
#include "editor/racks/Racks.h"
#include "editor/racks/ZalkFilterPanel.h"
#include "platform/vstgui/CBaseObject.h"
#include "widgets/BitmapManager.h"
#include "widgets/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace racktest {

inline constexpr int kFirstCable = 573;
inline constexpr int kLastCable = 797;

class RackFixture : public ::testing::Test {
protected:
    long liveAtStart = CBaseObject::getLiveCount();
    bridgetest::ManualClock clock;
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge{&fake};
    std::unique_ptr<ZalkGuiInterface> gui = std::make_unique<ZalkGuiInterface>();
    std::unique_ptr<ZalkConnectionManager> manager;
    std::unique_ptr<Rack2U> rack2U;
    std::unique_ptr<Rack1U> rack1U;

    void SetUp() override {
        for (int id = 412; id <= 423; ++id) {
            fake.values[id] = -1.0f;
        }
        for (int id = kFirstCable; id <= kLastCable; ++id) {
            fake.values[id] = -1.0f;
        }
        manager = std::make_unique<ZalkConnectionManager>(&bridge, gui.get(), nullptr);
        bridge.setGuiInterface(gui.get());
        bridge.setConnectionManager(manager.get());
        gui->setInstrumentInterface(&bridge);
        fake.echo = gui.get();
    }

    void TearDown() override {
        rack1U.reset();
        rack2U.reset();
        EXPECT_TRUE(manager->getAudioInputs().empty()) << "jacks left in the connection model";
        EXPECT_TRUE(manager->getAudioOutputs().empty()) << "jacks left in the connection model";
        manager.reset();
        gui.reset();
        BitmapManager::forgetAll();
        EXPECT_EQ(CBaseObject::getLiveCount(), liveAtStart) << "kit objects left alive";
    }

    void build() {
        rack2U = std::make_unique<Rack2U>(&bridge);
        rack1U = std::make_unique<Rack1U>(&bridge);
        fake.calls.clear();
    }

    /// A value written as the editor writes it, then the racks' idle.
    void write(int id, float value) {
        bridge.setParameter(id, value);
        idle();
    }
    void idle() {
        if (rack2U) {
            rack2U->idle();
        }
        if (rack1U) {
            rack1U->idle();
        }
    }

    ZalkFilterPanel* filter(int n) const { return static_cast<ZalkFilterPanel*>(rack2U->getModule(n)); }

    /// The cable parameters written since the last clear, in order.
    std::vector<bridgetest::Call> cableWrites() const {
        std::vector<bridgetest::Call> out;
        for (const auto& call : fake.calls) {
            if ((call.op == "setParameter" || call.op == "setParameterAutomated") && call.id >= kFirstCable &&
                call.id <= kLastCable) {
                out.push_back({"set", call.id, call.value});
            }
        }
        return out;
    }
};

} // namespace racktest
