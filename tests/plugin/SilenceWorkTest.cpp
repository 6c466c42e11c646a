// What silence costs, counted rather than timed: every factory preset on instances built directly,
// one that plays a chord of eight notes and one that never plays. Once the chord has died away,
// the one that played does no more work than its twin, in the engine's own counts
// (TravailMoteur.h): the same blocks run the same modules over the same voices, with filters of
// the same families. Counts do not change with the machine's load; the time the two take is
// compared by a benchmark (FactoryBank.DISABLED_SilenceCostsWhatItCostBeforeAnyNote).
#include "InstanceTestSupport.h"
#include "engine/TravailMoteur.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fluxtest::FakeHost;
using fluxtest::ListeMidi;

constexpr VstInt32 kBloc = 512;
constexpr int kBlocsSeconde = 44100 / kBloc;

// The instance, with the engine's counts in reach.
class Mesuree : public CDuziraz {
public:
    using CDuziraz::CDuziraz;
    TravailMoteur Travail() const { return moteur.Travail(); }
};

struct Detruit {
    void operator()(Mesuree* p) const { delete p; }
};
using Instance = std::unique_ptr<Mesuree, Detruit>;

// Sends the events (when given), then renders `blocs` host blocks.
void Rend(Mesuree& i, int blocs, ListeMidi* evenements = nullptr) {
    if (evenements != nullptr) {
        i.processEvents(evenements->liste());
    }
    std::vector<float> g(kBloc), d(kBloc);
    float* sorties[2] = {g.data(), d.data()};
    for (int b = 0; b < blocs; ++b) {
        i.processReplacing(nullptr, sorties, kBloc);
    }
}

// The work of `blocs` host blocks.
TravailMoteur TravailSur(Mesuree& i, int blocs) {
    const TravailMoteur avant = i.Travail();
    Rend(i, blocs);
    TravailMoteur t = i.Travail();
    for (const ChampTravail& c : kChampsTravail) {
        t.*c.Champ -= avant.*c.Champ;
    }
    return t;
}

class SilenceWork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fluxtest::DossierDonneesTemporaire();
        // The factory bank, imported by the first instance as a new user's is.
        const fs::path autoload = fs::path(std::getenv("XDG_CONFIG_HOME")) / "ZalkFluxgrid2" / "autoload";
        fs::create_directories(autoload);
        fs::copy_file(FLUXGRID_FACTORY_BANK, autoload / fs::path(FLUXGRID_FACTORY_BANK).filename());
    }
    void SetUp() override {
        CDuziraz::InstalleFabriqueEditeur(nullptr);
        CDuziraz::InstalleFabriqueCartes(nullptr);
    }

    Instance Cree() {
        Instance i(new Mesuree(FakeHost::callback));
        i->setSampleRate(44100.0f);
        i->setBlockSize(kBloc);
        i->resume();
        return i;
    }

    FakeHost hote;
};

TEST_F(SilenceWork, EveryPresetOnceItsChordHasDiedAwayWorksAsATwinThatNeverPlayed) {
    int presets = 0;
    for (const auto& entree : fs::directory_iterator(FLUXGRID_FACTORY_PRESETS_DIR)) {
        presets += entree.path().extension() == ".txt" ? 1 : 0;
    }
    ASSERT_GE(presets, 24);
    for (int p = 0; p < presets; ++p) {
        SCOPED_TRACE("preset " + std::to_string(p));
        Instance joue = Cree(), neuf = Cree();
        const auto programme = static_cast<unsigned char>(p);
        ListeMidi changement;
        changement.ajoute(0xC0, programme, 0);
        Rend(*neuf, 1, &changement);
        ListeMidi accord;
        accord.ajoute(0xC0, programme, 0);
        for (const unsigned char note : {36, 43, 48, 52, 55, 60, 64, 67}) {
            accord.ajoute(0x90, note, 127);
        }
        Rend(*joue, 1, &accord);
        Rend(*joue, kBlocsSeconde);
        ListeMidi relache;
        for (const unsigned char note : {36, 43, 48, 52, 55, 60, 64, 67}) {
            relache.ajoute(0x80, note, 0);
        }
        // Twelve seconds after the chord: its release is long over.
        Rend(*joue, 12 * kBlocsSeconde, &relache);
        Rend(*neuf, 13 * kBlocsSeconde);

        const TravailMoteur apres = TravailSur(*joue, 2 * kBlocsSeconde);
        const TravailMoteur jamais = TravailSur(*neuf, 2 * kBlocsSeconde);
        ASSERT_GT(apres.Blocs, 0);
        ASSERT_EQ(apres.Blocs, jamais.Blocs);
        for (const ChampTravail& c : kChampsTravail) {
            EXPECT_LE(apres.*c.Champ, jamais.*c.Champ) << c.Nom;
        }
    }
}

} // namespace
