// CFiltrage as an engine module: references and on flag, voice states, voice count, inputs,
// its own tables, and table reads for every argument the engine can hand it.
#include "BancFiltrage.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace filtrage {
namespace {

float Signal(int64_t v, int64_t i) {
    return static_cast<float>(std::sin(0.37 * static_cast<double>(i) + static_cast<double>(v)) +
                              0.5 * std::sin(2.1 * static_cast<double>(i)));
}

bool Nul(const BufferAudio& b) {
    for (int64_t i = -b.NbrEchGarde; i < b.NbrEchSynthese; ++i) {
        if (b.Echantillons[i] != 0.0f) {
            return false;
        }
    }
    return true;
}

TEST(FiltrageModule, ReferencesSwitchTheModuleAndReleaseLeavesZeroedOutputs) {
    BancFiltrage banc(44100.0f, 4); // holds 32 references, one per voice
    EXPECT_EQ(banc.filtre.OnOff(), 1);
    EXPECT_EQ(banc.sortie[0]->Constante, 0);
    EXPECT_EQ(banc.sortie[0]->Globale, 0);
    EXPECT_EQ(banc.sortie[0]->NbrEchGarde, kNbrEchGarde);
    EXPECT_EQ(banc.sortie[0]->NbrEchSynthese, kNbrEchSynthese);
    banc.Rend(440, Signal);
    EXPECT_FALSE(Nul(*banc.sortie[2]));
    for (int64_t v = 0; v < kNbrVoix - 1; ++v) {
        EXPECT_EQ(banc.filtre.LibereAdrOutput(v), kNbrVoix - 1 - v);
    }
    EXPECT_EQ(banc.filtre.OnOff(), 1);
    EXPECT_EQ(banc.filtre.LibereAdrOutput(kNbrVoix - 1), 0);
    EXPECT_EQ(banc.filtre.OnOff(), 0);
    for (BufferAudio* b : banc.sortie) {
        EXPECT_TRUE(Nul(*b));
    }
    // The count has no floor; a new reference switches the module on again.
    EXPECT_EQ(banc.filtre.LibereAdrOutput(0), -1);
    EXPECT_EQ(banc.filtre.GetAdrOutput(0), banc.sortie[0]);
    EXPECT_EQ(banc.filtre.OnOff(), 1);
}

TEST(FiltrageModule, SilentVoicesKeepTheirLastBlockUnlessEveryVoiceIsProcessed) {
    BancFiltrage banc(44100.0f, 2);
    banc.Rend(440, Signal);
    banc.reglage[1].etat = kEtatVoixSilence;
    const std::vector<float> dernier(banc.sortie[1]->Echantillons,
                                     banc.sortie[1]->Echantillons + kNbrEchSynthese);
    auto y = banc.Rend(440, Signal);
    for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
        EXPECT_EQ(banc.sortie[1]->Echantillons[i], dernier[i]);
    }

    banc.filtre.Parametrage(banc.param, kFiltrageToutesVoixOn);
    y = banc.Rend(440, [](int64_t v, int64_t i) { return Signal(v, i + 1000); });
    // Filtered again: the blocks differ from the frozen one.
    EXPECT_NE(std::vector<float>(y[1].begin(), y[1].begin() + kNbrEchSynthese), dernier);
    EXPECT_NE(std::vector<float>(y[1].end() - kNbrEchSynthese, y[1].end()), dernier);
    banc.filtre.Parametrage(banc.param, kFiltrageToutesVoixOff);
    const float fige = banc.sortie[1]->Echantillons[0];
    banc.Rend(440, Signal);
    EXPECT_EQ(banc.sortie[1]->Echantillons[0], fige);
}

TEST(FiltrageModule, VoiceCountIsLimitedTo32) {
    BancFiltrage banc(44100.0f, kNbrVoix);
    banc.param.NbrPolyphonie = 40;
    banc.filtre.Parametrage(banc.param, kFiltragePolyphonie);
    const auto y = banc.Rend(440, Signal);
    EXPECT_GT(fluxtest::rms(y[kNbrVoix - 1]), 0.1);
    // Voices beyond the count are left alone.
    banc.param.NbrPolyphonie = 4;
    banc.filtre.Parametrage(banc.param, kFiltragePolyphonie);
    const float fige = banc.sortie[10]->Echantillons[5];
    banc.Rend(440, Signal);
    EXPECT_EQ(banc.sortie[10]->Echantillons[5], fige);
}

TEST(FiltrageModule, GlobalInputServesEveryVoice) {
    BancFiltrage banc(44100.0f, 3);
    banc.entree[0].Globale = 1;
    const auto y = banc.Rend(880, [](int64_t v, int64_t i) { return v == 0 ? Signal(0, i) : 0.0f; });
    EXPECT_GT(fluxtest::rms(y[0]), 0.1);
    EXPECT_EQ(y[0], y[1]);
    EXPECT_EQ(y[0], y[2]);
}

TEST(FiltrageModule, UnboundInputDecaysFromTheCarriedSamples) {
    BancFiltrage banc(44100.0f, 1);
    banc.reglage[0] = {kFiltrePasseBas, 2000.0f, 0.0f};
    banc.Rend(880, [](int64_t, int64_t) { return 1.0f; });
    banc.filtre.LibereAdrInput(kFiltrageLocalAudio, 0);
    const auto y = banc.Rend(4400, [](int64_t, int64_t) { return 1.0f; });
    // The 40 samples still in the window come out, then the filter rings down to silence.
    for (int64_t i = 0; i < kRetard; ++i) {
        EXPECT_NEAR(y[0][static_cast<size_t>(i)], 1.0f, 1e-3f);
    }
    EXPECT_LT(std::fabs(y[0][static_cast<size_t>(kRetard) + 100]), 0.05f);
    EXPECT_LT(std::fabs(y[0].back()), 1e-6f);
}

TEST(FiltrageModule, OwnTablesMatchTheEngineTables) {
    // Without tables in its record the filter builds its own, with the same entries; it may be
    // released twice and initialised again.
    for (int64_t type = kFiltreCloche; type <= kFiltreZalkCoupeBande; ++type) {
        BancFiltrage moteur(48000.0f, 2), propre(48000.0f, 2, false);
        for (BancFiltrage* b : {&moteur, &propre}) {
            b->reglage[0] = {type, 700.0f, 3.0f, 0.4f, 5.0f};
            b->reglage[1] = {type, 3000.0f, 20.0f, 0.4f, -5.0f};
            b->BrancheModulation(kFiltrageLocalFm1, false, 0.0f);
            for (int64_t v = 0; v < 2; ++v) {
                for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                    b->Modulation(kFiltrageLocalFm1, v)[i] = 0.2f * std::sin(0.1f * static_cast<float>(i));
                }
            }
        }
        EXPECT_EQ(moteur.Rend(2200, Signal), propre.Rend(2200, Signal)) << "type " << type;
    }
    CFiltrage filtre;
    ParamFiltrage param;
    param.NbrPolyphonie = 3;
    param.TailleBloc = kNbrEchSynthese;
    param.TailleHistorique = kNbrEchGarde;
    ASSERT_EQ(filtre.Init(param, 2, 44100), 0);
    filtre.Fin();
    filtre.Fin();
    ASSERT_EQ(filtre.Init(param, 2, 44100), 0);
    filtre.Fin();
}

TEST(FiltrageModule, TableReadsStayInsideForAnyArgument) {
    // NaN, infinities and huge values on the modulation inputs, the audio input and the
    // settings: every table read stays inside its table (the sanitizers watch), and values that
    // reach the filter only through a table (FM, band width) leave its output finite.
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float valeurs[] = {kNan, kInf, -kInf, 1e30f, -1e30f, 3.0f, -3.0f, 2.9999f};
    for (float sr : {44100.0f, 96000.0f}) {
        for (bool constante : {true, false}) {
            BancFiltrage banc(sr, 12);
            banc.BrancheModulation(kFiltrageLocalFm1, constante, 0.0f);
            banc.BrancheModulation(kFiltrageLocalFm2, constante, 0.0f);
            for (int64_t v = 0; v < 12; ++v) {
                banc.reglage[v] = {kFiltreCloche + v, 1000.0f, 10.0f, 0.5f, 6.0f};
            }
            for (float x : valeurs) {
                SCOPED_TRACE(::testing::Message()
                             << "rate " << sr << ", FM " << x << ", constant " << constante);
                for (int64_t v = 0; v < 12; ++v) {
                    std::fill_n(banc.Modulation(kFiltrageLocalFm1, v), kNbrEchSynthese, x);
                    std::fill_n(banc.Modulation(kFiltrageLocalFm2, v), kNbrEchSynthese, x == x ? -x : x);
                }
                const auto y = banc.Rend(440, Signal);
                for (int64_t v = 0; v < 12; ++v) {
                    for (float e : y[v]) {
                        ASSERT_TRUE(std::isfinite(e)) << "type " << banc.reglage[v].type;
                    }
                }
            }
        }
        // Width: the band width reaches the edges through the 8^x table only.
        for (float x : valeurs) {
            BancFiltrage banc(sr, 2);
            banc.reglage[0] = {kFiltreZalkPasseBande, 1000.0f, 0.0f, x};
            banc.reglage[1] = {kFiltreZalkCoupeBande, 1000.0f, 0.0f, x};
            for (const auto& y : banc.Rend(440, Signal)) {
                for (float e : y) {
                    ASSERT_TRUE(std::isfinite(e)) << "width " << x;
                }
            }
        }
        // Everything else: the sanitizers only.
        for (float x : valeurs) {
            BancFiltrage banc(sr, 16);
            banc.Amounts(1.0f, 1.0f, 1.0f, 1.0f);
            banc.BrancheModulation(kFiltrageLocalRm, false, x);
            banc.BrancheModulation(kFiltrageLocalFm3, false, x);
            for (int64_t v = 0; v < 16; ++v) {
                banc.reglage[v] = {v, x, x, x, x};
            }
            banc.Rend(440, [x](int64_t, int64_t i) { return i % 7 == 0 ? x : 0.5f; });
            for (int64_t v = 0; v < 16; ++v) {
                banc.reglage[v] = {v, 1000.0f, 20.0f, 0.5f, x};
            }
            banc.Rend(440, Signal);
        }
    }
}

} // namespace
} // namespace filtrage
