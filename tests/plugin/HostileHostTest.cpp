// A hostile host: the instrument loaded with dlopen and driven through its entry point, while a note
// plays through an oscillator frequency-modulated by an LFO, a filter and an amplifier, is handed
// values no host should send (no number, infinities, -1, 2, 1e9) for every host-visible parameter
// and a sample of the stored ones, by setParameter and inside a state chunk. The output stays finite
// and below +24 dBFS, the stored value lies within the parameter's range, and once a normal value
// is back (or a clean chunk loaded) a note sounds as on a fresh instance.
#include "BundleTestSupport.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using fluxtest::Envoie;
using fluxtest::ListeMidi;

constexpr float kMauvaises[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                -1.0f,
                                2.0f,
                                1.0e9f};
constexpr double kPlafond = 15.848931924611133; // +24 dBFS
constexpr int kBloc = 512;
constexpr int kPause = 2205; // 50 ms at 44.1 kHz

// The parameters handed bad values, in groups that run as tests of their own: every host-visible
// one, and one stored index in three beyond (with every rack slot and the patch's cables).
std::vector<int> Groupe(int groupe, int nbrGroupes) {
    std::vector<int> indices;
    for (int i = 0; i < ParameterModel::kNbrParametresStockes; ++i) {
        const bool pris =
            i < ParameterModel::kNbrParametresHote || i % 3 == 0 ||
            (i >= ParameterModel::kPremierIndexRack && i <= ParameterModel::kDernierIndexRack) || i == 577 ||
            i == 588 || i == 660 || i == 699;
        if (pris && i % nbrGroupes == groupe) {
            indices.push_back(i);
        }
    }
    return indices;
}

// The cells a chunk's byte order is judged on: a value there that no float of the other order
// explains may turn the whole chunk around.
bool Temoin(int slot) {
    for (int c : {816, 817, 1, 3, 4, 6, 14, 16, 17, 19}) {
        if (slot == c) {
            return true;
        }
    }
    return false;
}

std::string Nom(int index, float valeur) {
    return "index " + std::to_string(index) + " = " + std::to_string(valeur);
}

class HostileHostTest : public fluxtest::BundleFixture, public ::testing::WithParamInterface<int> {
protected:
    static constexpr int kNbrGroupes = 8;

    // The fixture's sine patch, then oscillator 1's saw through filter 1 into amplifier 1, and LFO 1
    // modulating oscillator 1's frequency.
    static void PatchLarge(AEffect* e) {
        Patch(e);
        e->setParameter(e, 577, 0.0f);  // INPUT_FILTRE1 <- OUT_OSC1_SAW
        e->setParameter(e, 660, 45.0f); // INPUT_VCA1 <- OUT_FILT1_OUTPUT
        e->setParameter(e, 588, 94.0f); // IN_FM1_OSC1 <- OUT_LFO1_SIN
    }

    static void Note(AEffect* e, bool on) {
        ListeMidi m;
        m.ajoute(on ? 0x90 : 0x80, 60, on ? 100 : 0);
        Evenements(e, m);
    }

    // One block with the note held: every sample finite and below the ceiling.
    static void RendSain(AEffect* e, const std::string& quoi) {
        std::vector<float> d;
        const std::vector<float> g = Rend(e, kBloc, kBloc, &d);
        for (std::size_t i = 0; i < g.size(); ++i) {
            ASSERT_TRUE(std::isfinite(g[i]) && std::isfinite(d[i]) && std::fabs(g[i]) < kPlafond &&
                        std::fabs(d[i]) < kPlafond)
                << quoi << ": frame " << i << " " << g[i] << " " << d[i];
        }
    }

    // The stored value lies within the parameter's range.
    static void ValeurAdmise(AEffect* e, int index, const std::string& quoi) {
        const float v = e->getParameter(e, index);
        const ParameterModel::ValueRange r = ParameterModel::RangeOf(index);
        EXPECT_TRUE(std::isfinite(v) && v >= r.min && v <= r.max) << quoi << ": stored " << v;
    }

    // The level in dB of a new note after a pause, which ends held.
    static double NiveauNote(AEffect* e) {
        Note(e, false);
        Rend(e, kPause);
        Note(e, true);
        return fluxtest::toDb(fluxtest::rms(Rend(e, kPause)));
    }

    // The note's level on a fresh instance with the wide patch.
    double NiveauNeuf() {
        AEffect* e = Ouvre();
        PatchLarge(e);
        Note(e, true);
        Rend(e, kPause);
        const double niveau = NiveauNote(e);
        Ferme(e);
        return niveau;
    }
};

TEST_P(HostileHostTest, BadValuesBySetParameter) {
    const double neuf = NiveauNeuf();
    EXPECT_GT(neuf, -30.0);
    AEffect* e = Ouvre();
    PatchLarge(e);
    Note(e, true);
    Rend(e, kPause);
    for (int index : Groupe(GetParam(), kNbrGroupes)) {
        const float avant = e->getParameter(e, index);
        for (float mauvaise : kMauvaises) {
            const std::string quoi = Nom(index, mauvaise);
            e->setParameter(e, index, mauvaise);
            ValeurAdmise(e, index, quoi);
            RendSain(e, quoi);
            if (HasFatalFailure()) {
                Ferme(e);
                return;
            }
        }
        e->setParameter(e, index, avant);
        EXPECT_NEAR(NiveauNote(e), neuf, 1.0) << "index " << index << " back at " << avant;
    }
    Ferme(e);
}

TEST_P(HostileHostTest, BadValuesInAChunk) {
    const double neuf = NiveauNeuf();
    AEffect* e = Ouvre();
    PatchLarge(e);
    void* donnees = nullptr;
    const auto taille = static_cast<std::size_t>(Envoie(e, effGetChunk, 0, 0, &donnees));
    ASSERT_EQ(taille, sizeof(PatchRecord));
    const std::vector<unsigned char> propre(static_cast<unsigned char*>(donnees),
                                            static_cast<unsigned char*>(donnees) + taille);
    for (int index : Groupe(GetParam(), kNbrGroupes)) {
        const ParameterModel::ParameterInfo& info = *ParameterModel::FindParameter(index);
        for (float mauvaise : kMauvaises) {
            const std::string quoi = Nom(index, mauvaise);
            std::vector<unsigned char> chunk = propre;
            std::memcpy(chunk.data() + 4 * info.slot, &mauvaise, sizeof mauvaise);
            Envoie(e, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
            ValeurAdmise(e, index, quoi);
            const bool continu = info.kind != ParameterModel::ParameterKind::Cable &&
                                 info.kind != ParameterModel::ParameterKind::Rack1U &&
                                 info.kind != ParameterModel::ParameterKind::Rack2U &&
                                 info.kind != ParameterModel::ParameterKind::Position;
            if (continu && !std::isfinite(mauvaise) && !Temoin(info.slot)) {
                // As if the chunk carried the init patch's value (a handler may write it back).
                const float lu = e->getParameter(e, index);
                std::memcpy(chunk.data() + 4 * info.slot, &info.initValue, sizeof info.initValue);
                Envoie(e, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
                EXPECT_EQ(lu, e->getParameter(e, index)) << quoi << ": the init patch's value";
            }
            Note(e, true);
            RendSain(e, quoi);
            if (HasFatalFailure()) {
                Ferme(e);
                return;
            }
        }
        Envoie(e, effSetChunk, 0, static_cast<VstIntPtr>(propre.size()),
               const_cast<unsigned char*>(propre.data()));
        Note(e, true);
        Rend(e, kPause);
        EXPECT_NEAR(NiveauNote(e), neuf, 1.0) << "index " << index << " after a clean chunk";
    }
    Ferme(e);
}

INSTANTIATE_TEST_SUITE_P(Groups, HostileHostTest, ::testing::Range(0, 8));

// Indices no parameter has, through every call that takes a parameter index: nothing stored,
// nothing read out of bounds, the output as before.
class HostileIndices : public HostileHostTest {};

TEST_F(HostileIndices, IndicesOutsideTheParametersTouchNothing) {
    AEffect* e = Ouvre();
    PatchLarge(e);
    void* donnees = nullptr;
    const auto taille = static_cast<std::size_t>(Envoie(e, effGetChunk, 0, 0, &donnees));
    const std::vector<unsigned char> avant(static_cast<unsigned char*>(donnees),
                                           static_cast<unsigned char*>(donnees) + taille);
    for (VstInt32 index : {std::numeric_limits<VstInt32>::min(), -1, ParameterModel::kNbrIndices,
                           std::numeric_limits<VstInt32>::max()}) {
        SCOPED_TRACE(index);
        for (float valeur : kMauvaises) {
            e->setParameter(e, index, valeur);
        }
        EXPECT_EQ(e->getParameter(e, index), 0.0f);
        char texte[256] = {};
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            Envoie(e, opcode, index, 0, texte);
        }
        Envoie(e, effCanBeAutomated, index);
        Envoie(e, effString2Parameter, index, 0, const_cast<char*>("0.5"));
        unsigned char proprietes[1024] = {}; // larger than any host's parameter properties record
        Envoie(e, effGetParameterProperties, index, 0, proprietes);
        VstPinProperties broche{};
        Envoie(e, effGetOutputProperties, index, 0, &broche);
        Envoie(e, effGetInputProperties, index, 0, &broche);
    }
    donnees = nullptr;
    ASSERT_EQ(static_cast<std::size_t>(Envoie(e, effGetChunk, 0, 0, &donnees)), taille);
    EXPECT_EQ(std::memcmp(donnees, avant.data(), taille), 0);
    Ferme(e);
}

} // namespace
