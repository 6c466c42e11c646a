// CableDrag: a patch cable dragged from one jack to the jack it is dropped on.
//
// The cable hangs from the jack it was picked up at (its fixed end) and follows the pointer with
// its free end; the jacks of the other direction are highlighted as targets and the content
// panel scrolls by itself meanwhile. A drop on a target writes the input's connection; a drop
// anywhere else writes nothing. A press on a connected input picks its cable up at the input
// end: the input is unplugged at once, in an edit gesture that stays open until the drop, so a
// host records the whole move as one step.
//
// The drawn cable of the drag belongs to the cable view; the connection model's rebuild hangs
// it there (hangIn), and the view forgets it when the view goes (forgetCable).
//
// GUI thread only.
#pragma once

#include <cstdint>

class ACable;
class ACableInput;
class ACableOutput;
class Cable;
class CableSetView;
class GuiInterface;
class InstrumentInterface;
class JackRegistry;

class CableDrag {
public:
    /// Colour code of a cable dragged from an input.
    static constexpr int32_t kDraggedFromInputFlavor = 5;

    /// Nothing is owned; `jacks` gives the targets, the GuiInterface's root panel answers the
    /// hit tests.
    CableDrag(InstrumentInterface* instrument, GuiInterface* gui, const JackRegistry& jacks);
    /// Ends a gesture left open.
    ~CableDrag();

    CableDrag(const CableDrag&) = delete;
    CableDrag& operator=(const CableDrag&) = delete;

    /// Starts a drag at the content point (x, y).
    void start(ACableInput* jack, int x, int y);
    void start(ACableOutput* jack, int x, int y);
    /// The pointer moved: the free end follows.
    void moveTo(int x, int y);
    /// The drop at (x, y): connects the jack under it, if it is a target.
    void drop(int x, int y);
    /// While dragging: adds the dragged cable to `view`, immune to the finger and selected.
    void hangIn(CableSetView& view);
    /// `jack` goes: a drag that hangs from it ends here, writing nothing more.
    void forget(const ACable* jack);
    /// The cable view went, and the drawn cable with it.
    void forgetCable() { cable = nullptr; }

    /// The output (input) jack under a content point, none when there is none.
    ACableOutput* outputAt(int x, int y) const;
    ACableInput* inputAt(int x, int y) const;

    bool isDragging() const { return dragging; }
    ACableInput* getInput() const { return input; }
    ACableOutput* getOutput() const { return output; }
    Cable* getCable() const { return cable; }

private:
    /// Enters dragging with the cable hanging from `from` or, when none, from `to`.
    void begin(ACableInput* from, ACableOutput* to, int x, int y);
    /// The pointer lets the cable go: no finger immunity, no auto-scroll, the targets unlit.
    void letGo();
    /// Leaves dragging: the held gesture ended, the drawn cable forgotten.
    void finish();
    /// Highlights the targets of the drag (the jacks of the other direction) on or off.
    void highlightTargets(bool on);
    /// Auto-scroll of the content panel on or off.
    void setAutoScroll(bool on);
    /// Ends the gesture a press on a connected input opened, if one is open.
    void endHeldGesture();

    InstrumentInterface* instrument;
    GuiInterface* gui;
    const JackRegistry& jacks;
    bool dragging = false;
    /// The fixed end: the input the cable hangs from or, when none, the output.
    ACableInput* input = nullptr;
    ACableOutput* output = nullptr;
    int32_t startX = 0;
    int32_t startY = 0;
    /// The free end: the pointer.
    int32_t endX = 0;
    int32_t endY = 0;
    /// The drawn cable, from the drag's first rebuild to the drop.
    Cable* cable = nullptr;
    /// The input whose gesture a press on it opened, -1 when none is open.
    int heldGestureId = -1;
};
