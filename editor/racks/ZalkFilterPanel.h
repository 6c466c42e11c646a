// ZalkFilterPanel: the 2U panel of filter n (0..2), the one panel that lays itself out anew. Each
// filter type 0..3 (its select parameter 453 + 4n holds type / 3) shows its own background and
// its own set of knobs, and one of two modulation inputs that share a place: types 0 and 3 the
// resonance modulation, types 1 and 2 the first frequency modulation. Changing the type
// disconnects the modulation input the new type hides, unless a value of that input came after the
// type's: a patch (a preset, a state chunk) sets its cables after its filter types, and what it
// sets is what it holds, so the editor, which lays the panel out at its idle after the load, does not
// unplug the cable the patch brings. A type outside 0..3 shows neither input, no type knob and no
// background, until a valid type comes.
//
// A click on the type strip (under the title) steps the type 0, 1, 2, 3, 0 ...; the value comes
// back through the receptor like one from a preset.
//
// Threads: the receptor only stores the value (it may be called while another thread walks the
// tree); applyPendingValues, which the rack calls at its idle on the GUI thread, lays the panel
// out. Everything else runs on the GUI thread.
#pragma once

#include "editor/racks/Panel2U.h"
#include "widgets/AParameterReceptor.h"

#include <array>
#include <atomic>

class AKnob;
class ASelect;
class CDrawContext;
class PatchConnectionsInterface;

class ZalkFilterPanel : public Panel2U, public AParameterReceptor {
public:
    /// The panel of filter `filter` (0..2), laid out for the type its select parameter holds. The
    /// type strip sets the type through `patch`; without one it writes the select parameter.
    ZalkFilterPanel(InstrumentInterface* instrument, int filter, const char* name, ModifiableRack* rack,
                    PatchConnectionsInterface* patch = nullptr);
    ~ZalkFilterPanel() override;

    /// Shows the layout of type `t` (see the class comment); nothing when it is shown already.
    /// The hidden input is left connected when its bit (1 << input entry) is in `keptInputs`.
    void typeChanged(int t, unsigned keptInputs = 0);
    /// The type a select value stands for: the integer part of value x 3 + 0.5; -1 for a value
    /// whose type is not a number or lies beyond the integers.
    static int typeOf(float value);

    /// Receptor of the select parameter (stores the value for applyPendingValues) and of the two
    /// inputs a type may hide (notes that a value of theirs came after the type's).
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;
    /// The type of the value stored last, when one waits.
    using Panel2U::applyPendingValues;
    void applyPendingValues(const std::function<bool()>& samePatch) override;

    void paint(CDrawContext* context, int px, int py) override;
    void paint(CDrawContext* context, int px, int py, const CRect& area) override;
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) override;
    /// The type strip steps the type; elsewhere as any 2U panel (whose menu strip keeps rows 0..8).
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseMoved(int mx, int my) override;
    bool mouseExited() override;

    int getFilter() const { return filter; }
    int getType() const { return type; }
    int getSelectParameter() const;
    bool isTitleHover() const { return titleHover; }
    bool isTypeHover() const { return typeHover; }
    AKnob* getKnob(int index) const { return knobs[index]; }
    ASelect* getSelect(int index) const { return selects[index]; }

private:
    /// Writes -1 into cable parameter `id` when it is connected.
    void disconnect(int id);

    int filter;
    PatchConnectionsInterface* patch;
    int type = -1;
    bool titleHover = false;
    bool typeHover = false;
    std::array<CBitmap*, 4> typeBackgrounds{};
    std::array<AKnob*, 4> knobs{};
    std::array<ASelect*, 2> selects{};
    std::atomic<float> pendingValue{0.0f};
    std::atomic<bool> pending{false};
    /// Bit 1 << input entry: that input's value arrived after the type waiting in pendingValue.
    std::atomic<unsigned> setAfterType{0};
};
