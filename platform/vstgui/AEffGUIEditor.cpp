#include "platform/vstgui/AEffGUIEditor.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/GuiRuntime.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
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
    AEffEditor::close();
}

void AEffGUIEditor::idle() {
    doIdleStuff();
}

void AEffGUIEditor::setParameter(VstInt32, float) {}

void AEffGUIEditor::doIdleStuff() {
    kit::GuiRuntime::dispatchPendingMessages();
    if (frame)
        frame->idle();
}
