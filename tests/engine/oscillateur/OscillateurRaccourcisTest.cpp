// COscillateur's shortcuts give, to the bit, what the plain work gives: every output record of
// every voice, history included, over a script that plugs and unplugs outputs and inputs, stops
// and restarts a voice, moves widths, hard-syncs a voice, switches low-frequency mode and
// changes the rate. The per-block shortcuts (rings left alone once a whole turn of sweeps has
// cleared them, unplugged modulation skipped, fixed-size copies) against the plain per-block
// work; the free run between edges (counted ahead to the threshold crossing) and the rewind's
// slots taken several at once against the full step at every sample, at low, middle and
// extreme pitches.
#include "BancOscillateur.h"
#include "engine/ReglagesEssai.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using bancosc::Banc;
using bancosc::Source;

constexpr int64_t kVoix = 4;
constexpr int64_t kSorties[] = {COscillateur::kSortieScie,     COscillateur::kSortieCarre,
                                COscillateur::kSortieTriangle, COscillateur::kSortieSinus,
                                COscillateur::kSortieSynchro,  COscillateur::kSortieTrigg};

constexpr float kFrequencesMoyennes[kVoix] = {110.0f, 440.0f, 1000.0f, 3000.0f};

// Every value of every output record (history and block), as bits, after every block, with the
// test switch `seam` (ReglagesEssai::OscillateurSansRaccourcis or OscillateurPasParPas) set to `plain`.
// Voices 1 and 3 read their sines from the start when `sinus`, else only their ramps and pulses.
std::vector<uint64_t> Script(bool ReglagesEssai::*seam, bool plain, int64_t rate,
                             const float (&frequences)[kVoix] = kFrequencesMoyennes, bool sinus = true) {
    GardeEssai garde;
    sEssai.*seam = plain;
    Banc banc(rate, kVoix);
    COscillateur& osc = banc.Osc;
    banc.Derive(2e-5f, 0.02f); // the pitch moves a little every block
    const float largeurs[kVoix] = {0.3f, 0.5f, 0.1f, 0.0f};
    for (int64_t v = 0; v < kVoix; ++v) {
        banc.Voies[static_cast<size_t>(v)].Frequence = frequences[v];
        banc.Voies[static_cast<size_t>(v)].Width = largeurs[v];
    }
    banc.Voies[2].SyncOn = 1;

    // Records: every one taken once for its address; the ones read at the start keep it.
    BufferAudio* records[std::size(kSorties)][kVoix];
    const auto prend = [&](int64_t sortie, int64_t v) { osc.GetAdrOutput(sortie, v); };
    const auto rend = [&](int64_t sortie, int64_t v) { osc.LibereAdrOutput(sortie, v); };
    for (int64_t v = 0; v < kVoix; ++v) {
        prend(COscillateur::kSortieScie, v);
    }
    prend(COscillateur::kSortieSinus, 0);
    if (sinus) {
        prend(COscillateur::kSortieSinus, 1);
        prend(COscillateur::kSortieSinus, 3);
    }
    prend(COscillateur::kSortieSynchro, 0);
    for (size_t s = 0; s < std::size(kSorties); ++s) {
        for (int64_t v = 0; v < kVoix; ++v) {
            records[s][v] = osc.GetAdrOutput(kSorties[s], v);
            rend(kSorties[s], v);
        }
    }
    osc.SetAdrBufferModulation(COscillateur::kEntreeSync, records[4][0], 2); // voice 0 syncs voice 2

    auto fm = Source::Modulation(0.0f, 0);
    auto pwm = Source::Modulation(0.2f, 1);
    std::vector<uint64_t> bits;
    for (int64_t b = 0; b < 240; ++b) {
        switch (b) {
        case 20: // voices 1 and 3 run on for their sines
        case 30:
            rend(COscillateur::kSortieScie, 1);
            rend(COscillateur::kSortieScie, 3);
            break;
        case 23: // back within a turn of sweeps
        case 45: // back after more than a turn
            prend(COscillateur::kSortieScie, 1);
            prend(COscillateur::kSortieScie, 3);
            break;
        case 50:
            prend(COscillateur::kSortieTriangle, 3);
            prend(COscillateur::kSortieCarre, 2);
            prend(COscillateur::kSortieTrigg, 0);
            break;
        case 60: // into the last voice too, whose pass leaves the sums behind
            osc.SetAdrBufferModulation(COscillateur::kEntreeFm1, &fm->Record, 1);
            osc.SetAdrBufferModulation(COscillateur::kEntreeFm1, &fm->Record, 3);
            break;
        case 80:
            osc.LibereAdrInput(COscillateur::kEntreeFm1, 1);
            osc.LibereAdrInput(COscillateur::kEntreeFm1, 3);
            break;
        case 85:
            osc.SetAdrBufferModulation(COscillateur::kEntreePwm1, &pwm->Record, 3);
            break;
        case 95:
            osc.LibereAdrInput(COscillateur::kEntreePwm1, 3);
            break;
        case 100:
            banc.ModeLfo(1);
            break;
        case 110:
            rend(COscillateur::kSortieSinus, 0);
            break;
        case 120:
            banc.ModeLfo(0);
            break;
        case 125:
            prend(COscillateur::kSortieSinus, 0);
            break;
        case 130:
            banc.Voies[2].Etat = kEtatVoixSilence;
            break;
        case 140:
            banc.Voies[2].Etat = kEtatVoixSonne;
            break;
        case 150:
            banc.Voies[1].Width = 0.25f;
            break;
        case 160:
            prend(COscillateur::kSortieSynchro, 3);
            break;
        case 175:
            osc.ChgtFreq(static_cast<float>(rate == 44100 ? 96000 : 44100));
            break;
        default:
            break;
        }
        for (int64_t i = -kNbrEchGarde; i < kNbrEchSynthese; ++i) { // FM varying within the block
            fm->Record.Echantillons[i] = 0.05f * static_cast<float>((b * 7 + i) % 11) / 11.0f;
        }
        banc.Bloc(kVoix);
        for (const auto& sortie : records) {
            for (const BufferAudio* r : sortie) {
                for (int64_t i = -r->NbrEchGarde; i < r->NbrEchSynthese; ++i) {
                    if (r->Echantillons != nullptr) {
                        bits.push_back(std::bit_cast<uint32_t>(r->Echantillons[i]));
                    }
                    if (r->Trigg != nullptr) {
                        bits.push_back(static_cast<uint64_t>(r->Trigg[i]));
                    }
                }
            }
        }
    }
    return bits;
}

// The first value where two scripts differ (their size when they agree).
size_t PremiereDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return i;
}

TEST(OscillateurRaccourcis, LeRenduEgaleAuBitLeTravailComplet) {
    for (int64_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const std::vector<uint64_t> plein = Script(&ReglagesEssai::OscillateurSansRaccourcis, true, rate);
        // The script renders: saw, square, triangle, sine, sync positions and gates move.
        size_t nonNuls = 0;
        for (uint64_t x : plein) {
            nonNuls += x != 0 ? 1 : 0;
        }
        EXPECT_GT(nonNuls, plein.size() / 4);
        const std::vector<uint64_t> raccourcis =
            Script(&ReglagesEssai::OscillateurSansRaccourcis, false, rate);
        ASSERT_EQ(raccourcis.size(), plein.size());
        EXPECT_EQ(PremiereDifference(raccourcis, plein), plein.size());
    }
}

// Middle pitches; then a sub-audio voice (low-frequency mode at blocks 100..120), a low bass and
// two near the top of the range (edges a few samples apart, several per block).
TEST(OscillateurRaccourcis, LaCourseLibreEgaleAuBitLePasComplet) {
    constexpr float kExtremes[kVoix] = {0.5f, 25.0f, 9000.0f, 19500.0f};
    for (const auto* frequences : {&kFrequencesMoyennes, &kExtremes}) {
        for (bool sinus : {false, true}) {
            for (int64_t rate : {44100, 48000, 96000}) {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz, first voice at " << (*frequences)[0] << " Hz, sines " << sinus);
                const auto seam = &ReglagesEssai::OscillateurPasParPas;
                const std::vector<uint64_t> plein = Script(seam, true, rate, *frequences, sinus);
                const std::vector<uint64_t> libre = Script(seam, false, rate, *frequences, sinus);
                ASSERT_EQ(libre.size(), plein.size());
                EXPECT_EQ(PremiereDifference(libre, plein), plein.size());
            }
        }
    }
}

} // namespace
