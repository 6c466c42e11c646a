/*
 * Routes one bitmap table row to the painter for its kind. Control kinds are looked up in a set
 * and the others are compared directly. Only the panel kinds are also handed the whole table.
 */
#include <set>
#include <stdexcept>

#include "artwork/Painters.h"

namespace artwork {

juce::Image paintBitmap(const BitmapEntry& entry, const std::vector<BitmapEntry>& table) {
    static const std::set<std::string> controls{"knob", "wheel", "vowel", "button",    "push",
                                                "led",  "lever", "slide", "direction", "rotary",
                                                "lamp", "lcd",   "fader", "jack"};
    if (controls.count(entry.kind) != 0) {
        return paintControl(entry);
    }
    if (entry.kind == "key" || entry.kind == "joystick") {
        return paintInstrument(entry);
    }
    if (entry.kind == "toolbar" || entry.kind == "cableicon" || entry.kind == "learn") {
        return paintToolbar(entry);
    }
    if (entry.kind == "panel" || entry.kind == "title" || entry.kind == "tinytitle") {
        return paintPanel(entry, table);
    }
    // Any kind not matched above ends here, including an empty one, and the row's id goes into the
    // message.
    throw std::runtime_error("no painter for the kind " + entry.kind + " of bitmap " +
                             std::to_string(entry.id));
}

} // namespace artwork
