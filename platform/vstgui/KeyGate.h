// One key handling for the two roads by which keys reach an editor on Linux: the host's calls
// (effEditKeyDown, effEditKeyUp) and the editor's own window while it has the keyboard focus.
//
// A host may hand over a key that the editor's window received as well (it forwards what its
// window gets, and a key the editor passed on comes back that way). A key the editor took acts
// once: when the same key (virtual key and character) comes down by the other road within
// kSameKeyMs of the press it took, it is answered as taken without acting again. A repeat by the
// same road acts again (a held key), and a key the editor did not take is not remembered: it
// acted on nothing. Releases are not gated.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <array>
#include <cstdint>

namespace kit {

class KeyGate {
public:
    enum class Road { host, window };
    /// How long a press the editor took stands for the same press by the other road.
    static constexpr int64_t kSameKeyMs = 500;

    /// A press by `road` at `nowMs` (a monotonic millisecond clock): `act` (VstKeyCode&) -> bool
    /// handles it and answers whether the editor took it, unless it is the other road's copy of
    /// a press the editor took.
    template <typename Act> bool keyDown(Road road, VstKeyCode& key, int64_t nowMs, Act&& act) {
        for (Taken& t : taken) {
            if (t.live && t.road != road && t.virt == key.virt && t.character == key.character &&
                nowMs - t.at <= kSameKeyMs) {
                t.live = false; // a third copy acts again
                return true;
            }
        }
        if (!act(key)) {
            return false;
        }
        Taken& slot = taken[next];
        next = (next + 1) % taken.size();
        slot = Taken{true, road, key.virt, key.character, nowMs};
        return true;
    }

private:
    struct Taken {
        bool live = false;
        Road road = Road::host;
        unsigned char virt = 0;
        VstInt32 character = 0;
        int64_t at = 0;
    };
    std::array<Taken, 8> taken{};
    std::size_t next = 0;
};

} // namespace kit
