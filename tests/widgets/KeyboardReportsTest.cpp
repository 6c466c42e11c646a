// Notes reported on the audio thread reach the on-screen keyboard through the recorded reports:
// the audio thread only records, the GUI thread hands them out at its idle and paints, and the
// keys end in the state of the last report of each note.

#include "WidgetTestSupport.h"
#include "widgets/AKeyboard.h"
#include "widgets/BitmapManager.h"
#include "widgets/GuiReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

/// Hands the reported notes to the keyboard, as the editor's idle does.
struct ToKeyboard : GuiReportListener {
    AKeyboard& keyboard;
    int ons = 0, offs = 0;
    explicit ToKeyboard(AKeyboard& keyboard) : keyboard(keyboard) {}
    void reportedNoteOn(int note) override {
        keyboard.setNote(note, true);
        ++ons;
    }
    void reportedNoteOff(int note) override {
        keyboard.setNote(note, false);
        ++offs;
    }
};

TEST(KeyboardReports, NotesFromTheAudioThreadLightKeysOnlyAtIdle) {
    widgettest::FakeInstrument instrument;
    GuiReports reports;
    int expected = 0;
    {
        AKeyboard keyboard(&instrument);
        keyboard.setBounds(0, 0, 775, 122);
        ToKeyboard listener(keyboard);
        COffscreenContext screen(nullptr, 775, 122);

        // A recorded note changes nothing until the idle hands it out.
        ASSERT_TRUE(reports.recordNoteOn(40));
        EXPECT_FALSE(keyboard.isLit(4));
        reports.deliver(nullptr, &listener);
        EXPECT_TRUE(keyboard.isLit(4));
        listener.ons = listener.offs = 0;

        constexpr int kRounds = 40;
        expected = kRounds * (AKeyboard::kKeyCount + 2);
        std::atomic<bool> done{false};
        std::thread audio([&] {
            for (int round = 0; round < kRounds; ++round) {
                for (bool on : {true, false}) {
                    for (int note = 35; note <= 97; ++note) { // one below and one above the keys too
                        while (!(on ? reports.recordNoteOn(note) : reports.recordNoteOff(note))) {
                            std::this_thread::yield(); // full until the next idle
                        }
                    }
                }
            }
            done.store(true, std::memory_order_release);
        });

        // The GUI thread's idles: hand out, then paint.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while ((!done.load(std::memory_order_acquire) || reports.hasPending()) &&
               std::chrono::steady_clock::now() < deadline) {
            reports.deliver(nullptr, &listener);
            keyboard.paint(&screen, 0, 0);
        }
        audio.join();
        reports.deliver(nullptr, &listener);

        // Every note on arrives (the audio thread retries while the queue is full); note offs that
        // found it full arrive after it, several of one note between two idles as one.
        EXPECT_EQ(listener.ons, expected);
        EXPECT_GE(listener.offs, 1);
        EXPECT_LE(listener.offs, expected);
        for (int key = 0; key < AKeyboard::kKeyCount; ++key) {
            EXPECT_FALSE(keyboard.isLit(key)) << key;
        }
    }
    BitmapManager::forgetAll();
}

} // namespace
