/*
 * Connects the host's editor calls to a kit frame. open and close pass the host's window to the
 * base editor, and close first takes down the frame's dialogs. idle runs JUCE's pending messages
 * and then idles the frame. Keys from the host's calls and from the frame's window go through one
 * KeyGate, which the frame's own dialogs shut.
 */
#include "platform/vstgui/AEffGUIEditor.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"

#include <chrono>

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
    // Deleting a null frame does nothing, so a subclass that already deleted its frame and cleared
    // the pointer costs nothing here.
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r) {
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    AEffEditor::open(ptr);
    return true;
}

void AEffGUIEditor::close() {
    if (frame) {
        // The dialogs go while the frame still exists and before the base editor forgets the
        // host's window.
        kit::dismissDialogsOf(frame);
    }
    AEffEditor::close();
}

void AEffGUIEditor::hostCallBegins() {
    kit::GuiRuntime::enterEditorThread();
}

void AEffGUIEditor::hostCallEnds() {
    kit::GuiRuntime::leaveEditorThread();
}

bool AEffGUIEditor::hasOwnDialog() const {
    return frame && frame->hasOwnDialog();
}

void AEffGUIEditor::idle() {
    doIdleStuff();
}

void AEffGUIEditor::setParameter(VstInt32, float) {}

void AEffGUIEditor::frameResized(CCoord width, CCoord height) {
    rect.right = static_cast<VstInt16>(rect.left + width);
    rect.bottom = static_cast<VstInt16>(rect.top + height);
}

void AEffGUIEditor::doIdleStuff() {
    kit::GuiRuntime::dispatchPendingMessages();
    if (frame) {
        // A host may hide the editor's window instead of closing the editor (Ardour's close
        // button does): what the window had up goes with it, unanswered.
        if (hasOwnDialog() && !frame->isWindowViewable()) {
            kit::dismissDialogsOf(frame);
        }
        // The flag is read after any dismissal above, so dialogs just taken down from a hidden
        // window no longer count.
        frame->idle(!hasOwnDialog());
    }
}

bool AEffGUIEditor::gatedKey(kit::KeyGate::Road road, VstKeyCode& keyCode, bool down) {
    if (hasOwnDialog()) {
        return false;
    }
    // Releases bypass the gate: only presses are checked against the same press arriving by the
    // other road.
    if (!down) {
        return onKeyUp(keyCode);
    }
    // Milliseconds of the steady clock, so the gate's timing is not thrown off when the wall clock
    // is set.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    return keyGate.keyDown(road, keyCode, now, [this](VstKeyCode& key) { return onKeyDown(key); });
}

bool AEffGUIEditor::hostKey(VstKeyCode& keyCode, bool down) {
    return gatedKey(kit::KeyGate::Road::host, keyCode, down);
}

bool AEffGUIEditor::windowKey(VstKeyCode& keyCode, bool down) {
    return gatedKey(kit::KeyGate::Road::window, keyCode, down);
}
