/*
 * Builds the modules page and keeps its lamps lit from the engine. The members are set up in
 * declaration order: the two racks are placed in their layout boxes first, and only then does the
 * builder make the remaining widgets from the page layout. The constructor then takes the LFO and
 * input lamps out of the builder's groups, and each idle sets them before the panel's own idle
 * runs.
 */
#include "editor/ZalkDesignPanel.h"

#include "editor/EngineStatusInterface.h"
#include "editor/racks/Racks.h"
#include "widgets/ALamp.h"

namespace {
/// LFO 2 in the instrument's pulse reports.
constexpr int kLfo2 = 1;

/// The racks come first on the page, in their boxes.
template <typename Rack>
std::unique_ptr<Rack> placeRack(std::unique_ptr<Rack> rack, APanel& page, const PageLayouts::Place& box) {
    rack->setBounds(box.x, box.y, box.width, box.height);
    // The page only gets a raw pointer, and the returned unique_ptr, stored in a member, keeps
    // ownership.
    page.addComponent(rack.get());
    return rack;
}
} // namespace

ZalkDesignPanel::ZalkDesignPanel(InstrumentInterface* instrument, EngineStatusInterface* status,
                                 PatchConnectionsInterface* patch)
    : APanel(nullptr, nullptr), status(status),
      rack2U(placeRack(std::make_unique<Rack2U>(instrument, status, patch), *this,
                       PageLayouts::Design::kRack2UBox)),
      rack1U(placeRack(std::make_unique<Rack1U>(instrument, status), *this, PageLayouts::Design::kRack1UBox)),
      builder(PageLayouts::kDesign, *this, instrument, nullptr) {
    // `at(0)` throws std::out_of_range if the layout's LFO lamp group is empty.
    lfoLamp = static_cast<ALamp*>(builder.group(PageLayouts::Design::kLfoLamp).at(0));
    const std::vector<AComponent*> inputs = builder.group(PageLayouts::Design::kInputLamp);
    // The input group needs at least as many widgets as there are input lamps (two), or `at`
    // throws.
    for (std::size_t i = 0; i < inputLamps.size(); ++i) {
        inputLamps[i] = static_cast<ALamp*>(inputs.at(i));
    }
}

// The widgets go with the builder, then the racks with their module panels.
ZalkDesignPanel::~ZalkDesignPanel() = default;

void ZalkDesignPanel::idle() {
    if (status) {
        // Any nonzero status lights the lamp, so the lamp only ever gets 0 or 1.
        lfoLamp->setValue(status->getLfoStatus(kLfo2) != 0 ? 1 : 0);
        for (std::size_t i = 0; i < inputLamps.size(); ++i) {
            inputLamps[i]->setValue(status->getAudioInStatus(static_cast<int>(i)) != 0 ? 1 : 0);
        }
    }
    // The lamp values are set before the base idle runs the children's idle.
    APanel::idle();
}
