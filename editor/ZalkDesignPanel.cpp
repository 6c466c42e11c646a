#include "editor/ZalkDesignPanel.h"

#include "editor/ZalkInterface.h"
#include "widgets/ALamp.h"

namespace {
/// LFO 2 in the instrument's pulse reports.
constexpr int kLfo2 = 1;
} // namespace

ZalkDesignPanel::ZalkDesignPanel(ZalkInterface* instrument)
    : APanel(nullptr, nullptr), zalkInstrument(instrument),
      builder(PageLayouts::kDesign, *this, instrument, nullptr) {
    lfoLamp = static_cast<ALamp*>(builder.group(PageLayouts::Design::kLfoLamp).at(0));
    const std::vector<AComponent*> inputs = builder.group(PageLayouts::Design::kInputLamp);
    for (std::size_t i = 0; i < inputLamps.size(); ++i)
        inputLamps[i] = static_cast<ALamp*>(inputs.at(i));
}

ZalkDesignPanel::~ZalkDesignPanel() = default;

void ZalkDesignPanel::idle() {
    if (zalkInstrument && zalkInstrument->getInstance()) {
        lfoLamp->setValue(zalkInstrument->getLfoStatus(kLfo2) != 0 ? 1 : 0);
        for (std::size_t i = 0; i < inputLamps.size(); ++i)
            inputLamps[i]->setValue(zalkInstrument->getAudioInStatus(static_cast<int>(i)) != 0 ? 1 : 0);
    }
    APanel::idle();
}
