#include <set>
#include <stdexcept>

#include "artwork/Painters.h"

namespace artwork {

juce::Image paintBitmap(const BitmapSpec& spec, const std::vector<BitmapSpec>& table) {
    static const std::set<std::string> controls{"knob", "wheel", "vowel", "button",    "push",
                                                "led",  "lever", "slide", "direction", "rotary",
                                                "lamp", "lcd",   "fader", "jack"};
    if (controls.count(spec.kind) != 0)
        return paintControl(spec);
    if (spec.kind == "key" || spec.kind == "joystick")
        return paintInstrument(spec);
    if (spec.kind == "toolbar" || spec.kind == "cableicon" || spec.kind == "learn")
        return paintToolbar(spec);
    if (spec.kind == "panel" || spec.kind == "title" || spec.kind == "tinytitle")
        return paintPanel(spec, table);
    throw std::runtime_error("no painter for the kind " + spec.kind + " of bitmap " +
                             std::to_string(spec.id));
}

} // namespace artwork
