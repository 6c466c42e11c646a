// The editor open in an X11 window (under a virtual X server started here) and idled on this
// thread, while an audio thread renders, plays notes and automates parameters and a third thread
// loads state chunks: every notification the instance sends from those threads waits for the
// next idle, so the widget tree and the bridges are only touched here. Run under
// ThreadSanitizer as well. And the editor on a thread of its own, as Ardour runs it, while this
// thread drives the instance.
//
// Without Xvfb the editor is opened without a window; the threads are the same.
#include "EditorTestSupport.h"

#include "editor/EditorContent.h"
#include "editor/ZalkBar.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "editor/ZalkPanel.h"
#include "editor/racks/Racks.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AKeyboard.h"
#include "widgets/APanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool) that other headers use as names.
#include "support/Xvfb.h"

namespace {

using fluxtest::RecordingReceiver;

// A host that answers from any thread and records nothing: the version, the rest 0.
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The instance running at 44.1 kHz, and its state chunk.
std::vector<unsigned char> startedWithChunk(CDuziraz& instance) {
    instance.setSampleRate(44100.0f);
    instance.resume();
    void* saved = nullptr;
    const VstInt32 chunkSize = instance.getChunk(&saved);
    return {static_cast<unsigned char*>(saved), static_cast<unsigned char*>(saved) + chunkSize};
}

TEST(EditorThreads, AudioAutomationAndChunksWhileTheEditorIdles) {
    fluxtest::XvfbHostWindow window(1016, 646);
    ASSERT_TRUE(window.usable());
    {
        fluxtest::TemporaryDataDirectory data;
        auto instance = fluxtest::makeInstance<CDuziraz>(true, quietHost);
        ZalkEditor* editor = fluxtest::editorOf(*instance);
        const std::vector<unsigned char> chunk = startedWithChunk(*instance);

        ASSERT_TRUE(editor->open(window.parent()));
        RecordingReceiver receiver;
        for (int id : {20, 100, 932, 990, 2000}) {
            editor->getGuiBridge()->addParameterListener(id, &receiver);
        }
        auto keyboard = std::make_unique<AKeyboard>(editor->getInstrumentBridge());
        editor->getContentPanel()->panel()->addComponent(keyboard.get());
        editor->getGuiBridge()->setKeyboard(keyboard.get());

        constexpr int kBlocks = 300;
        constexpr int kChunks = 40;
        std::atomic<int> running{2};
        std::thread audio([&] {
            std::vector<float> left(256), right(256);
            float* outputs[2] = {left.data(), right.data()};
            for (int block = 0; block < kBlocks; ++block) {
                VstMidiEvent note{};
                note.type = kVstMidiType;
                note.byteSize = sizeof(VstMidiEvent);
                note.midiData[0] = static_cast<char>(block % 2 == 0 ? 0x90 : 0x80);
                note.midiData[1] = 60;
                note.midiData[2] = 100;
                VstEvents events{};
                events.numEvents = 1;
                events.events[0] = reinterpret_cast<VstEvent*>(&note);
                instance->processEvents(&events);
                instance->setParameterAutomated(20, static_cast<float>(block % 10) / 10.0f);
                instance->setParameterAutomated(100, static_cast<float>(block % 7) / 7.0f);
                instance->setParameterAutomated(63, static_cast<float>(block % 5) / 5.0f);
                instance->setParameterAutomated(352, block % 3 == 0 ? 1.0f : 0.0f);
                instance->processReplacing(nullptr, outputs, 256);
            }
            running.fetch_sub(1);
        });
        std::thread chunks([&] {
            std::vector<unsigned char> copy = chunk;
            for (int n = 0; n < kChunks; ++n) {
                instance->setChunk(copy.data(), static_cast<VstInt32>(copy.size()));
            }
            running.fetch_sub(1);
        });
        int idles = 0;
        while (running.load() > 0) {
            editor->idle();
            ++idles;
            std::this_thread::yield();
        }
        audio.join();
        chunks.join();
        editor->idle();

        EXPECT_GT(idles, 0);
        EXPECT_FALSE(receiver.values.empty());
        for (const auto& id : receiver.threads) {
            ASSERT_EQ(id, std::this_thread::get_id()) << "a widget got a value off the GUI thread";
        }
        EXPECT_FALSE(editor->getReports().hasPending());
        editor->getGuiBridge()->setKeyboard(nullptr);
        keyboard.reset();
        editor->close();
    }
}

// As Ardour runs it: the instance made, driven and destroyed on this thread, its editor opened,
// idled and closed through the dispatcher on a thread of its own, with a real dialog and a pop-up
// menu of its own up meanwhile. Every call returns; the close takes the dialog and the menu down.
TEST(EditorThreads, TheEditorOnAThreadOfItsOwnWhileTheInstanceIsDrivenFromThisOne) {
    fluxtest::XvfbHostWindow window(1016, 646);
    ASSERT_TRUE(window.usable());
    fluxtest::TemporaryDataDirectory data;
    auto instance = fluxtest::makeInstance<CDuziraz>(true, quietHost);
    ZalkEditor* editor = fluxtest::editorOf(*instance);
    std::vector<unsigned char> chunk = startedWithChunk(*instance);

    std::atomic<bool> shown{false}, closeAsked{false};
    bool dialogUp = false, upAfterClose = true;
    std::thread editorThread([&] {
        instance->dispatcher(effEditOpen, 0, 0, window.parent(), 0.0f);
        for (int idles = 0; !closeAsked.load(); ++idles) {
            instance->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
            if (idles == 5 && window.parent() != nullptr) {
                // As a click would open them, inside one of the host's calls.
                const kit::GuiThreadScope call;
                kit::hostSeam().showMessage(editor->getFrame(), kit::DialogIcon::info, "About", "Fluxgrid");
                auto* bar = dynamic_cast<ZalkBar*>(editor->getToolbar());
                if (bar) {
                    bar->getMidiChannelMenu()->takeFocus();
                }
                dialogUp = editor->hasOwnDialog();
                shown = true;
            }
            std::this_thread::yield();
        }
        const CFrame* frame = editor->getFrame();
        instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        upAfterClose = kit::hostSeam().hasDialog(frame); // only compared
    });
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    for (int n = 0; n < 20 || (window.parent() != nullptr && !shown.load()); ++n) {
        instance->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
        instance->setParameterAutomated(20, static_cast<float>(n % 10) / 10.0f);
        instance->dispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
        instance->processReplacing(nullptr, outputs, 256);
    }
    closeAsked = true;
    editorThread.join();
    EXPECT_EQ(dialogUp, window.parent() != nullptr);
    EXPECT_FALSE(upAfterClose) << "the close left a menu or dialog up";
    EXPECT_FALSE(editor->isOpen());
    instance.reset();
}

// Every knob of the tree under panel (the double knobs aside), with the frame it shows.
void collectKnobs(APanel* panel, std::vector<AKnob*>& knobs) {
    for (AComponent* child : panel->getComponents()) {
        if (auto* inner = dynamic_cast<APanel*>(child)) {
            collectKnobs(inner, knobs);
        } else if (auto* knob = dynamic_cast<AKnob*>(child); knob && !dynamic_cast<ADoubleKnob*>(knob)) {
            knobs.push_back(knob);
        }
    }
}

// What the host does when the editor asks for its window size, in the middle of open.
std::function<void()>& onSizeWindow() {
    static std::function<void()> action;
    return action;
}

VstIntPtr sizingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterSizeWindow && onSizeWindow()) {
        onSizeWindow()();
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Values that move on another thread while the editor opens (after its widgets read the instrument)
// show at the first idle: every knob then shows the instrument's value, and the rack its module.
TEST(EditorThreads, ValuesThatMoveWhileTheEditorOpensShowAtTheFirstIdle) {
    fluxtest::TemporaryDataDirectory data;
    auto instance = fluxtest::makeInstance<CDuziraz>(true, sizingHost);
    ZalkEditor* editor = fluxtest::editorOf(*instance);
    std::vector<int> moved;
    onSizeWindow() = [&] {
        std::thread automation([&] {
            for (int id = 0; id < 344; ++id) {
                // Middles of tenths: the values the step choices read back unchanged.
                const float value = 0.05f + 0.1f * static_cast<float>((id * 7 + 3) % 10);
                if (instance->getParameter(id) != value) {
                    moved.push_back(id);
                }
                instance->setParameterAutomated(id, value);
            }
            instance->setParameter(412, 3.0f); // the LFO into the first 2U slot
        });
        automation.join();
    };
    ASSERT_TRUE(editor->open(nullptr));
    onSizeWindow() = nullptr;
    ASSERT_GT(moved.size(), 100u);
    editor->idle();

    ZalkInterface* bridge = editor->getInstrumentBridge();
    std::vector<AKnob*> knobs;
    collectKnobs(editor->getContentPanel()->panel(), knobs);
    ASSERT_GT(knobs.size(), 50u);
    for (AKnob* knob : knobs) {
        const int id = knob->getPrimaryId();
        EXPECT_EQ(knob->getFrame(), AKnob::frameOf(bridge->getParameter(id), knob->getStyle()->frames))
            << "knob of " << id;
    }
    auto* content = dynamic_cast<ZalkPanel*>(editor->getContentPanel());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getRack2U()->getCurrent(0), content->getRack2U()->getModule(3));
    editor->close();
}

} // namespace
