// X11 keys as the VST 2.4 key codes that Linux hosts pass with effEditKeyDown and effEditKeyUp.
//
// Used on both sides of the interface: by an editor whose own X window receives the keys, and by
// a host that forwards the keys of its window to the editor. Header only, with the key symbols of
// <X11/keysym.h> and no Xlib call, so that a library using it needs no X library to link.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <X11/keysym.h>

namespace vst2 {

/// Modifier bits of an X key event's state (the values of <X11/X.h>, which is not included here:
/// it defines macros such as KeyPress that clash with other names).
inline constexpr unsigned int kX11ShiftMask = 1u << 0;
inline constexpr unsigned int kX11ControlMask = 1u << 2;
inline constexpr unsigned int kX11Mod1Mask = 1u << 3;

/// The VST virtual key of an X key symbol; 0 for a symbol that has none (letters, digits, signs).
/// A keypad digit gives its keypad key whether Num Lock is on or off (KP_1 and KP_End both give
/// VKEY_NUMPAD1), as on a keyboard without Num Lock; the keypad's Delete stays a delete key.
inline unsigned char virtualKeyFromX11(unsigned long keysym) {
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        return static_cast<unsigned char>(VKEY_F1 + (keysym - XK_F1));
    }
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<unsigned char>(VKEY_NUMPAD0 + (keysym - XK_KP_0));
    }
    switch (keysym) {
    case XK_BackSpace:
        return VKEY_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab:
        return VKEY_TAB;
    case XK_Clear:
        return VKEY_CLEAR;
    case XK_Return:
        return VKEY_RETURN;
    case XK_Pause:
        return VKEY_PAUSE;
    case XK_Escape:
        return VKEY_ESCAPE;
    case XK_space:
    case XK_KP_Space:
        return VKEY_SPACE;
    case XK_End:
        return VKEY_END;
    case XK_Home:
        return VKEY_HOME;
    case XK_Left:
        return VKEY_LEFT;
    case XK_Up:
        return VKEY_UP;
    case XK_Right:
        return VKEY_RIGHT;
    case XK_Down:
        return VKEY_DOWN;
    case XK_Prior:
        return VKEY_PAGEUP;
    case XK_Next:
        return VKEY_PAGEDOWN;
    case XK_Select:
        return VKEY_SELECT;
    case XK_Print:
        return VKEY_PRINT;
    case XK_KP_Enter:
        return VKEY_ENTER;
    case XK_Insert:
        return VKEY_INSERT;
    case XK_Delete:
    case XK_KP_Delete:
        return VKEY_DELETE;
    case XK_Help:
        return VKEY_HELP;
    // The keypad's digits with Num Lock off.
    case XK_KP_Insert:
        return VKEY_NUMPAD0;
    case XK_KP_End:
        return VKEY_NUMPAD1;
    case XK_KP_Down:
        return VKEY_NUMPAD2;
    case XK_KP_Next:
        return VKEY_NUMPAD3;
    case XK_KP_Left:
        return VKEY_NUMPAD4;
    case XK_KP_Begin:
        return VKEY_NUMPAD5;
    case XK_KP_Right:
        return VKEY_NUMPAD6;
    case XK_KP_Home:
        return VKEY_NUMPAD7;
    case XK_KP_Up:
        return VKEY_NUMPAD8;
    case XK_KP_Prior:
        return VKEY_NUMPAD9;
    case XK_KP_Multiply:
        return VKEY_MULTIPLY;
    case XK_KP_Add:
        return VKEY_ADD;
    case XK_KP_Separator:
        return VKEY_SEPARATOR;
    case XK_KP_Subtract:
        return VKEY_SUBTRACT;
    case XK_KP_Decimal:
        return VKEY_DECIMAL;
    case XK_KP_Divide:
        return VKEY_DIVIDE;
    case XK_KP_Equal:
        return VKEY_EQUALS;
    case XK_Num_Lock:
        return VKEY_NUMLOCK;
    case XK_Scroll_Lock:
        return VKEY_SCROLL;
    case XK_Shift_L:
    case XK_Shift_R:
        return VKEY_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return VKEY_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return VKEY_ALT;
    default:
        return 0;
    }
}

/// The VST key code of an X key event: `keysym` is the symbol its key gives under its modifiers
/// (what XLookupString answers), `state` the event's modifier bits. A key with a virtual key gets
/// character 0 (space: ' '); a printable ASCII key gets its character and virtual key 0; any
/// other key gets both 0. Shift, Alt and Ctrl become MODIFIER_SHIFT, MODIFIER_ALTERNATE and
/// MODIFIER_CONTROL (Ctrl on a PC).
inline VstKeyCode keyCodeFromX11(unsigned long keysym, unsigned int state) {
    VstKeyCode key{0, virtualKeyFromX11(keysym), 0};
    if (key.virt == VKEY_SPACE) {
        key.character = ' ';
    } else if (key.virt == 0 && keysym >= 0x20 && keysym <= 0x7e) {
        key.character = static_cast<VstInt32>(keysym);
    }
    if (state & kX11ShiftMask) {
        key.modifier |= MODIFIER_SHIFT;
    }
    if (state & kX11Mod1Mask) {
        key.modifier |= MODIFIER_ALTERNATE;
    }
    if (state & kX11ControlMask) {
        key.modifier |= MODIFIER_CONTROL;
    }
    return key;
}

} // namespace vst2
