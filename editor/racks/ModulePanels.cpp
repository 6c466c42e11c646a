/*
 * Constructors of the plain module panels. Each one hands its module layout and instance number to
 * LayoutPanel, which builds the background, the title and the widgets. The LFO panel and the
 * envelope-follower panel also keep an optional engine status source, and at every idle they copy
 * a flag from it into their lamp.
 */
#include "editor/racks/ModulePanels.h"

#include "editor/EngineStatusInterface.h"
#include "widgets/ALamp.h"

using namespace ModuleLayouts;

Panel2ULFO::Panel2ULFO(InstrumentInterface* instrument, const char* name, ModifiableRack* rack,
                       EngineStatusInterface* status)
    : LayoutPanel(instrument, name, rack, kLfo, 0), status(status) {}

void Panel2ULFO::idle() {
    APanel::idle();
    if (status) {
        // Any nonzero status of LFO 0 lights the lamp (1), and zero leaves it dark (0).
        // getPulseLamp takes the first lamp the layout made, so the kLfo layout must make at least
        // one.
        getPulseLamp()->setValue(status->getLfoStatus(0) != 0 ? 1 : 0);
    }
}

Panel2UBode::Panel2UBode(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : LayoutPanel(instrument, name, rack, kBode, 0) {}

Panel2UFormant::Panel2UFormant(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : LayoutPanel(instrument, name, rack, kFormant, 0) {}

Panel1UEnv::Panel1UEnv(InstrumentInterface* instrument, const char* name, ModifiableRack* rack, int k)
    : LayoutPanel(instrument, name, rack, kEnvelope, k) {}

Panel1UTrig::Panel1UTrig(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : LayoutPanel(instrument, name, rack, kTrig, 0) {}

Panel1UNoise::Panel1UNoise(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : LayoutPanel(instrument, name, rack, kNoise, 0) {}

Panel1URingMod::Panel1URingMod(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : LayoutPanel(instrument, name, rack, kRingMod, 0) {}

Panel1USuiveur::Panel1USuiveur(InstrumentInterface* instrument, const char* name, ModifiableRack* rack, int k,
                               EngineStatusInterface* status)
    : LayoutPanel(instrument, name, rack, kSuiveur, k), status(status) {}

void Panel1USuiveur::idle() {
    APanel::idle();
    if (status) {
        // instance is the k the panel was built with, so each follower reads its own gate. The
        // layout must make at least one lamp.
        getGateLamp()->setValue(status->getPulseSuiveur(instance) != 0 ? 1 : 0);
    }
}

Panel1USampleAndHold::Panel1USampleAndHold(InstrumentInterface* instrument, const char* name,
                                           ModifiableRack* rack, int k)
    : LayoutPanel(instrument, name, rack, kSampleAndHold, k) {}
