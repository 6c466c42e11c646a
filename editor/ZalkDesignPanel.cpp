#include "editor/ZalkDesignPanel.h"

#include "editor/ZalkInterface.h"
#include "editor/racks/Racks.h"
#include "widgets/ALamp.h"

namespace {
/// LFO 2 in the instrument's pulse reports.
constexpr int kLfo2 = 1;

/// The racks come first on the page, in their boxes.
template <typename Rack>
std::unique_ptr<Rack> makeRack(ZalkInterface* instrument, APanel& page, const PageLayouts::Place& box) {
    auto rack = std::make_unique<Rack>(instrument);
    rack->setBounds(box.x, box.y, box.width, box.height);
    page.addComponent(rack.get());
    return rack;
}
} // namespace

ZalkDesignPanel::ZalkDesignPanel(ZalkInterface* instrument)
    : APanel(nullptr, nullptr), zalkInstrument(instrument),
      rack2U(makeRack<Rack2U>(instrument, *this, PageLayouts::Design::kRack2UBox)),
      rack1U(makeRack<Rack1U>(instrument, *this, PageLayouts::Design::kRack1UBox)),
      builder(PageLayouts::kDesign, *this, instrument, nullptr) {
    lfoLamp = static_cast<ALamp*>(builder.group(PageLayouts::Design::kLfoLamp).at(0));
    const std::vector<AComponent*> inputs = builder.group(PageLayouts::Design::kInputLamp);
    for (std::size_t i = 0; i < inputLamps.size(); ++i) {
        inputLamps[i] = static_cast<ALamp*>(inputs.at(i));
    }
}

// The widgets go with the builder, then the racks with their module panels.
ZalkDesignPanel::~ZalkDesignPanel() = default;

void ZalkDesignPanel::idle() {
    if (zalkInstrument && zalkInstrument->getInstance()) {
        lfoLamp->setValue(zalkInstrument->getLfoStatus(kLfo2) != 0 ? 1 : 0);
        for (std::size_t i = 0; i < inputLamps.size(); ++i) {
            inputLamps[i]->setValue(zalkInstrument->getAudioInStatus(static_cast<int>(i)) != 0 ? 1 : 0);
        }
    }
    APanel::idle();
}
