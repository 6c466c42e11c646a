// Keys: X11 key symbols as VST key codes, and the gate that lets a key the editor took act once
// when it comes both from the host and from the editor's own window.
#include "platform/vst2/X11Keys.h"
#include "platform/vstgui/KeyGate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(X11Keys, SymbolsBecomeTheVstKeyCodesHostsPass) {
    struct Case {
        unsigned long keysym;
        unsigned int state;
        VstInt32 character;
        unsigned char virt;
        unsigned char modifier;
    };
    const Case cases[] = {
        {XK_BackSpace, 0, 0, VKEY_BACK, 0},
        {XK_Delete, 0, 0, VKEY_DELETE, 0},
        {XK_KP_Delete, 0, 0, VKEY_DELETE, 0}, // the keypad's Del with Num Lock off
        {XK_KP_1, 0, 0, VKEY_NUMPAD1, 0},
        {XK_KP_End, 0, 0, VKEY_NUMPAD1, 0}, // keypad 1 with Num Lock off
        {XK_KP_Down, 0, 0, VKEY_NUMPAD2, 0},
        {XK_KP_3, 0, 0, VKEY_NUMPAD3, 0},
        {XK_KP_Next, 0, 0, VKEY_NUMPAD3, 0},
        {XK_KP_Insert, 0, 0, VKEY_NUMPAD0, 0},
        {XK_KP_Prior, 0, 0, VKEY_NUMPAD9, 0},
        {XK_KP_Add, 0, 0, VKEY_ADD, 0},
        {XK_KP_Subtract, 0, 0, VKEY_SUBTRACT, 0},
        {XK_KP_Enter, 0, 0, VKEY_ENTER, 0},
        {XK_Return, 0, 0, VKEY_RETURN, 0},
        {XK_space, 0, ' ', VKEY_SPACE, 0},
        {XK_Next, 0, 0, VKEY_PAGEDOWN, 0},
        {XK_F1, 0, 0, VKEY_F1, 0},
        {XK_F12, 0, 0, VKEY_F12, 0},
        {XK_a, 0, 'a', 0, 0},
        {XK_A, vst2::kX11ShiftMask, 'A', 0, MODIFIER_SHIFT},
        {XK_1, vst2::kX11ControlMask | vst2::kX11Mod1Mask, '1', 0, MODIFIER_CONTROL | MODIFIER_ALTERNATE},
        {XK_eacute, 0, 0, 0, 0}, // beyond ASCII: nothing the editor could use
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        const VstKeyCode key = vst2::keyCodeFromX11(c.keysym, c.state);
        EXPECT_EQ(key.character, c.character);
        EXPECT_EQ(key.virt, c.virt);
        EXPECT_EQ(key.modifier, c.modifier);
    }
}

class Gate : public ::testing::Test {
protected:
    using Road = kit::KeyGate::Road;

    /// A press by `road` at `ms`; the editor takes Delete. Answers the gate's answer.
    bool press(Road road, unsigned char virt, int64_t ms) {
        VstKeyCode key{0, virt, 0};
        return gate.keyDown(road, key, ms, [this](VstKeyCode& k) {
            acted.push_back(k.virt);
            return k.virt == VKEY_DELETE;
        });
    }

    kit::KeyGate gate;
    std::vector<unsigned char> acted;
};

TEST_F(Gate, ATakenKeyActsOnceWhenItComesByBothRoads) {
    EXPECT_TRUE(press(Road::window, VKEY_DELETE, 1000));
    EXPECT_TRUE(press(Road::host, VKEY_DELETE, 1010)) << "the host's copy is answered as taken";
    EXPECT_EQ(acted.size(), 1u);
    EXPECT_TRUE(press(Road::host, VKEY_DELETE, 1020)) << "a further press is a new one";
    EXPECT_EQ(acted.size(), 2u);
    // And the other way round.
    EXPECT_TRUE(press(Road::window, VKEY_DELETE, 1030));
    EXPECT_EQ(acted.size(), 2u);
}

TEST_F(Gate, RepeatsLateCopiesAndKeysNotTakenActEveryTime) {
    EXPECT_TRUE(press(Road::window, VKEY_DELETE, 0));
    EXPECT_TRUE(press(Road::window, VKEY_DELETE, 30)) << "a held key repeats by the same road";
    EXPECT_EQ(acted.size(), 2u);
    EXPECT_TRUE(press(Road::host, VKEY_DELETE, 30 + kit::KeyGate::kSameKeyMs + 1));
    EXPECT_EQ(acted.size(), 3u) << "too late to be the same press";

    EXPECT_FALSE(press(Road::window, VKEY_SPACE, 2000));
    EXPECT_FALSE(press(Road::host, VKEY_SPACE, 2001)) << "what the editor left goes back to the host";
    EXPECT_EQ(acted.size(), 5u);
}

} // namespace
