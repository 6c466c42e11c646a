// Voices that Filtrage runs several at once give, bit for bit, the samples they give one by one,
// with each instruction set: partial vectors, voices changing type,
// restarting after silence, gliding after a cutoff change, with and without modulation inputs
// (constant over the block or not), and NaN and infinite inputs confined to their voice.
#include "../NiveauxEssai.h"
#include "BancFiltrage.h"
#include "engine/ReglagesEssai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace filtrage {
namespace {

constexpr int64_t kVoix = 21; // partial vectors at two, four and eight lanes
constexpr int64_t kBlocs = 120;

// The outputs of every voice over kBlocs blocks. Voice v starts at types[v % size]; a fifth of
// the voices move to the next type of the list at block 40; voices 3, 10 and 17 are silent from
// block 70 to 75; a quarter of them move their cutoff by half at block 55 (their edges glide).
// FM1 reaches a third of the voices constant over the block, voices 4, 10 and 16 varying within
// it; the width/resonance input reaches voices 2, 7, 12 and 17, constant, voice 12 varying from
// block 80 on.
std::vector<std::vector<float>> Rendu(bool groupes, const std::vector<int64_t>& types) {
    GardeEssai garde;
    sEssai.FiltrageVoieParVoie = !groupes;
    BancFiltrage banc(44100.0f, kVoix);
    banc.Amounts(1.0f, 1.0f, 1.0f, 0.5f);
    banc.BrancheModulation(kFiltrageLocalFm1, true, 0.0f);
    banc.BrancheModulation(kFiltrageLocalRm, true, 0.0f);
    const auto avecFm = [](int64_t v) { return v % 3 == 1 || v % 6 == 4; };
    const auto avecRm = [](int64_t v) { return v % 5 == 2; };
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        if (!avecFm(v)) {
            banc.filtre.LibereAdrInput(kFiltrageLocalFm1, v);
        }
        if (!avecRm(v)) {
            banc.filtre.LibereAdrInput(kFiltrageLocalRm, v);
        }
    }
    const auto taille = static_cast<int64_t>(types.size());
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> bruit(-0.3f, 0.3f);
    std::vector<std::vector<float>> y(kVoix);
    for (int64_t bloc = 0; bloc < kBlocs; ++bloc) {
        for (int64_t v = 0; v < kVoix; ++v) {
            Reglage& r = banc.reglage[v];
            const int64_t rang = v % taille + (bloc >= 40 && v % 5 == 0 ? 1 : 0);
            r.type = types[static_cast<size_t>(rang % taille)];
            r.frequence =
                (200.0f + 700.0f * static_cast<float>(v)) * (bloc >= 55 && v % 4 == 1 ? 1.5f : 1.0f);
            r.resonance = static_cast<float>(v % 6);
            r.brute = 0.1f + 0.05f * static_cast<float>(v % 5);
            r.gain = 6.0f - static_cast<float>(v % 13);
            r.etat = bloc >= 70 && bloc < 75 && v % 7 == 3 ? kEtatVoixSilence : kEtatVoixSonne;
            DecaleHistorique(banc.entree[v]);
            BufferAudio& fm = banc.modulation[0][v];
            BufferAudio& rm = banc.modulation[3][v];
            fm.Constante = v % 6 == 4 ? 0 : 1;
            rm.Constante = v == 12 && bloc >= 80 ? 0 : 1;
            for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                const auto t = static_cast<float>(bloc * kNbrEchSynthese + i);
                float x = 0.5f * std::sin(0.003f * static_cast<float>(v + 1) * t) + bruit(gen);
                if (v == 6 && bloc == 60 && i == 7) {
                    x = std::numeric_limits<float>::quiet_NaN();
                }
                if (v == 8 && bloc >= 90) {
                    x = std::numeric_limits<float>::infinity();
                }
                banc.entree[v].Echantillons[i] = x;
                fm.Echantillons[i] = fm.Constante != 0 ? 0.02f * static_cast<float>(v % 4) +
                                                             0.001f * static_cast<float>(bloc / 30)
                                                       : 0.03f * std::sin(0.02f * t);
                rm.Echantillons[i] = rm.Constante != 0 ? 0.1f : 0.2f * std::sin(0.01f * t);
            }
        }
        banc.Bloc();
        for (int64_t v = 0; v < kVoix; ++v) {
            y[v].insert(y[v].end(), banc.sortie[v]->Echantillons,
                        banc.sortie[v]->Echantillons + kNbrEchSynthese);
        }
    }
    return y;
}

bool MemesEchantillons(float a, float b) {
    return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
}

void CompareGroupes(const std::vector<int64_t>& types) {
    const auto seules = Rendu(false, types);
    const auto ensemble = Rendu(true, types);
    for (int64_t v = 0; v < kVoix; ++v) {
        size_t differents = 0;
        for (size_t i = 0; i < seules[v].size(); ++i) {
            differents += MemesEchantillons(ensemble[v][i], seules[v][i]) ? 0 : 1;
        }
        EXPECT_EQ(differents, 0u) << "voice " << v;
    }
    // Every voice is heard (over the blocks before the NaN and infinite inputs).
    for (int64_t v = 0; v < kVoix; ++v) {
        double energie = 0.0;
        for (size_t i = 0; i < 50 * kNbrEchSynthese; ++i) {
            energie += static_cast<double>(seules[v][i]) * static_cast<double>(seules[v][i]);
        }
        EXPECT_GT(energie, 1e-3) << "voice " << v;
    }
}

class FiltrageGroupes : public niveaux::ParNiveau {};

TEST_P(FiltrageGroupes, LadderHighPassBandPassAndNotchVoicesTogetherGiveWhatTheyGiveAlone) {
    CompareGroupes({kFiltreZalkPasseHaut, kFiltreZalkPasseBande, kFiltreZalkCoupeBande, kFiltreZalkPasseBas});
}

TEST_P(FiltrageGroupes, BiquadVoicesTogetherGiveWhatTheyGiveAlone) {
    CompareGroupes({kFiltreCloche, kFiltrePasseHaut, kFiltrePasseBas, kFiltrePasseBande, kFiltrePlateauHaut,
                    kFiltrePlateauBas, kFiltreCoupeBande, kFiltreNeutre, kFiltreZalkPasseBande});
}

NIVEAUX_INSTANCIE(FiltrageGroupes);

} // namespace
} // namespace filtrage
