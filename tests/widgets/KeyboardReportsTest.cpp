// Notes reported on the audio thread reach the on-screen keyboard through the recorded reports:
// the audio thread only records, the GUI thread hands them out at its idle and paints, and the
// keys end in the state of the last report of each note.

#include "platform/vstgui/vstgui.h"
#include "widgets/AKeyboard.h"
#include "widgets/BitmapManager.h"
#include "widgets/GuiReports.h"
#include "widgets/InstrumentInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

/// Hands the reported notes to the keyboard, as the editor's idle does.
struct ToKeyboard : GuiReportListener {
    AKeyboard& keyboard;
    int delivered = 0;
    explicit ToKeyboard(AKeyboard& keyboard) : keyboard(keyboard) {}
    void reportedNoteOn(int note) override {
        keyboard.setNote(note, true);
        ++delivered;
    }
    void reportedNoteOff(int note) override {
        keyboard.setNote(note, false);
        ++delivered;
    }
};

/// Nothing but what the keyboard reads (no notes are played here).
struct SilentInstrument : InstrumentInterface {
    SilentInstrument() : InstrumentInterface(nullptr) {}
    void assignControl(Type, int, int) override {}
    void clearControl(int) override {}
    Type getControlType(int) override { return kTypeNone; }
    int getControlId(int) override { return 0; }
    void setControlMin(float) override {}
    void setControlMax(float) override {}
    float getControlMin(Type, int, int) override { return 0.0f; }
    float getControlMax(Type, int, int) override { return 1.0f; }
    bool isLearningControl() override { return false; }
    void startLearningControl(int) override {}
    void stopLearningControl(int) override {}
    void openLearnWindow(AAssignableComponent*, int) override {}
    void openLearnWindow(APanel*, CPoint, int) override {}
    void closeLearnWindow() override {}
};

TEST(KeyboardReports, NotesFromTheAudioThreadLightKeysOnlyAtIdle) {
    SilentInstrument instrument;
    GuiReports reports;
    int expected = 0;
    {
        AKeyboard keyboard(&instrument);
        keyboard.setBounds(0, 0, 775, 122);
        ToKeyboard listener(keyboard);
        COffscreenContext screen(nullptr, 775, 122);

        constexpr int kRounds = 40;
        expected = kRounds * 2 * (AKeyboard::kKeyCount + 2);
        std::atomic<bool> done{false};
        std::thread audio([&] {
            for (int round = 0; round < kRounds; ++round)
                for (bool on : {true, false})
                    for (int note = 35; note <= 97; ++note) // one below and one above the keys too
                        while (!(on ? reports.recordNoteOn(note) : reports.recordNoteOff(note)))
                            std::this_thread::yield(); // full until the next idle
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

        EXPECT_EQ(listener.delivered, expected);
        for (int key = 0; key < AKeyboard::kKeyCount; ++key)
            EXPECT_FALSE(keyboard.isLit(key)) << key;
    }
    BitmapManager::forgetAll();
}

} // namespace
