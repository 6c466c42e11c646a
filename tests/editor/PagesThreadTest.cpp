// The sequencer page's chorus and phaser sets swap on the GUI thread only: a value of 424 set on
// another thread (as a preset loaded by a MIDI program change sets it on the audio thread) shows
// at the next idle, and never before.
#include "PageTestSupport.h"

#include <thread>

using namespace pagetest;

using PagesThreadTest = PageFixture;

TEST_F(PagesThreadTest, AChoiceSetOnAnotherThreadSwapsTheSetsAtTheNextIdle) {
    ZalkSequencerPanel& page = sequencer();
    instance->setParameter(424, 0.0f);
    idle();
    ASSERT_EQ(page.getEffectShown(), ZalkSequencerPanel::kChorus);
    AComponent* phaserType = page.getPhaserSet().front();

    // Through the instrument, as the audio thread sets it.
    std::thread audio([&] { instance->setParameter(424, 1.0f); });
    audio.join();
    EXPECT_EQ(page.getEffectShown(), ZalkSequencerPanel::kChorus) << "nothing moves before the idle";
    EXPECT_EQ(phaserType->getContainer(), nullptr);
    idle();
    EXPECT_EQ(page.getEffectShown(), ZalkSequencerPanel::kPhaser);
    EXPECT_EQ(phaserType->getContainer(), static_cast<AContainer*>(&page));

    // Handed to the page itself on another thread while the GUI thread idles.
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) {
            page.setParameter(424, (i % 2) ? 1.0f : 0.0f);
        }
        page.setParameter(424, 0.0f);
        done = true;
    });
    while (!done) {
        page.idle();
    }
    other.join();
    page.idle();
    EXPECT_EQ(page.getEffectShown(), ZalkSequencerPanel::kChorus);
    EXPECT_EQ(phaserType->getContainer(), nullptr);
    EXPECT_EQ(page.getChorusSet().front()->getContainer(), static_cast<AContainer*>(&page));
}
