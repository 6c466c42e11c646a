// The module handlers of the mixer and the modulation sources: the sixteen-channel mixer, the noise
// filters, the two sample-and-hold modules, the ring modulator, the frequency shifter, the formant
// filter and its vowel; the two LFOs, the sequencer (clock, steps and buttons), the trigger delay
// and the four envelope followers. Like the others (CDuzirazModules.cpp), each recomputes its whole
// module from the stored values and re-sends its commands in a fixed order.
//
// Two handlers keep or read state beyond the stored values:
// - The vowel asks the engine for the four formant bands the vowel gave them and stores them as
//   the bands' parameters (and tells the editor), so a saved patch carries them. Not while the
//   whole record is re-applied (a chunk or a preset): the record already holds the bands it was
//   saved with, maybe set by hand after the vowel, and they are sent right after it.
// - The sequencer's buttons act on a change of side of 0.5 (a press and a release each act once),
//   remembered in sequencerButtonLatch. The set-step buttons also select the sequencer row last
//   chosen with a set-row button (the engine takes the row with the step).
//
// The sample-and-hold modules' rate-modulation input has no parameter: its depth is fixed at 1
// (the rate times 8 per unit of modulation), written before each of their commands.
#include "plugin/CDuziraz.h"

#include "parameters/ParameterConversions.h"
#include "parameters/ParameterModel.h"
#include "parameters/Troncature.h"
#include "plugin/CDuzirazModules.h"

using namespace ModulesDuziraz;
using C = ParameterConversions;

namespace {

// Depth of a sample-and-hold module's rate-modulation input.
constexpr float kProfondeurFmSample = 1.0f;
// Tempo given to a module that runs free of the host tempo.
constexpr float kTempoLibre = 120.0f;
// First index of each formant band's three settings (frequency, gain, width) and three
// modulation amounts (FM, gain, width); band b adds 3b.
constexpr int kFormantReglages = 318;
constexpr int kFormantAmounts = 330;
constexpr int kNbrBandesFormant = 4;

// The latch of a sequencer button: 358 on, 359 off, 368..370 set row, 371..378 set step.
int LatchBouton(int index) {
    return index == 358 ? 0 : (index == 359 ? 1 : index - 366);
}

} // namespace

// ---- Mixer, noise, sample-and-hold, ring modulator, frequency shifter, formant filter ----

void CDuziraz::ParametresMixeurModulateurs(int index) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };

    // Mixer channel m = 1..16: gain 189+m, AM 205+m, link 524+m (m >= 2), clip 540+m, invert 556+m.
    int m = 0;
    if (index >= 190 && index <= 205) {
        m = index - 189;
    } else if (index >= 206 && index <= 221) {
        m = index - 205;
    } else if (index >= 526 && index <= 540) {
        m = index - 524;
    } else if (index >= 541 && index <= 556) {
        m = index - 540;
    } else if (index >= 557 && index <= 572) {
        m = index - 556;
    }
    if (m != 0) {
        param.Canal = m - 1;
        param.Niveau = C::ParamTodBVol(v(189 + m));
        param.Clip = SousMoitie(v(540 + m));
        param.Etat = SousMoitie(v(556 + m)); // inverted
        Commande(kCmdMixeNiveau);
        param.Niveau = C::ParamToNiveau(v(205 + m));
        Commande(kCmdMixeAm);
        param.Clip = m == 1 ? 0 : SousMoitie(v(524 + m)); // linked to the channel before
        Commande(kCmdMixeLink);
        return;
    }

    if (index == 222 || index == 223) {
        param.FreqPasseBas = C::ParamToFreq(v(223));
        param.FreqPasseHaut = C::ParamToFreq(v(222));
        Commande(kCmdNoise);
        return;
    }

    if ((index >= 302 && index <= 305) || index == 379 || index == 380) {
        const int s = (index == 302 || index == 303 || index == 379) ? 0 : 1;
        param.Rate = 10.0f * C::ParamToLowFreq(v(302 + 2 * s));
        param.Portamento = C::ParamToMilliSec(v(303 + 2 * s));
        param.Clip = SousMoitie(v(379 + s)); // on a trigger rather than its clock
        param.Amount[0] = kProfondeurFmSample;
        Commande(kCmdSample1 + s);
        return;
    }

    if ((index >= 306 && index <= 309) || index == 390) {
        param.Rate = C::ParamToFreqRing(v(306));
        param.Niveau = v(307);
        param.Amount[0] = C::ParamToNiveau(v(308));
        param.Amount[1] = C::ParamToNiveau(v(309));
        param.Etat = SousMoitie(v(390)); // oversampled
        Commande(kCmdRingMod);
        return;
    }

    if ((index >= 310 && index <= 314) || index == 389) {
        param.Niveau = v(311);
        param.Range = 1 + Tranche(v(389), kCinquiemes);
        param.Rate = C::ParamToFreqbod(v(310), static_cast<long>(param.Range));
        for (int j = 0; j < 3; ++j) {
            param.Amount[j] = C::ParamToNiveau(v(312 + j));
        }
        Commande(kCmdBodshift);
        return;
    }

    if ((index >= 318 && index <= 329) || (index >= 330 && index <= 341)) {
        const int b = (index <= 329 ? index - kFormantReglages : index - kFormantAmounts) / 3;
        const int r = kFormantReglages + 3 * b;
        const int a = kFormantAmounts + 3 * b;
        param.Canal = b;
        param.Frequence = C::ParamToFreq(v(r));
        param.Gain = C::ParamTodBGain(v(r + 1));
        param.Resonance = C::ParamToResonnance(v(r + 2));
        for (int j = 0; j < 3; ++j) {
            param.Amount[j] = C::ParamToNiveau(v(a + j));
        }
        Commande(kCmdFormantBande);
        return;
    }

    if (index == 316 || index == 317) {
        param.Etat = 1;
        param.ValeurBrute = v(316);
        param.Amount[3] = C::ParamToNiveau(v(317));
        Commande(kCmdVoyelle);
        if (reapplicationPatch) {
            // The whole record is being applied: the stored bands come next and are sent as they
            // were saved, so nothing is written back.
            return;
        }
        // The engine now holds the vowel's bands: they become the bands' stored settings.
        for (int b = 0; b < kNbrBandesFormant; ++b) {
            float frequence = 0.0f, gain = 0.0f, largeur = 0.0f;
            moteur.GetFormantFilter(b, &frequence, &gain, &largeur);
            const int r = kFormantReglages + 3 * b;
            ParameterModel::SetParameter(*record, r, C::FreqToParam(frequence));
            ParameterModel::SetParameter(*record, r + 1, C::dBGainToParam(gain));
            ParameterModel::SetParameter(*record, r + 2, C::ResonnanceToParam(largeur));
        }
        if (editeur != nullptr) {
            // The four frequencies, then the four gains, then the four widths.
            for (int reglage = 0; reglage < 3; ++reglage) {
                for (int b = 0; b < kNbrBandesFormant; ++b) {
                    const int i = kFormantReglages + 3 * b + reglage;
                    editeur->setParameter(i, v(i));
                }
            }
        }
    }
}

// ---- LFOs, sequencer, trigger delay, envelope followers ----

void CDuziraz::ParametresLfoSequenceur(int index) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };

    // LFO l = 1, 2: rate, width, start delay, fade-in, FM and PWM amounts at 224 + 6(l-1), rate
    // mode at 384 + l: slow (a twentieth), normal, or on the host tempo.
    if ((index >= 224 && index <= 235) || index == 385 || index == 386) {
        const int l = index >= 385 ? index - 384 : 1 + (index - 224) / 6;
        const int b = 224 + 6 * (l - 1);
        param.WidthLfo = C::ParamToWidth(v(b + 1));
        param.DelaiLfo = C::ParamToMilliSecDelai(v(b + 2));
        param.FadeLfo = C::ParamToMilliSec(v(b + 3));
        param.Amount[0] = C::ParamToNiveau(v(b + 4));
        param.Amount[1] = C::ParamToNiveau(v(b + 5));
        switch (Tranche(v(384 + l), kTiers)) {
        case 0:
            param.Rate = 0.05f * C::ParamToLowFreq(v(b));
            param.Tempo = kTempoLibre;
            param.SyncTempo = 0;
            break;
        case 1:
            param.Rate = C::ParamToLowFreq(v(b));
            param.Tempo = kTempoLibre;
            param.SyncTempo = 0;
            break;
        default:
            param.RatioSync[0] = static_cast<int64_t>(C::ParamToSyncLfo(v(b)));
            param.Tempo = static_cast<float>(hostTempo);
            param.SyncTempo = 1;
            param.Rate = C::ParamToLowFreq(v(b));
            break;
        }
        Commande(kCmdLfo1 + l - 1);
        return;
    }

    // Sequencer clock and rows: rate 236, row glides 237..240, gate time 241, FM amount 242,
    // direction 387, tempo sync 388, what row 4 outputs 718.
    if ((index >= 236 && index <= 242) || index == 387 || index == 388 || index == 718) {
        param.Amount[0] = C::ParamToNiveau(v(242));
        param.Rate = C::ParamToLowFreq(v(236));
        for (int j = 0; j < 4; ++j) {
            param.Lissage[j] = C::ParamToMilliSec(v(237 + j));
        }
        param.TempsSustain = 0.25f * C::ParamToMilliSecDelaiSte(v(241));
        param.TypeSortie4 = Tranche(v(718), kDouziemes);
        if (v(388) < 0.5f) {
            param.RatioSync[0] = static_cast<int64_t>(C::ParamToSyncLfo(v(236)));
            param.Tempo = static_cast<float>(hostTempo);
            param.SyncTempo = 1;
        } else {
            param.Tempo = kTempoLibre;
            param.SyncTempo = 0;
        }
        param.Progression = DesMoitie(v(387)); // back and forth
        Commande(kCmdSeqHorloge);
        return;
    }

    // Sequencer step k = 1..8: outputs of rows 1..3 at 249 + 3(k-1), next step 359 + k, wait, tie
    // and repeat at 722 + 4(k-1) (the fourth index of each four is a cable).
    int k = 0;
    if (index >= 249 && index <= 272) {
        k = 1 + (index - 249) / 3;
    } else if (index >= 360 && index <= 367) {
        k = index - 359;
    } else if (index >= 722 && index <= 752 && (index - 722) % 4 != 3) {
        k = 1 + (index - 722) / 4;
    }
    if (k != 0) {
        const int s = 249 + 3 * (k - 1);
        const int a = 722 + 4 * (k - 1);
        param.Pas = k - 1;
        // By tenth: -1 the following step, then steps 0..7, then 8 a random one.
        param.SuivantPas = Tranche(v(359 + k), kDixiemes) - 1;
        param.LiaisonPas = SousMoitie(v(a + 1));
        param.RepetPas = SousMoitie(v(a + 2));
        param.AttentePas = TronqueEntier(7.0f * v(a) + 1.5f); // 1..8 clock ticks
        for (int r = 0; r < 3; ++r) {
            param.SortiePas[r] = 2.0f * v(s + r) - 1.0f;
        }
        Commande(kCmdSeqPas);
        return;
    }

    // Sequencer buttons.
    if (index == 358 || index == 359 || (index >= 368 && index <= 378)) {
        std::atomic<int64_t>& latch = sequencerButtonLatch[LatchBouton(index)];
        const float x = v(index);
        if (latch.load() != 0 && x < 0.5f) {
            latch.store(0);
        } else if (latch.load() == 0 && x > 0.5f) {
            latch.store(1);
        } else {
            return;
        }
        if (index != 358) {
            ParameterModel::SetParameter(*record, index, 1.0f);
        }
        if (index == 358) {
            Commande(kCmdSeqStart);
        } else if (index == 359) {
            Commande(kCmdSeqStop);
        } else if (index <= 370) {
            param.Pas = index - 368;
            ligneSequenceur = param.Pas;
            Commande(kCmdSeqLigne);
        } else {
            param.Pas = index - 371;
            param.Canal = ligneSequenceur;
            Commande(kCmdSeqAllerAuPas);
        }
        return;
    }

    if (index >= 707 && index <= 709) {
        param.TempsDelaiTrigg[0] = C::ParamToMilliSecDelai(v(707));
        param.TempsDelaiTrigg[1] = C::ParamToMilliSecDelai(v(708));
        param.ModeDelaiTrigg = Tranche(v(709), kTiers);
        Commande(kCmdTriggDelai);
        return;
    }

    // Envelope follower f = 1..4: time 294 + 2(f-1), threshold 295 + 2(f-1), range 757 + f (the
    // short range divides the time by ten).
    int f = 0;
    if (index >= 294 && index <= 301) {
        f = 1 + (index - 294) / 2;
    } else if (index >= 758 && index <= 761) {
        f = index - 757;
    }
    if (f != 0) {
        const float temps = C::ParamToMilliSecSuiveur(v(294 + 2 * (f - 1)));
        if (v(757 + f) < 0.5f) {
            param.Etat = 0;
            param.TempsAttaque = 0.1f * temps;
        } else {
            param.Etat = 1;
            param.TempsAttaque = temps;
        }
        param.Seuil = C::ParamTodBVol(v(295 + 2 * (f - 1)));
        Commande(kCmdSuiveur1 + f - 1);
    }
}
