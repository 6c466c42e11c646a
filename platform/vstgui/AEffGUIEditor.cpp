#include "platform/vstgui/AEffGUIEditor.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/GuiRuntime.h"

#include <chrono>

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
    kit::ModalIdle::remove(this);
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r) {
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    AEffEditor::open(ptr);
    kit::ModalIdle::add(this);
    return true;
}

void AEffGUIEditor::close() {
    kit::ModalIdle::remove(this);
    AEffEditor::close();
}

void AEffGUIEditor::modalIdle() {
    if (frame) {
        frame->idle(false);
    }
}

void AEffGUIEditor::idle() {
    doIdleStuff();
}

void AEffGUIEditor::setParameter(VstInt32, float) {}

void AEffGUIEditor::doIdleStuff() {
    kit::GuiRuntime::dispatchPendingMessages();
    if (frame) {
        frame->idle();
    }
}

bool AEffGUIEditor::gatedKey(kit::KeyGate::Road road, VstKeyCode& keyCode, bool down) {
    if (!down) {
        return onKeyUp(keyCode);
    }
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
