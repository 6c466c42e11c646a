// Threads: what the instrument reports from the audio thread is only recorded; the GUI thread
// hands it out at idle while it builds and drops receivers, paints and drags a knob. And the
// bitmap cache's registrations from several threads at once. Run under ThreadSanitizer too.

#include "BitmapTestSupport.h"
#include "KnobTestSupport.h"
#include "platform/vstgui/CBitmap.h"
#include "widgets/GuiReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kIds = 64;

struct NoteCounter : GuiReportListener {
    int ons = 0, offs = 0, programs = 0;
    int lit[128] = {};
    void reportedNoteOn(int note) override {
        ++ons;
        lit[note] = 1;
    }
    void reportedNoteOff(int note) override {
        ++offs;
        lit[note] = 0;
    }
    void reportedProgramChange() override { ++programs; }
};

class ThreadTest : public knobtest::KnobFixture {};

TEST_F(ThreadTest, ValuesRecordedAtAudioRateReachTheWidgetsOnlyAtTheGuiThreadsIdle) {
    GuiReports reports;
    NoteCounter notes;
    fake.values[10] = 0.5f;
    makeKnob(10);
    fake.echo = &gui; // the knob's own changes come back on the GUI thread

    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::vector<float> last(kIds, 0.0f);
    std::thread audio([&] {
        int n = 0;
        while (!stop.load(std::memory_order_acquire) || n < 1000) {
            for (int id = 0; id < kIds; ++id) {
                last[id] = float((n + id) % 101) / 100.0f;
                reports.recordValue(id, last[id]);
            }
            if (n % 8 == 0) {
                reports.recordNoteOn(n % 128);
                reports.recordNoteOff(n % 128);
            }
            if (n % 100 == 0) {
                reports.recordProgramChange();
            }
            rounds.store(++n, std::memory_order_release);
        }
    });

    // The GUI thread: idles, hands out, builds and drops receivers, paints and drags.
    COffscreenContext screen(nullptr, 200, 100);
    std::vector<std::unique_ptr<AKnob>> built;
    for (int i = 0; i < 400; ++i) {
        reports.deliver(&gui, &notes);
        auto made = std::make_unique<AKnob>(style.get(), &bridge, i % kIds, (i + 1) % kIds, false);
        made->setLocation((i * 7) % 160, (i * 3) % 60);
        root->addComponent(made.get());
        built.push_back(std::move(made));
        if (built.size() > 8) {
            built.erase(built.begin()); // leaves the panel and the registry
        }
        idleAt(20, 20);
        host->draw(&screen);
        press(20, 30);
        drag(20, 30 - i % 50);
        release(20, 30 - i % 50);
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    built.clear();
    reports.deliver(&gui, &notes);
    EXPECT_FALSE(reports.hasPending());
    EXPECT_GE(rounds.load(), 1000);
    // A note off is never lost, even when the queue was full: no key stays lit.
    EXPECT_GE(notes.offs, notes.ons);
    for (int note = 0; note < 128; ++note) {
        EXPECT_EQ(notes.lit[note], 0) << "note " << note;
    }
    EXPECT_GE(notes.ons + int(reports.getDroppedNotes()), (rounds.load() + 7) / 8);
    EXPECT_GE(notes.programs, 1);

    // After the last idle every receiver shows the last value recorded for its id.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<bridgetest::LoggingReceiver>> receivers;
    for (int id = 0; id < kIds; ++id) {
        reports.recordValue(id, last[id]);
    }
    for (int id = 0; id < kIds; ++id) {
        receivers.push_back(std::make_unique<bridgetest::LoggingReceiver>("r", &log));
        gui.addParameterListener(id, receivers.back().get());
    }
    reports.deliver(&gui, nullptr);
    ASSERT_EQ(log.size(), std::size_t(kIds));
    for (int id = 0; id < kIds; ++id) {
        char expected[64];
        std::snprintf(expected, sizeof(expected), "r:%d=%g", id, double(last[id]));
        EXPECT_EQ(log[id], expected);
    }
}

class BitmapThreadTest : public bitmaptest::ResourcesFixture {};

TEST_F(BitmapThreadTest, EditorsOfSeveralInstancesRegisterFromSeveralThreadsAtOnce) {
    writeResource(5, 4, 4, kRedCColor);
    const long liveBefore = CBaseObject::getLiveCount();
    BitmapManager::regist(); // one editor stays open throughout
    CBitmap* shared = BitmapManager::getBitmap(5);

    std::vector<std::thread> instances;
    for (int t = 0; t < 3; ++t) {
        instances.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                BitmapManager::regist();
                BitmapManager::getBitmap(5 + i % 3); // 6 and 7 are missing: empty bitmaps
                BitmapManager::unregist();
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(BitmapManager::getBitmap(5), shared);
    }
    for (std::thread& t : instances) {
        t.join();
    }

    EXPECT_EQ(BitmapManager::getRegisterCount(), 1);
    EXPECT_EQ(BitmapManager::getCachedCount(), 3);
    BitmapManager::unregist();
    EXPECT_EQ(BitmapManager::getCachedCount(), 0);
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore);
}

} // namespace
