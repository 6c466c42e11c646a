/*
 * Builds the 2U panel of one filter and re-lays it out whenever the filter's type changes. The
 * constructor creates every jack, knob and select once and permanently adds the widgets that all
 * types share. setParameter may run off the GUI thread, so it only stores the incoming type value
 * and marks hideable inputs that received a value after it, then publishes both with a release
 * store. applyPendingValues, called at the rack's idle, consumes them and calls typeChanged.
 * typeChanged swaps the hideable input and knobs, may unplug the input the new type hides, and
 * moves the second FM jack; the mouse handlers track hover outlines and step the type.
 */
#include "editor/racks/ZalkFilterPanel.h"

#include "cables/ACable.h"
#include "cables/CableConnectionManager.h"
#include "editor/PatchConnectionsInterface.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "widgets/AKnob.h"
#include "widgets/ASelect.h"
#include "widgets/BitmapManager.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

#include <cmath>

using namespace ModuleLayouts;
namespace F = ModuleLayouts::Filter;

ZalkFilterPanel::ZalkFilterPanel(InstrumentInterface* instrument, int filter, const char* name,
                                 ModifiableRack* rack, PatchConnectionsInterface* patch)
    : Panel2U(instrument, name, rack), filter(filter), patch(patch) {
    // For filter 0 the category is kCategory followed by "1".
    const std::string category = F::kCategory + std::to_string(filter + 1);

    makeOwnStyles(F::kOwnStyles);
    for (int t = 0; t < F::kTypeCount; ++t) {
        typeBackgrounds[t] = BitmapManager::getBitmap(F::kTypes[t].background);
    }
    // The panel background stays null; paintBack draws the bitmap of the current type instead.
    background = nullptr;
    setTitle(F::kTitleBitmap + filter);

    // Jacks: inputs 0..4, then the output, each placed where its row says.
    const std::vector<Widget> jacks = instance(F::kJacks, filter, category, category);
    for (const Widget& w : jacks) {
        if (w.row->kind == WidgetKind::Output) {
            outputs.push_back(factory->output(w).release());
            outputs.back()->setLocation(w.place.x, w.place.y);
        } else {
            inputs.push_back(factory->input(w).release());
            inputs.back()->setLocation(w.place.x, w.place.y);
        }
    }
    // inputs[i] is paired with jacks[i] and the output with jacks.back(), so this expects every
    // input row to precede the output row in F::kJacks.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        factory->enlist(*inputs[i], jacks[i]);
    }
    factory->enlist(*outputs[0], jacks.back());

    // Knobs, placed and styled by the type.
    for (int i = 0; i < F::KnobCount; ++i) {
        // Knobs are created and kept here but not added; typeChanged adds those the type lists.
        knobs[i] = keep(factory->knob(WidgetTable::widgetOf(F::kKnobs[i], filter)).release());
    }

    // Keyboard-follow and sequencer selects, shown in every type.
    for (std::size_t i = 0; i < selects.size(); ++i) {
        const Widget w = WidgetTable::widgetOf(F::kSelects[i], filter);
        selects[i] = keep(factory->select(w).release());
        selects[i]->setLocation(w.place.x, w.place.y);
        addComponent(selects[i]);
    }

    // The jacks every type shows.
    addComponent(inputs[0]);
    addComponent(outputs[0]);
    addComponent(inputs[F::kSecondFmInput]);
    addComponent(inputs[3]);

    // Registering these ids routes the select value and the two hideable inputs' values into
    // setParameter.
    if (GuiInterface* bridge = getGuiInterface()) {
        bridge->addParameterListener(getSelectParameter(), this);
        // The two inputs a type may hide: their values tell a patch that sets them with the type.
        for (int input : {F::kFirstFmInput, F::kResonanceInput}) {
            bridge->addParameterListener(inputs[input]->getId(), this);
        }
    }
    // type starts at -1, so any valid type lays out here; a value mapping to -1 returns early and
    // adds no hideable widget.
    typeChanged(typeOf(instrument ? instrument->getParameter(getSelectParameter()) : 0.0f));

    addCadre(41, 2, 34, 8);
}

ZalkFilterPanel::~ZalkFilterPanel() = default;

int ZalkFilterPanel::getSelectParameter() const {
    return F::kSelectParameter + F::kSelectStride * filter;
}

int ZalkFilterPanel::typeOf(float value) {
    // Example: value 2/3 gives 2.5, so type 2; value 1 gives 3.5, so type 3; a slightly negative
    // value truncates toward zero and still gives 0.
    const double t = static_cast<double>(value) * 3.0 + 0.5;
    // A NaN fails both comparisons, and an out-of-range double is rejected before the cast, whose
    // result would otherwise be undefined.
    if (!(t > -2147483649.0 && t < 2147483648.0)) {
        return -1;
    }
    return static_cast<int>(t);
}

void ZalkFilterPanel::setParameter(int id, float value) {
    if (id == getSelectParameter()) {
        // The value and the cleared bits are written before the release store of pending, so the
        // acquire in applyPendingValues sees both; a new type forgets earlier input arrivals.
        pendingValue.store(value, std::memory_order_relaxed);
        setAfterType.store(0, std::memory_order_relaxed);
        pending.store(true, std::memory_order_release);
        return;
    }
    for (int input : {F::kFirstFmInput, F::kResonanceInput}) {
        if (id == inputs[input]->getId()) {
            // Records that this input received a value after the stored type value, so its cable
            // is not unplugged when that type hides it.
            setAfterType.fetch_or(1u << input, std::memory_order_relaxed);
        }
    }
}

void ZalkFilterPanel::setHighlight(float) {}

void ZalkFilterPanel::applyPendingValues(const std::function<bool()>& samePatch) {
    // The exchange claims the pending value; if the patch changed meanwhile, the flag is set again
    // so a later idle retries.
    if (!pending.exchange(false, std::memory_order_acquire)) {
        return;
    }
    const int t = typeOf(pendingValue.load(std::memory_order_relaxed));
    if (!samePatch()) {
        pending.store(true, std::memory_order_release);
        return;
    }
    typeChanged(t, setAfterType.exchange(0, std::memory_order_relaxed));
}

void ZalkFilterPanel::disconnect(int id) {
    if (instrument && CableConnectionManager::connectionOf(instrument->getParameter(id)) >= 0) {
        CableConnectionManager::writeConnection(instrument, id, -1.0f);
    }
}

void ZalkFilterPanel::typeChanged(int t, unsigned keptInputs) {
    // When the type is unchanged, nothing is removed, unplugged or moved.
    if (t == type) {
        return;
    }
    // Whatever a type may show leaves; what is no child is left alone.
    for (AComponent* widget : {static_cast<AComponent*>(inputs[F::kFirstFmInput]),
                               static_cast<AComponent*>(inputs[F::kResonanceInput])}) {
        if (containsComponent(widget)) {
            removeComponent(widget);
        }
    }
    for (AKnob* knob : knobs) {
        if (containsComponent(knob)) {
            removeComponent(knob);
        }
    }

    type = t;
    // An invalid type keeps type 0's position for the second FM jack and adds neither input nor
    // any knob.
    int secondFmX = F::kTypes[0].secondFmX;
    if (t >= 0 && t < F::kTypeCount) {
        const F::TypeLayout& layout = F::kTypes[t];
        // Example: hiddenInput 1 is kept only when bit 2 is set in keptInputs; otherwise a
        // connected cable on it is written to -1.
        if (!(keptInputs & (1u << layout.hiddenInput))) {
            disconnect(inputs[layout.hiddenInput]->getId());
        }
        ACableInput* shown = inputs[layout.modulationInput];
        const WidgetTable::Place& shownPlace = F::kJacks[layout.modulationInput].place;
        shown->setLocation(shownPlace.x, shownPlace.y);
        addComponent(shown);
        for (const F::KnobPlace& place : layout.knobs) {
            AKnob* knob = knobs[place.knob];
            knob->setStyle(factory->style(place.style));
            knob->setLocation(place.x, place.y);
            addComponent(knob);
        }
        secondFmX = layout.secondFmX;
    }
    ACableInput* secondFm = inputs[F::kSecondFmInput];
    // Only x depends on the type; y stays where the jack row placed it.
    secondFm->setLocation(secondFmX, secondFm->getY());
    repaint();
}

void ZalkFilterPanel::paint(CDrawContext* context, int px, int py) {
    APanel::paint(context, px, py);
    // Outlines are drawn over the panel only while the pointer is over the title or the type
    // strip.
    if (!titleHover && !typeHover) {
        return;
    }
    context->setFrameColor(kWhiteCColor);
    if (titleHover) {
        context->drawRect(CRect(px + 41, py + 3, px + 76, py + 9), kDrawStroked);
    }
    if (typeHover) {
        context->drawRect(CRect(px + 3, py + 9, px + 110, py + 18), kDrawStroked);
    }
}

void ZalkFilterPanel::paint(CDrawContext* context, int px, int py, const CRect&) {
    paint(context, px, py);
}

void ZalkFilterPanel::paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) {
    if (type >= 0 && type < F::kTypeCount && typeBackgrounds[type]) {
        typeBackgrounds[type]->drawAlphaBlend(context, rect, offset, static_cast<unsigned char>(alpha));
    }
    // The title is drawn only for the unscrolled back (offset.y of 0).
    if (offset.y == 0 && title) {
        title->draw(context, CRect(rect.left + 41, rect.top + 3, rect.left + 74, rect.top + 8));
    }
}

bool ZalkFilterPanel::mousePressed(int mx, int my, long buttons) {
    if (mx >= F::kTypeStripLeft && mx <= F::kTypeStripRight && my >= F::kTypeStripTop &&
        my <= F::kTypeStripBottom) {
        // From -1 the step gives 0, and from 3 it wraps to 0.
        const int next = (type + 1) % F::kTypeCount;
        if (patch) {
            patch->setFilterType(filter, next);
        } else if (instrument) {
            // next / 3 maps back through typeOf: 2/3 gives 2.5, so type 2; the layout follows only
            // when the value returns through setParameter.
            instrument->setParameter(getSelectParameter(), static_cast<float>(next) / 3.0f);
        }
        return true;
    }
    return Panel2U::mousePressed(mx, my, buttons);
}

bool ZalkFilterPanel::mouseMoved(int mx, int my) {
    APanel::mouseMoved(mx, my);
    const bool overTitle = mx >= F::kTitleHoverLeft && mx <= F::kTitleHoverRight && my >= F::kTitleHoverTop &&
                           my <= F::kTitleHoverBottom;
    const bool overType = mx >= F::kTypeStripLeft && mx <= F::kTypeStripRight && my >= F::kTypeStripTop &&
                          my <= F::kTypeStripBottom;
    // A repaint happens only when a hover state changes.
    if (overTitle != titleHover || overType != typeHover) {
        titleHover = overTitle;
        typeHover = overType;
        repaint();
    }
    return true;
}

bool ZalkFilterPanel::mouseExited() {
    APanel::mouseExited();
    if (titleHover || typeHover) {
        titleHover = false;
        typeHover = false;
        repaint();
    }
    return true;
}
