// AEffGUIEditor: a VST editor whose window is a kit frame.
//
// The host's effEditOpen hands open() its window (an X11 window id on Linux); the editor's
// subclass makes its CFrame in open() with that window (CFrame(rect, systemWindow, this)), which
// puts the frame inside the host's window. effEditIdle reaches idle(): JUCE's pending messages
// run and the frame repaints what changed. effEditClose reaches close(); the subclass deletes
// its frame there. getRect answers the window rectangle the subclass keeps in `rect`.
#pragma once

#include "platform/vst2/AEffEditor.h"
#include "platform/vstgui/CView.h"
#include "platform/vstgui/KeyGate.h"
#include "platform/vstgui/ModalIdle.h"

class CFrame;

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface, public kit::ModalIdle::Client {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    /// Deletes a frame the subclass left behind.
    ~AEffGUIEditor() override;

    /// Points *rect at the editor's rectangle.
    bool getRect(ERect** rect) override;
    /// Keeps the host's window for the frame the subclass makes; answers true.
    bool open(void* ptr) override;
    /// Forgets the host's window.
    void close() override;
    /// While one of our modal dialogs runs, instead of the host's idle: repaints what is dirty,
    /// takes no keys (kit::ModalIdle).
    void modalIdle() override;
    /// Runs JUCE's pending messages, then the frame's idle (repaints).
    void idle() override;

    /// A parameter changed in the effect; nothing by default.
    virtual void setParameter(VstInt32 index, float value);

    /// Runs the pending GUI work now (what idle does).
    void doIdleStuff() override;

    /// Keys come by two roads, the host's calls and the frame's own window (while it has the
    /// focus); both reach onKeyDown / onKeyUp, and a press the editor took acts once even when it
    /// comes both ways (KeyGate). What the editor does not take goes back to the host: answered
    /// false to the host, passed on to the host's window from the frame's.
    bool hostKey(VstKeyCode& keyCode, bool down) override;
    bool windowKey(VstKeyCode& keyCode, bool down) override;

    CFrame* getFrame() const { return frame; }

protected:
    ERect rect{};
    CFrame* frame = nullptr;

private:
    bool gatedKey(kit::KeyGate::Road road, VstKeyCode& keyCode, bool down);

    kit::KeyGate keyGate;
};
