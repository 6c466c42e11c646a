// The toolbar's receptor values, MIDI channel, program changes and library changes arriving on
// another thread while the GUI thread idles the toolbar: they are recorded and shown at the idle,
// the latest of each.
#include "editor/ZalkBar.h"
#include "platform/vstgui/CControls.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(ToolbarThreads, ReportsFromAnotherThreadAreShownAtTheIdle) {
    BitmapManager::regist();
    auto* bar = new ZalkBar(CRect(0, 0, 1016, 24), nullptr, nullptr, ToolbarBridges{}, nullptr);
    constexpr int kRounds = 3000;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < kRounds; ++i) {
            bar->setParameter(990 + i % 3, i % 2 ? 0.0f : 1.0f);
            bar->setParameter(ZalkBar::kChorusPhaserParam, 0.0f);
            bar->setMidiChannel(i % 17);
            bar->programChanged();
            bar->bankListChanged();
        }
        // The last values: Filter and Chorus on, Delay off, channel 7.
        bar->setParameter(990, 0.0f);
        bar->setParameter(991, 1.0f);
        bar->setParameter(992, 0.25f);
        bar->setMidiChannel(7);
        done = true;
    });
    while (!done) {
        bar->idle();
    }
    audio.join();
    bar->idle();
    EXPECT_EQ(bar->getFxSwitch(0)->getValue(), 1.0f);
    EXPECT_EQ(bar->getFxSwitch(1)->getValue(), 0.0f);
    EXPECT_EQ(bar->getFxSwitch(2)->getValue(), 1.0f);
    EXPECT_EQ(bar->getMidiChannelMenu()->getCurrentIndex(), 7);
    EXPECT_FALSE(bar->isRefreshRequested());
    bar->forget();
    BitmapManager::unregist();
}

} // namespace
