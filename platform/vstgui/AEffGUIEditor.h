// AEffGUIEditor: a VST editor whose window is a kit frame.
//
// The host's effEditOpen hands open() its window (an X11 window id on Linux); the editor's
// subclass makes its CFrame in open() with that window (CFrame(rect, systemWindow, this)), which
// puts the frame inside the host's window. effEditIdle reaches idle(): JUCE's pending messages
// run and the frame repaints what changed. effEditClose reaches close(); the subclass deletes
// its frame there. getRect answers the window rectangle the subclass keeps in `rect`; a resize of
// the frame (CFrame::setSize) carries the new size into it.
//
// The thread of each host call is JUCE's message thread for the time of the call (GuiThreadScope):
// the editor's windows, menus and dialogs live on the thread that opens and idles it. Dialogs
// never wait for an answer inside a host call; while a menu or dialog of the frame's own is up, the
// editor takes no keys (they go back to the host, or to the menu) and no clicks, and it paints on.
// Other editors of the process are not held by it.
#pragma once

#include "platform/vst2/AEffEditor.h"
#include "platform/vstgui/CView.h"
#include "platform/vstgui/KeyGate.h"

class CFrame;

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    /// Deletes a frame the subclass left behind.
    ~AEffGUIEditor() override;

    /// Points *rect at the editor's rectangle.
    bool getRect(ERect** rect) override;
    /// Keeps the host's window for the frame the subclass makes; answers true.
    bool open(void* ptr) override;
    /// Takes the frame's menus and dialogs down (unanswered) and forgets the host's window.
    void close() override;
    /// Runs JUCE's pending messages, then the frame's idle (repaints). Menus and dialogs of a frame
    /// whose window the host has hidden go, unanswered.
    void idle() override;
    /// The calling thread becomes the editor's thread for the time of the host's call.
    void hostCallBegins() override;
    void hostCallEnds() override;
    /// Whether one of the frame's menus or dialogs is up: the editor then takes no keys.
    bool hasOwnDialog() const;

    /// A parameter changed in the effect; nothing by default.
    virtual void setParameter(VstInt32 index, float value);

    /// Runs the pending GUI work now (what idle does).
    void doIdleStuff() override;
    /// The frame's new size becomes the rectangle's (its top-left corner stays): getRect answers
    /// the size shown, and a host that reopens the editor makes its window that size.
    void frameResized(CCoord width, CCoord height) override;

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
