// What silence costs, counted rather than timed: every factory preset on instances built directly,
// one that plays a chord of eight notes and one that never plays. Once the chord has died away,
// the one that played does no more work than its twin, in the engine's own counts
// (TravailMoteur.h): the same blocks run the same modules over the same voices, with filters of
// the same families. Counts do not change with the machine's load; the time the two take is
// compared by a benchmark (FactoryBank.DISABLED_SilenceCostsWhatItCostBeforeAnyNote).
#include "InstanceTestSupport.h"
#include "engine/ReglagesEssai.h"
#include "engine/TravailMoteur.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
constexpr float kEteint = 1e-18f; // -360 dBFS

// The instance, with the engine's counts in reach.
class Mesuree : public CDuziraz {
public:
    using CDuziraz::CDuziraz;
    TravailMoteur Travail() const { return moteur.Travail(); }
};

struct DetruitMesuree {
    void operator()(Mesuree* p) const { delete p; }
};
using InstanceMesuree = std::unique_ptr<Mesuree, DetruitMesuree>;

// Sends the events (when given), then renders `blocs` host blocks; answers their loudest sample.
// With `sortie`, appends every sample to it, left and right in turn.
float Rend(Mesuree& i, int blocs, ListeMidi* evenements = nullptr, std::vector<float>* sortie = nullptr) {
    if (evenements != nullptr) {
        i.processEvents(evenements->liste());
    }
    std::vector<float> g(kBloc), d(kBloc);
    float* sorties[2] = {g.data(), d.data()};
    float crete = 0.0f;
    for (int b = 0; b < blocs; ++b) {
        i.processReplacing(nullptr, sorties, kBloc);
        for (VstInt32 k = 0; k < kBloc; ++k) {
            crete = std::max({crete, std::fabs(g[k]), std::fabs(d[k])});
            if (sortie != nullptr) {
                sortie->push_back(g[k]);
                sortie->push_back(d[k]);
            }
        }
    }
    return crete;
}

// The work of `blocs` host blocks.
TravailMoteur TravailSur(Mesuree& i, int blocs) {
    const TravailMoteur avant = i.Travail();
    Rend(i, blocs);
    return TravailEntre(avant, i.Travail());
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

    InstanceMesuree Cree() {
        InstanceMesuree i(new Mesuree(FakeHost::callback));
        i->setSampleRate(44100.0f);
        i->setBlockSize(kBloc);
        i->resume();
        return i;
    }

    FakeHost hote;
};

// The factory presets, counted in their folder.
int NombrePresets() {
    int presets = 0;
    for (const auto& entree : fs::directory_iterator(FLUXGRID_FACTORY_PRESETS_DIR)) {
        presets += entree.path().extension() == ".txt" ? 1 : 0;
    }
    return presets;
}

TEST_F(SilenceWork, EveryPresetOnceItsChordHasDiedAwayWorksAsATwinThatNeverPlayed) {
    const int presets = NombrePresets();
    ASSERT_GE(presets, 24);
    for (int p = 0; p < presets; ++p) {
        SCOPED_TRACE("preset " + std::to_string(p));
        InstanceMesuree joue = Cree(), neuf = Cree();
        // The preset in a block of its own for both, then the chord for one of them.
        ListeMidi changement;
        changement.ajoute(0xC0, static_cast<unsigned char>(p), 0);
        for (Mesuree* i : {joue.get(), neuf.get()}) {
            Rend(*i, 1, &changement);
        }
        ListeMidi accord, relache;
        for (const unsigned char note : {36, 43, 48, 52, 55, 60, 64, 67}) {
            accord.ajoute(0x90, note, 127);
            relache.ajoute(0x80, note, 0);
        }
        Rend(*joue, kBlocsSeconde, &accord);
        // Twelve seconds after the chord: its release is long over.
        Rend(*joue, 12 * kBlocsSeconde, &relache);
        Rend(*neuf, 13 * kBlocsSeconde);
        const auto compare = [&](bool echo) {
            const TravailMoteur apres = TravailSur(*joue, 2 * kBlocsSeconde);
            const TravailMoteur jamais = TravailSur(*neuf, 2 * kBlocsSeconde);
            ASSERT_GT(apres.Blocs, 0);
            ASSERT_EQ(apres.Blocs, jamais.Blocs);
            for (const ChampTravail& c : kChampsTravail) {
                if (c.Echo == echo) {
                    EXPECT_LE(apres.*c.Champ, jamais.*c.Champ) << c.Nom;
                }
            }
        };
        compare(false);

        // The effect lines' echoes ring on for as long as their feedback keeps them (up to tens of
        // seconds). Once the output has stayed below -360 dBFS for a second, what the lines hold
        // lies below what they take for silence: a second more, and they go unread as the twin's.
        int secondes = 15;
        for (float crete = 1.0f; crete > kEteint; ++secondes) {
            ASSERT_LT(secondes, 90) << "the echoes never die away";
            crete = Rend(*joue, kBlocsSeconde);
            Rend(*neuf, kBlocsSeconde);
        }
        Rend(*joue, kBlocsSeconde);
        Rend(*neuf, kBlocsSeconde);
        compare(true);
    }
}

// The effect lines leave their reads out once what they hold and take lies below
// CGestionFifo::kSeuilSilence (-300 dBFS). Every preset sounds as when its lines always read: a
// chord, its tail and echoes, twelve seconds later (when most lines have fallen idle) a second
// chord and its tail, to the bit wherever either sounds above -240 dBFS and within 1e-13
// (-260 dBFS) everywhere.
TEST_F(SilenceWork, EveryPresetSoundsAsWhenItsLinesAlwaysRead) {
    const int presets = NombrePresets();
    ASSERT_GE(presets, 24);
    ListeMidi accord, relache;
    for (const unsigned char note : {36, 43, 48, 52, 55, 60, 64, 67}) {
        accord.ajoute(0x90, note, 127);
        relache.ajoute(0x80, note, 0);
    }
    for (int p = 0; p < presets; ++p) {
        SCOPED_TRACE("preset " + std::to_string(p));
        std::vector<float> sorties[2];
        for (const bool toujours : {true, false}) {
            GardeEssai garde;
            sEssai.LignesSansSilence = toujours;
            InstanceMesuree i = Cree();
            ListeMidi changement;
            changement.ajoute(0xC0, static_cast<unsigned char>(p), 0);
            std::vector<float>& s = sorties[toujours ? 1 : 0];
            s.reserve(static_cast<size_t>(2 * 2 * 13 * kBlocsSeconde * kBloc)); // two chords and their tails
            Rend(*i, 1, &changement);
            for (int fois = 0; fois < 2; ++fois) {
                Rend(*i, kBlocsSeconde, &accord, &s);
                Rend(*i, 12 * kBlocsSeconde, &relache, &s);
            }
        }
        const std::vector<float>&a = sorties[0], &b = sorties[1];
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) {
            const double ecart = std::fabs(static_cast<double>(a[k]) - static_cast<double>(b[k]));
            if (std::fabs(b[k]) > 1e-12f || std::fabs(a[k]) > 1e-12f) {
                ASSERT_EQ(a[k], b[k]) << k;
            }
            ASSERT_LE(ecart, 1e-13) << k;
        }
    }
}

} // namespace
