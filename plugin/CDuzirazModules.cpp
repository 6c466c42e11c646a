// The module handlers' dispatch of setParameter: which group of module parameters each stored
// index belongs to. Each handler recomputes the engine fields of its module from the stored values
// in the patch record and re-sends the module's commands, in a fixed order, whichever of the
// module's parameters changed; a field of the engine record that a handler does not write keeps
// what the previous command left in it.
//
// Here: the envelopes and amplifiers, the oscillators, the filters and keyboard followers, the
// output effects, and the play mode and performance controls. The mixer, the modulators, the LFOs,
// the sequencer, the trigger delay and the envelope followers are in CDuzirazModulateurs.cpp.
#include "plugin/CDuziraz.h"

#include "parameters/ParameterConversions.h"
#include "parameters/ParameterModel.h"
#include "plugin/CDuzirazModules.h"

namespace {

struct Plage {
    int premier;
    int dernier;
    int groupe; // CDuziraz::Groupe as an int
};

// Index runs of each group.
constexpr int E = 1, O = 2, F = 3, M = 4, L = 5, S = 6, J = 7;
// clang-format off
constexpr Plage kPlages[] = {
    // Envelopes and amplifiers.
    {0, 39, E}, {354, 355, E}, {425, 452, E},
    // Oscillators.
    {61, 159, O}, {391, 408, O}, {496, 522, O},
    // Filters and keyboard followers.
    {40, 60, F}, {409, 411, F}, {453, 464, F}, {468, 495, F},
    // Mixer, noise, sample-and-hold, ring modulator, frequency shifter, formant filter.
    {190, 223, M}, {302, 314, M}, {316, 341, M}, {379, 380, M}, {389, 390, M}, {526, 572, M},
    // LFOs, sequencer, trigger delay, envelope followers.
    {224, 242, L}, {249, 272, L}, {294, 301, L}, {358, 378, L}, {385, 388, L}, {707, 709, L},
    {718, 718, L}, {722, 724, L}, {726, 728, L}, {730, 732, L}, {734, 736, L}, {738, 740, L},
    {742, 744, L}, {746, 748, L}, {750, 752, L}, {758, 761, L},
    // Output effects.
    {161, 189, S}, {273, 293, S}, {346, 353, S}, {384, 384, S}, {424, 424, S}, {524, 525, S},
    // Play mode and performance.
    {160, 160, J}, {243, 248, J}, {315, 315, J}, {342, 345, J}, {356, 357, J}, {381, 383, J},
};
// clang-format on

} // namespace

CDuziraz::Groupe CDuziraz::GroupeDe(int index) {
    for (const Plage& p : kPlages) {
        if (index >= p.premier && index <= p.dernier) {
            return static_cast<Groupe>(p.groupe);
        }
    }
    return Groupe::Aucun;
}

void CDuziraz::AppliqueModule(Groupe groupe, int index) {
    switch (groupe) {
    case Groupe::EnveloppesAmplis:
        ParametresEnveloppesAmplis(index);
        break;
    case Groupe::Oscillateurs:
        ParametresOscillateurs(index);
        break;
    case Groupe::FiltresSuivis:
        ParametresFiltresSuivis(index);
        break;
    case Groupe::MixeurModulateurs:
        ParametresMixeurModulateurs(index);
        break;
    case Groupe::LfoSequenceur:
        ParametresLfoSequenceur(index);
        break;
    case Groupe::EffetsSortie:
        ParametresEffetsSortie(index);
        break;
    case Groupe::JeuPerformance:
        ParametresJeuPerformance(index);
        break;
    case Groupe::Aucun:
        break;
    }
}

using namespace ModulesDuziraz;
using C = ParameterConversions;

namespace {

// Filter types of the first family, by seventh of the type parameter.
constexpr int64_t kTypesFamille1[] = {6, 7, 10, 5, 9, 8, 4};
// Filter types of the other families.
constexpr int64_t kTypeFamille2 = 12, kTypeFamille3 = 13, kTypeFamille4Bas = 15, kTypeFamille4Haut = 14;
// Keyboard follower's glide and bend tracking, by third of the choice.
constexpr int64_t kSuiviTiers[] = {1, 2, 0};

} // namespace

// ---- Envelopes and amplifiers ----

void CDuziraz::ParametresEnveloppesAmplis(int index) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };
    if ((index >= 0 && index <= 5) || index == 425 || index == 426 || (index >= 8 && index <= 13) ||
        index == 427 || index == 428) {
        // Amplifier envelope of VCA1 or VCA2.
        const int k = (index <= 5 || index == 425 || index == 426) ? 0 : 1;
        const int b = 8 * k;
        param.TempsAttaque = C::ParamToMilliSec(v(b + 0));
        param.TempsSlop = C::ParamToMilliSec(v(b + 1));
        param.TempsDecay = C::ParamToMilliSec(v(b + 2));
        param.TempsRelease = C::ParamToMilliSecRelease(v(b + 3));
        param.NiveauSlop = v(b + 4);
        param.NiveauSustain = v(b + 5);
        param.ModeEnveloppe = 1;
        param.Bouclage = SousMoitie(v(425 + 2 * k));
        param.RetriggEnveloppe = DesMoitie(v(426 + 2 * k));
        param.Etat = v(b + 3) == 1.0f ? 1 : 0; // release held at its maximum
        Commande(kCmdEnvVca1 + k);
        return;
    }
    if (index == 6 || index == 7 || index == 354 || index == 14 || index == 15 || index == 355) {
        const int k = (index == 6 || index == 7 || index == 354) ? 0 : 1;
        EnvoieVca(k);
        param.Amount[0] = C::ParamToNiveau(v(7 + 8 * k));
        Commande(kCmdVcaAm1 + k);
        return;
    }
    // Auxiliary envelope k = 1..6: attack, decay, release, sustain at 16 + 4(k-1); slope time,
    // slope level, loop and retrigger at 429 + 4(k-1). Their slope is fixed: the stored slope time
    // becomes 0 and the slope level 1 (the editor is not told).
    int k = 0;
    if (index >= 16 && index <= 39) {
        k = 1 + (index - 16) / 4;
    } else if (index >= 429 && index <= 452) {
        k = 1 + (index - 429) / 4;
    } else {
        return;
    }
    const int a = 16 + 4 * (k - 1);
    const int s = 429 + 4 * (k - 1);
    ParameterModel::SetParameter(*record, s, 0.0f);
    ParameterModel::SetParameter(*record, s + 1, 1.0f);
    param.TempsAttaque = C::ParamToMilliSec(v(a));
    param.TempsSlop = C::ParamToMilliSec(v(s));
    param.TempsDecay = C::ParamToMilliSec(v(a + 1));
    param.TempsRelease = C::ParamToMilliSecRelease(v(a + 2));
    param.Seuil = 0.0f;
    param.NiveauPic = 1.0f;
    param.NiveauSlop = v(s + 1);
    param.NiveauSustain = v(a + 3);
    param.NiveauFin = 0.0f;
    param.ModeEnveloppe = 1;
    param.Bouclage = SousMoitie(v(s + 2));
    param.RetriggEnveloppe = DesMoitie(v(s + 3));
    Commande(kCmdEnvAux1 + k - 1);
}

// Level (with the resonator's volume when the bus's resonator is on) and soft clip of VCA k + 1.
void CDuziraz::EnvoieVca(int k) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };
    param.Volume = C::ParamTodBVol(v(6 + 8 * k));
    if (v(352 + k) < 0.5f) {
        param.Volume += C::ParamTodBVol(v(189));
    }
    param.Clip = SousMoitie(v(354 + k));
    Commande(kCmdVca1 + k);
}

// ---- Oscillators ----

void CDuziraz::ParametresOscillateurs(int index) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };
    int n = 0; // 1..9
    enum { Accord, Fm, Pwm, Seq } genre = Accord;
    if (index >= 61 && index <= 159) {
        n = 1 + (index - 61) / 11;
        const int r = (index - 61) % 11;
        genre = r <= 3 ? Accord : (r <= 8 ? Fm : Pwm);
    } else if (index >= 391 && index <= 408) {
        n = index <= 399 ? index - 390 : index - 399;
    } else if (index >= 496 && index <= 522) {
        n = 1 + (index - 496) / 3;
        genre = (index - 496) % 3 == 1 ? Seq : Accord;
    } else {
        return;
    }
    const int b = 61 + 11 * (n - 1);
    param.Index = n - 1;
    switch (genre) {
    case Accord: {
        param.Width = C::ParamToWidth(v(b));
        param.Tune = C::ParamToFineTune(v(b + 1));
        // The engine reads these two as positions in its 25-entry tuning tables.
        param.Transpose = PositionTable(v(b + 2));
        param.Accord = PositionTable(v(b + 3));
        // Footage by sixth of the range; the lowest is the LFO range with its own tune factor.
        param.Range = Tranche(v(390 + n), kSixiemes);
        if (param.Range == 0) {
            param.Tune = C::ParamToFineTuneLfo(v(b + 1));
        }
        param.RangeAccord = SousMoitie(v(498 + 3 * (n - 1)));
        param.SyncOn = v(399 + n) < 0.5f ? 2 : 1;
        // Keyboard choice by sixth: the first is no tracking (the follower choice is left as it
        // was), the others followers 0..4.
        const int64_t q = Tranche(v(496 + 3 * (n - 1)), kSixiemes);
        param.SuiviClavier = q == 0 ? 0 : 1;
        if (q != 0) {
            param.ChoixKeyb = q - 1;
        }
        Commande(kCmdOscillateur);
        break;
    }
    case Fm:
        for (int j = 0; j < 5; ++j) {
            param.Amount[j] = C::ParamToNiveau(v(b + 4 + j));
        }
        Commande(kCmdOscFm);
        break;
    case Pwm:
        param.Amount[0] = C::ParamToNiveau(v(b + 9));
        param.Amount[1] = C::ParamToNiveau(v(b + 10));
        Commande(kCmdOscPwm);
        break;
    case Seq:
        param.ChoixSeq = Tranche(v(497 + 3 * (n - 1)), kCinquiemes);
        Commande(kCmdOscSeq);
        break;
    }
}

// ---- Filters and keyboard followers ----

void CDuziraz::ParametresFiltresSuivis(int index) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };
    if (index >= 468 && index <= 495) {
        const int f = 1 + (index - 468) / 7;
        const int b = 468 + 7 * (f - 1);
        param.PivotSuivi = C::ParamToNote(v(b + 2));
        param.SeuilSuivi = C::ParamToNote(v(b));
        param.SeuilInfTrig = C::ParamToNote(v(b + 3));
        param.SeuilSupTrig = C::ParamToNote(v(b + 4));
        param.PenteSuivi = C::ParamToPenteFreq(v(b + 1));
        param.PitchBendSuivi = kSuiviTiers[Tranche(v(b + 6), kTiers)];
        param.PortamentoSuivi = kSuiviTiers[Tranche(v(b + 5), kTiers)];
        Commande(kCmdSuivi1 + f - 1);
        return;
    }
    int n = 0;
    enum { Principal, Seq, Modulation } genre = Principal;
    if (index >= 40 && index <= 60) {
        n = 1 + (index - 40) / 7;
        genre = (index - 40) % 7 <= 2 ? Principal : Modulation;
    } else if (index >= 409 && index <= 411) {
        n = index - 408;
    } else if (index >= 453 && index <= 464) {
        n = 1 + (index - 453) / 4;
        const int r = (index - 453) % 4;
        genre = r <= 1 ? Principal : (r == 2 ? Seq : Modulation);
    } else {
        return;
    }
    const int b = 40 + 7 * (n - 1);
    const int c = 453 + 4 * (n - 1);
    switch (genre) {
    case Principal: {
        param.Frequence = C::ParamToFreq(v(b));
        param.Resonance = C::ParamToResonnance(v(b + 1));
        param.ValeurBrute = v(b + 1);
        // The family by quarter, then (first and last family) the type.
        const float t = v(408 + n);
        switch (Tranche(v(c), kQuarts)) {
        case 0:
            param.TypeFiltre = kTypesFamille1[Tranche(t, kSeptiemes)];
            break;
        case 1:
            param.TypeFiltre = kTypeFamille2;
            break;
        case 2:
            param.TypeFiltre = kTypeFamille3;
            break;
        default:
            param.TypeFiltre = t < 0.5f ? kTypeFamille4Bas : kTypeFamille4Haut;
            break;
        }
        param.Gain = C::ParamTodBGain(v(b + 2));
        param.ChoixKeyb = Tranche(v(c + 1), kCinquiemes);
        Commande(kCmdFiltre1 + n - 1);
        break;
    }
    case Seq:
        param.ChoixSeq = Tranche(v(c + 2), kCinquiemes);
        Commande(kCmdFiltreSeq1 + n - 1);
        break;
    case Modulation:
        param.Amount[0] = C::ParamToNiveau(v(b + 3));
        param.Amount[1] = C::ParamToNiveau(v(b + 4));
        param.Amount[2] = C::ParamToNiveau(v(b + 5));
        param.Amount[3] = C::ParamToNiveau(v(c + 3)); // the spare amount
        param.Amount[4] = C::ParamToNiveau(v(b + 6)); // resonance modulation
        Commande(kCmdFiltreAmounts1 + n - 1);
        break;
    }
}

// ---- Output effects ----

void CDuziraz::ParametresEffetsSortie(int index) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };
    if (index == 161 || index == 162) {
        param.GainGauche = v(161);
        param.GainDroite = v(162);
        Commande(kCmdPanDroite);
        param.GainGauche = 1.0f - v(161);
        param.GainDroite = 1.0f - v(162);
        Commande(kCmdPanGauche);
        return;
    }
    if (index == 189) {
        // The resonator's volume reaches the engine only in the level of a bus whose resonator is on.
        for (int k = 0; k < 2; ++k) {
            if (v(352 + k) < 0.5f) {
                EnvoieVca(k);
            }
        }
        return;
    }
    if ((index >= 163 && index <= 188) || index == 352 || index == 353 || index == 524 || index == 525) {
        // Every band of both buses, then both amplifiers. Band 1's quality is at 524, band 14's at
        // 525, the others at 176 + band.
        for (int bus = 0; bus < 2; ++bus) {
            param.RoutageVca = SousMoitie(v(352 + bus));
            for (int bande = 0; bande < 14; ++bande) {
                const int qualite = bande == 0 ? 524 : (bande == 13 ? 525 : 176 + bande);
                param.Index = bande;
                param.QualBande = v(qualite);
                param.GainBande = C::ParamTodBGain(v(163 + bande));
                Commande(kCmdResonnateur1 + bus);
            }
        }
        EnvoieVca(0);
        EnvoieVca(1);
        return;
    }
    if ((index >= 273 && index <= 280) || index == 350 || index == 351 || index == 384) {
        param.RoutageVca = SousMoitie(v(350));
        param.TempsDelai[0] = C::ParamToMilliSecDelaiSte(v(273));
        param.TempsDelai[1] = C::ParamToMilliSecDelaiSte(v(274));
        param.NiveauDelai[0] = C::ParamTodBVol(v(275));
        param.NiveauDelai[1] = C::ParamTodBVol(v(276));
        param.CrossDelai[0] = C::ParamTodBVol(v(277));
        param.CrossDelai[1] = C::ParamTodBVol(v(278));
        param.Wet = C::ParamTodBVol(v(280));
        param.Dry = C::ParamTodBVol(v(279));
        if (v(384) < 0.5f) {
            // On the host tempo: the two times become tempo ratios (the free ones are kept).
            param.RatioSync[0] = static_cast<int64_t>(C::ParamToSyncLfo(v(273)));
            param.RatioSync[1] = static_cast<int64_t>(C::ParamToSyncLfo(v(274)));
            param.Tempo = static_cast<float>(hostTempo);
            param.SyncTempo = 1;
        } else {
            param.Tempo = 120.0f;
            param.SyncTempo = 0;
        }
        Commande(kCmdDelai1);
        param.RoutageVca = SousMoitie(v(351));
        Commande(kCmdDelai2);
        return;
    }
    if ((index >= 281 && index <= 285) || index == 287 || index == 348) {
        param.Type = Tranche(v(348), kTiers);
        param.Profondeur = v(281);
        param.Sweep = C::ParamToMilliSecDelaiChor(v(282));
        param.RateEffet = C::ParamToLowFreqChor(v(283));
        param.RateStereo = 0.1f * C::ParamToLowFreqChor(v(284));
        param.ProfStereo = v(285);
        param.Wet = C::ParamTodBVol(v(287));
        Commande(kCmdChorus1);
        Commande(kCmdChorus1 + 1);
        return;
    }
    if ((index >= 288 && index <= 293) || index == 349) {
        param.Type = v(349) < 0.5f ? 6 : 12; // stages
        param.Wet = C::ParamTodBVol(v(291));
        param.Sweep = C::ParamToFreq(v(288));
        param.Profondeur = v(292);
        param.RateEffet = C::ParamToLowFreqChor(v(290));
        param.ProfStereo = v(293);
        param.Resonance = v(289);
        Commande(kCmdPhaser1);
        Commande(kCmdPhaser1 + 1);
        return;
    }
    if (index == 286 || index == 346 || index == 347) {
        param.RoutageVca = SousMoitie(v(346));
        param.Dry = C::ParamTodBVol(v(286));
        Commande(kCmdChorusPhaser1);
        param.RoutageVca = SousMoitie(v(347));
        Commande(kCmdChorusPhaser1 + 1);
        return;
    }
    if (index == 424) {
        param.Etat = SousMoitie(v(424)); // 1 chorus, 0 phaser
        Commande(kCmdChoixChorus);
    }
}

// ---- Play mode and performance ----

void CDuziraz::ParametresJeuPerformance(int index) {
    const auto v = [this](int i) { return ParameterModel::GetParameter(*record, i); };
    switch (index) {
    case 160:
    case 357:
    case 382:
    case 383:
        param.Legato = SousMoitie(v(382));
        param.RetriggClavier = DesMoitie(v(383));
        param.RoutageVca = DesMoitie(v(357)); // glide on
        param.Portamento = C::ParamToMilliSec(v(160));
        Commande(kCmdGlide);
        break;
    case 381:
    case 315: {
        // Mono gives the detune to the oscillators' and filters' drift and a fixed 0.1 to the voice
        // spread; unison and poly the other way round. The play mode itself goes last. The bounds
        // are single-precision thirds.
        const float p = v(381);
        const bool mono = p < 1.0f / 3.0f;
        if (index == 381) {
            param.Polyphonie = mono ? 0 : (p < 2.0f / 3.0f ? 1 : 2);
        }
        param.Tune = v(315);
        Commande(mono ? kCmdDerive : kCmdEcart);
        param.Tune = 0.1f;
        Commande(mono ? kCmdEcart : kCmdDerive);
        if (index == 381) {
            Commande(kCmdModeJeu);
        }
        break;
    }
    case 243:
        param.PitchBend = 2.0f * v(243) - 1.0f;
        Commande(kCmdPitchBend);
        break;
    case 244:
        param.Molette = v(244);
        Commande(kCmdMolette);
        break;
    case 245:
    case 246:
    case 247:
    case 248:
        for (int j = 0; j < 4; ++j) {
            param.Amount[j] = v(245 + j);
        }
        Commande(kCmdPads);
        break;
    case 344:
    case 345:
        param.BenderOsc = v(344); // the engine holds its position within its bend table
        param.BenderFiltre = 15.0f * v(345) + 1.0f;
        Commande(kCmdBenderRange);
        break;
    case 356:
        param.Etat = SousMoitie(v(356));
        Commande(kCmdReference);
        break;
    case 342:
    case 343:
        param.Tune = C::ParamToFineTune(v(343));
        param.Niveau = C::ParamTodBGain(v(342));
        Commande(kCmdGeneral);
        break;
    default:
        break;
    }
}
