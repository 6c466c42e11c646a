// The base of a plug-in's editor window as the host drives it through the dispatcher:
// effEditGetRect, effEditOpen, effEditClose, effEditIdle, effEditTop, effEditKeyDown,
// effEditKeyUp and effSetEditKnobMode reach the operations below. The effect owns its editor
// (AudioEffect::setEditor) and deletes it with itself. The GUI kit's AEffGUIEditor derives
// from it.
#pragma once

#include "platform/vst2/VstAbi.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    /// The effect this editor belongs to.
    virtual AudioEffect* getEffect() { return effect; }
    /// Sets *rect to the editor's window rectangle (pixels), owned by the editor; false and a
    /// null rectangle when there is none.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    /// Opens the editor inside the host's parent window `ptr` (an X11 window id on Linux).
    virtual bool open(void* ptr) {
        systemWindow = ptr;
        return false;
    }
    /// Closes the editor window; the editor object stays for the next open.
    virtual void close() { systemWindow = nullptr; }
    /// True between open and close.
    virtual bool isOpen() { return systemWindow != nullptr; }
    /// Called by the host periodically on its GUI thread while the editor is open.
    virtual void idle() {}
    /// The host brought the editor window to the front.
    virtual void top() {}
    /// The editor window went to the back.
    virtual void sleep() {}
    /// A key pressed while the editor has the focus; true when the editor took it.
    virtual bool onKeyDown(VstKeyCode& keyCode) {
        (void)keyCode;
        return false;
    }
    /// A key released while the editor has the focus; true when the editor took it.
    virtual bool onKeyUp(VstKeyCode& keyCode) {
        (void)keyCode;
        return false;
    }
    /// A key the host passes (effEditKeyDown when `down`, else effEditKeyUp); true when the editor
    /// took it. By default onKeyDown or onKeyUp; an editor with keys of its own window too joins
    /// both roads here.
    virtual bool hostKey(VstKeyCode& keyCode, bool down) {
        return down ? onKeyDown(keyCode) : onKeyUp(keyCode);
    }
    /// Mouse wheel, in steps (positive away from the user); true when taken.
    virtual bool onWheel(float distance) {
        (void)distance;
        return false;
    }
    /// The host's knob mode (0 circular, 1 circular relative, 2 linear); true when taken.
    virtual bool setKnobMode(VstInt32 val) {
        (void)val;
        return false;
    }

    /// Bracket each of the host's calls into the editor above (the dispatcher makes them, on the
    /// host's thread): an editor whose windows depend on the calling thread sets it up here.
    /// Nothing by default.
    virtual void hostCallBegins() {}
    virtual void hostCallEnds() {}

    /// One host call into `editor` (may be null), bracketed for its scope.
    class HostCall {
    public:
        explicit HostCall(AEffEditor* editor) : editor(editor) {
            if (editor != nullptr) {
                editor->hostCallBegins();
            }
        }
        ~HostCall() {
            if (editor != nullptr) {
                editor->hostCallEnds();
            }
        }
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;

    private:
        AEffEditor* editor;
    };

protected:
    AudioEffect* effect = nullptr; ///< not owned
    void* systemWindow = nullptr;  ///< the host's parent window while open, else null
};
