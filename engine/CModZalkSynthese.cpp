// CModZalk::Synthese: one block of 44 samples of the instrument.
//
// ORDER. Modules run in a fixed order and read whatever their inputs hold when they run, so a
// cable from a module that runs later to one that runs earlier delivers the previous block (44
// samples late):
//   LFOs, sequencer, trigger delay, amplifier envelopes; the engine's control outputs; per voice
//   in use: voice state, pressure, state messages, glide, keyboard followers, filter and
//   oscillator frequencies; auxiliary envelopes; oscillators; filters; mixer; noise, formant,
//   ring modulator, frequency shifter, sample-and-holds, followers, amplifiers; the output
//   buses; the final-mix outputs (held within +-8, as a cable may feed them back); master
//   volume; the ceiling of +-8; pulse cells.
//
// VOICES. A voice sounds while either amplifier envelope is active (neither finished nor at
// rest). Silent voices cost two state queries; a voice that falls silent gets its envelopes put
// to rest and one last round of messages.
//
// BUSES. Bus k (k = 1, 2) renders while amplifier envelope k runs (the routing runs it while
// amplifier k's audio input is patched): the amplifier outputs of the sounding voices whose
// envelope k has not finished, weighted by their pan weights, are summed; then the filter bank
// (doubling the gains), the pan gains (times the dry gains of the effects that are on, gliding
// with a 10 ms time constant when they move by more than 1e-4), and the chorus or phaser and the
// delay, which add their wet signals. Bus 1 writes the outputs, bus 2 writes them when bus 1 did
// not render and adds to them otherwise.
//
// Recursive sums (voice sum, level follower, gliding gains) add and subtract 1e-25 to keep
// denormal numbers away.
#include "engine/BorneSignal.h"
#include "engine/CModZalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>

namespace {

constexpr float kAntiDenormal = 1e-25f;
constexpr float kEcartGain = 1e-4f;             // gains closer than this to their target take it at once
constexpr float kFrequenceSansClavier = 500.0f; // Hz, oscillators without keyboard tracking
constexpr float kFrequenceReference = 440.0f;   // Hz, the reference tone
constexpr float kNiveauReference = 0.25f;

// Envelope states that leave a voice silent.
bool AuRepos(int64_t etat) {
    return etat == CAdsr::ETAT_FIN_RELEASE || etat == CAdsr::ETAT_REPOS;
}

inline float Lisse(float courant, float cible, float coef) {
    float y = courant - (courant - cible) * coef;
    y += kAntiDenormal;
    y -= kAntiDenormal;
    return y;
}

} // namespace

void CModZalk::Synthese(float* gauche, float* droite) {
    if (Initialise == 0) {
        return;
    }
    // 1 to 4.
    LitActifs();
    ++Compte.Blocs;
    for (CLfo& l : Lfo) {
        l.GestionLfo();
    }
    Sequenceur.GestionSequenceur();
    DualTriggDelai.GestionDualTriggDelai();
    Adsr[0].GestionAdsr();
    Adsr[1].GestionAdsr();
    SortiesControle();

    // 5 to 7.
    SuiviSansClavier();
    for (int64_t v = 0; v < NbrVoix; ++v) {
        Voix(v);
    }
    for (int64_t k = kNbrVca; k < kNbrAdsr; ++k) {
        Adsr[k].GestionAdsr();
    }

    // 8 to 11.
    for (int64_t k = 0; k < kNbrOscillateurs; ++k) {
        if (On.Osc[k] != 0) {
            Oscillateurs[k].Synthese();
        }
    }
    for (int64_t f = 0; f < kNbrFiltres; ++f) {
        if (On.Filtre[f] != 0) {
            Filtres[f].Filtrage();
        }
    }
    SuperMixe.GestionSuperMixe();
    if (On.Noise != 0) {
        Noise.GestionNoise();
    }
    if (On.Formant != 0) {
        Formant.GestionFormant();
    }
    if (On.RingMod != 0) {
        RingMod.GestionRingMod();
    }
    if (On.Bodshift != 0) {
        Bodshift.GestionBodshift();
    }
    for (int64_t k = 0; k < kNbrSample; ++k) {
        if (On.Sample[k] != 0) {
            Samples[k].GestionSample();
        }
    }
    for (int64_t k = 0; k < kNbrSuiveurs; ++k) {
        if (On.Suiveur[k] != 0) {
            Suiveurs[k].GestionSuiveur();
        }
    }
    // Each amplifier after the first may take the first's shaping of a voice when it would
    // repeat it (both fed the same signal).
    for (int64_t k = 0; k < kNbrVca; ++k) {
        if (On.Vca[k] != 0) {
            Vca[k].GestionVca(k > 0 ? &Vca[0] : nullptr);
        }
    }

    // 12. The output buses, with the reference tone.
    for (Bus& b : Buses) {
        b.Ecrit = 0;
        std::fill_n(b.Buffer, NbrEchSynthese, 0.0f);
    }
    if (TonReference != 0 && Lfo[0].GetAdrTableSinus() != nullptr) {
        const float* table = Lfo[0].GetAdrTableSinus();
        const auto taille = static_cast<float>(Lfo[0].GetTailleTableSinus());
        const float pas = taille * InvFreqEch * kFrequenceReference;
        const bool bus1 = Adsr[0].OnOff() != 0, bus2 = Adsr[1].OnOff() != 0;
        for (int64_t i = 0; i < NbrEchSynthese; ++i) {
            PhaseReference += pas;
            while (PhaseReference > taille - 1.0f) {
                PhaseReference -= taille;
            }
            const auto j = static_cast<int64_t>(PhaseReference);
            const float f = PhaseReference - static_cast<float>(j);
            const float x = kNiveauReference * ((1.0f - f) * table[j] + f * table[j + 1]);
            if (bus1) {
                Buses[0].Buffer[i] = x;
            }
            if (bus2) {
                Buses[1].Buffer[i] = x;
            }
        }
    }
    for (int64_t b = 0; b < kNbrBus; ++b) {
        BusSortie(b, gauche, droite);
    }

    // 13 and 14. Silence when neither bus rendered; the final mix before the master volume.
    if (Buses[0].Ecrit == 0 && Buses[1].Ecrit == 0) {
        std::fill_n(gauche, NbrEchSynthese, 0.0f);
        std::fill_n(droite, NbrEchSynthese, 0.0f);
    }
    for (int c = 0; c < 2; ++c) {
        if (!Reference(kZfgLeft + c)) {
            continue;
        }
        BufferAudio& b = SortiesUniques[kZfgLeft + c - kNbrSortiesParVoix];
        DecaleHistorique(b);
        std::memcpy(b.Echantillons, c == 0 ? gauche : droite,
                    static_cast<size_t>(NbrEchSynthese) * sizeof(float));
        BorneSignal(b.Echantillons, NbrEchSynthese); // a cable may feed it back into an amplifier
    }

    // 15 and 16.
    VolumeGeneral(gauche, droite);
    Plafonne(gauche, droite);
    EffaceImpulsions();
}

void CModZalk::LitActifs() {
    for (int64_t k = 0; k < kNbrVca; ++k) {
        On.Vca[k] = Vca[k].OnOff();
    }
    On.Noise = Noise.OnOff();
    On.Formant = Formant.OnOff();
    On.RingMod = RingMod.OnOff();
    On.Bodshift = Bodshift.OnOff();
    for (int64_t k = 0; k < kNbrSample; ++k) {
        On.Sample[k] = Samples[k].OnOff();
    }
    for (int64_t k = 0; k < kNbrSuiveurs; ++k) {
        On.Suiveur[k] = Suiveurs[k].OnOff();
    }
    for (int64_t k = 0; k < kNbrLfo; ++k) {
        On.Lfo[k] = Lfo[k].OnOff();
    }
    for (int64_t f = 0; f < kNbrFiltres; ++f) {
        On.Filtre[f] = Filtres[f].OnOff();
    }
    for (int64_t k = 0; k < kNbrOscillateurs; ++k) {
        On.Osc[k] = Oscillateurs[k].OnOff();
    }
    // The modules switched on, each rendering once in this block (the LFOs run whatever their
    // flags, and the envelopes and the mixer always: the same in every block).
    const auto somme = [](const auto& flags) {
        return std::accumulate(std::begin(flags), std::end(flags), int64_t{0});
    };
    Compte.Modules += On.Noise + On.Formant + On.RingMod + On.Bodshift + somme(On.Vca) + somme(On.Sample) +
                      somme(On.Suiveur) + somme(On.Filtre) + somme(On.Osc);
}

// Wheel, external input and pads: smoothed values in their (single) records while referenced.
void CModZalk::SortiesControle() {
    const auto controle = [&](int slot, float& courant, float cible) {
        if (!Reference(slot)) {
            courant = 0.0f; // glides up from 0 when connected again
            return;
        }
        courant = courant - (courant - cible) * CoefRapide;
        BufferAudio& b = SortiesUniques[slot - kNbrSortiesParVoix];
        DecaleHistorique(b);
        std::fill_n(b.Echantillons, NbrEchSynthese, courant);
    };
    controle(kMolette, MoletteCourante, MoletteCible);
    LitEntreeExterne();
    for (int k = 0; k < 4; ++k) {
        controle(kPad2d1X + k, PadsCourants[k], PadsCibles[k]);
    }
}

// Oscillators without keyboard tracking: voice 0 at 500 Hz times their tuning factors.
void CModZalk::SuiviSansClavier() {
    for (int64_t k = 0; k < kNbrOscillateurs; ++k) {
        const ReglageOscillateur& o = ReglagesOsc[k];
        if (o.SuiviClavier != 0) {
            continue;
        }
        ParamOsc.Voie = 0;
        ParamOsc.Etat = kEtatVoixSonne;
        ParamOsc.Frequence =
            kFrequenceSansClavier * o.FacteurBend * o.FacteurGrossier * o.FacteurAccord * AccordGlobal;
        ParamOsc.Width = o.Largeur;
        ParamOsc.SyncOn = o.SyncOn;
        ParamOsc.ConstantBloc = o.ModeLfo;
        Oscillateurs[k].Parametrage(ParamOsc, COscillateur::kCmdVoix);
    }
}

// The frequency factor of sequencer row 1..4, 1 for no row.
float CModZalk::Accord(int64_t rangee) const {
    switch (rangee) {
    case 1:
        return Sequenceur.GetAccord1();
    case 2:
        return Sequenceur.GetAccord2();
    case 3:
        return Sequenceur.GetAccord3();
    case 4:
        return Sequenceur.GetAccord4();
    default:
        return 1.0f;
    }
}

void CModZalk::Voix(int64_t v) {
    // 1. Sounding while either amplifier envelope runs.
    const int64_t a = Adsr[0].SortieEtat(v);
    const int64_t b = Adsr[1].SortieEtat(v);
    bool change = false;
    if (!AuRepos(a) || !AuRepos(b)) {
        EtatVoix[v] = kEtatVoixSonne;
        change = true;
        ++Compte.VoixSonnantes;
    } else {
        if (EtatVoix[v] == kEtatVoixSonne) {
            EtatVoix[v] = kEtatVoixSilence;
            ParamEnv.Voie = v;
            for (CAdsr& e : Adsr) {
                e.Parametrage(ParamEnv, CAdsr::kCodeRepos);
            }
            change = true;
        }
        AfterTouchCourant[v] = AfterTouchCible[v] = 0.0f;
    }
    // 2. A voice that stayed silent costs nothing more.
    if (!change) {
        return;
    }

    // 3. Pressure.
    if (Reference(kAfterTouch)) {
        AfterTouchCourant[v] = AfterTouchCourant[v] - (AfterTouchCourant[v] - AfterTouchCible[v]) * CoefMoyen;
        BufferAudio& s = SortiesParVoix[kAfterTouch][v];
        DecaleHistorique(s);
        std::fill_n(s.Echantillons, NbrEchSynthese, AfterTouchCourant[v]);
    } else {
        AfterTouchCourant[v] = 0.0f;
    }

    // 4 to 6.
    EtatVoixModules(v, EtatVoix[v], false);
    Glisse(v);
    for (int64_t k = 1; k <= kNbrSuivisClavier; ++k) {
        if (Suivis[k - 1].SuitGlide != 0) {
            MajSuivitClavier(PositionGlide[v], v, k);
        } else if (Note[v] > 0) {
            MajSuivitClavier(static_cast<float>(Note[v]), v, k);
        }
    }

    // 7. Filter cutoffs. The mono and unison modes filter every voice, silent or not. A voice
    // that falls silent there is brought back to the filter a voice has before its first note (the
    // low-pass biquad, open at the top of the band): it no longer spends its silence running the
    // type it sounded with (the ladder steps twice per sample) on what its oscillators hold. Its
    // next note sends its settings again. The band width stays: it is the filter's, not the voice's.
    const bool repos = VoixPartagee != 0 && EtatVoix[v] != kEtatVoixSonne;
    for (int64_t f = 0; f < kNbrFiltres; ++f) {
        if (On.Filtre[f] == 0) {
            continue;
        }
        const ReglageFiltre& r = ReglagesFiltre[f];
        float coupure = AppliqueSuiviClavierFiltre(r.Coupure, r.ChoixKeyb, v);
        if (r.ChoixSeq >= 1 && r.ChoixSeq <= 4) {
            coupure *= Accord(r.ChoixSeq);
        }
        coupure = coupure * r.FacteurBend * AccordGlobal;
        ParamFiltre.Voie = v;
        ParamFiltre.Frequence = repos ? CFiltrage::kCoupureDepart : coupure;
        ParamFiltre.Resonance = repos ? 0.0f : r.Resonance;
        ParamFiltre.ValeurBrute = r.ValeurBrute;
        ParamFiltre.TypeFiltre = repos ? kFiltrePasseBas : r.Type;
        ParamFiltre.Gain = r.Gain;
        Filtres[f].Parametrage(ParamFiltre, kFiltrageReglageVoie);
        ParamFiltre.EtatVoie = EtatVoix[v];
        Filtres[f].Parametrage(ParamFiltre, kFiltrageEtatVoie);
    }

    // 8. Oscillator frequencies.
    for (int64_t k = 0; k < kNbrOscillateurs; ++k) {
        const ReglageOscillateur& o = ReglagesOsc[k];
        if (On.Osc[k] == 0 || o.SuiviClavier == 0) {
            continue;
        }
        float frequence = AppliqueSuiviClavierOsc(FrequenceClavier, o.ChoixKeyb, v);
        if (o.ChoixSeq >= 1 && o.ChoixSeq <= 4) {
            frequence *= Accord(o.ChoixSeq);
        }
        frequence =
            frequence * o.FacteurBend * o.FacteurGrossier * o.FacteurAccord * FacteurEcart[v] * AccordGlobal;
        // The mono and unison modes run every voice's oscillators, silent or not. A voice that
        // falls silent there is brought back to the frequency a voice has before its first note
        // (0, held at the oscillator's lowest): it no longer spends its silence generating edges
        // at the pitch of its last note. Its next note sends its pitch again.
        if (VoixPartagee != 0 && EtatVoix[v] != kEtatVoixSonne) {
            frequence = 0.0f;
        }
        ParamOsc.Voie = v;
        ParamOsc.Etat = EtatVoix[v];
        ParamOsc.Frequence = frequence;
        ParamOsc.Width = o.Largeur;
        ParamOsc.SyncOn = o.SyncOn;
        ParamOsc.ConstantBloc = o.ModeLfo;
        Oscillateurs[k].Parametrage(ParamOsc, COscillateur::kCmdVoix);
    }
}

// Moves the voice's glide position one step toward its note (or onto it).
void CModZalk::Glisse(int64_t v) {
    const auto note = static_cast<float>(Note[v]);
    if (Glide == 0 || PasGlide == 1.0f) {
        if (Note[v] > 0) {
            PositionGlide[v] = note;
        }
    } else if (PremiereNote[v] != 0) {
        PremiereNote[v] = 0;
        PositionGlide[v] = note;
    } else if (Note[v] > 0) {
        if (PositionGlide[v] < note) {
            PositionGlide[v] += PasGlide;
            if (PositionGlide[v] >= note) {
                PositionGlide[v] = note;
            }
        } else if (PositionGlide[v] > note) {
            PositionGlide[v] -= PasGlide;
            if (PositionGlide[v] <= note) {
                PositionGlide[v] = note;
            }
        }
    }
}

// ---- Output buses ----

void CModZalk::BusSortie(int64_t b, float* gauche, float* droite) {
    if (Adsr[b].OnOff() == 0) {
        return;
    }
    Bus& bus = Buses[b];
    float* x = bus.Buffer;
    const int64_t n = NbrEchSynthese;

    // 3. Voice sum: the sounding voices whose envelope on this amplifier still runs. A voice ends
    // on its bus when that envelope finishes, as a voice of one amplifier does when it falls
    // silent. The finished envelope holds its last block (below 1e-4) until the voice is put to
    // rest, which waits for the other amplifier: summed, that block would keep the finished
    // note's oscillators on the bus 80 dB down for as long as the other amplifier plays, and
    // forever on a voice that a gate of the patch holds (a note taken by such a voice before the
    // first block had shown it busy).
    const float* poids = b == 0 ? PoidsBus1 : PoidsBus2;
    for (int64_t v = 0; v < NbrVoix; ++v) {
        if (EtatVoix[v] != kEtatVoixSonne || AuRepos(Adsr[b].SortieEtat(v))) {
            continue;
        }
        const float* y = SortiesVca[b][v]->Echantillons;
        const float w = poids[v];
        for (int64_t i = 0; i < n; ++i) {
            float s = x[i] + y[i] * w;
            s += kAntiDenormal;
            s -= kAntiDenormal;
            x[i] = s;
        }
    }

    // 4. End-of-sound detector.
    if (Reference(kFin1Trigg + static_cast<int>(b))) {
        FinDeSon(b);
    }

    // 5. Filter bank.
    float facteur = 1.0f;
    if (bus.Resonnateur != 0) {
        Resonnateurs[b].Traitement(x, n);
        facteur = 2.0f;
    }

    // 6 and 7. Gains and the dry signal.
    Gains(bus, facteur, gauche, droite, b == 1 && Buses[0].Ecrit != 0);

    // 8 and 9.
    EffetsBus(b, gauche, droite);
    bus.Ecrit = 1;
}

// The gate of the bus's end-of-sound output opens while the fading bus passes between -70 and
// -75 dB after having been above -60 dB, and closes below -75 dB or above -60 dB.
void CModZalk::FinDeSon(int64_t b) {
    Bus& bus = Buses[b];
    int64_t resultat = 0;
    for (int64_t i = 0; i < NbrEchSynthese; ++i) {
        bus.NiveauFin = Lisse(bus.NiveauFin, std::fabs(bus.Buffer[i]), CoefNiveau);
        if (bus.NiveauFin < SeuilFin[2]) {
            bus.Sonne = 0;
            resultat = 1;
        }
        if (bus.NiveauFin < SeuilFin[1]) {
            if (bus.Sonne != 0) {
                resultat = 2;
            }
        } else if (bus.NiveauFin > SeuilFin[0]) {
            bus.Sonne = 1;
            resultat = 1;
        }
    }
    BufferAudio* sortie = SortiesParVoix[b == 0 ? kFin1Trigg : kFin2Trigg];
    if (resultat == 1 && bus.EtatTrigg != 0) {
        TriggOnOff(sortie, 0, VoixMono);
        bus.EtatTrigg = 0;
    } else if (resultat == 2 && bus.EtatTrigg == 0) {
        TriggOnOff(sortie, 1, VoixMono);
        bus.EtatTrigg = 1;
    }
}

void CModZalk::Gains(Bus& bus, float facteur, float* gauche, float* droite, bool ajoute) {
    float cibleG = bus.PanGaucheCible * facteur;
    float cibleD = bus.PanDroiteCible * facteur;
    if (bus.Delai != 0) {
        cibleG *= DryDelai;
        cibleD *= DryDelai;
    }
    if (bus.ChorusPhaser != 0) {
        cibleG *= DryEffet;
        cibleD *= DryEffet;
    }
    const float* x = bus.Buffer;
    const int64_t n = NbrEchSynthese;
    if (std::fabs(bus.PanGauche - cibleG) <= kEcartGain && std::fabs(bus.PanDroite - cibleD) <= kEcartGain) {
        bus.PanGauche = cibleG;
        bus.PanDroite = cibleD;
        for (int64_t i = 0; i < n; ++i) {
            const float g = x[i] * cibleG, d = x[i] * cibleD;
            gauche[i] = ajoute ? gauche[i] + g : g;
            droite[i] = ajoute ? droite[i] + d : d;
        }
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        bus.PanGauche = Lisse(bus.PanGauche, cibleG, CoefPanVolume);
        bus.PanDroite = Lisse(bus.PanDroite, cibleD, CoefPanVolume);
        const float g = x[i] * bus.PanGauche, d = x[i] * bus.PanDroite;
        gauche[i] = ajoute ? gauche[i] + g : g;
        droite[i] = ajoute ? droite[i] + d : d;
    }
}

// The bus's chorus or phaser and delay, adding their wet signals to the outputs. Each delay
// takes its bus's signal with the chorus or phaser's output: bus 1's delay the outputs (which
// hold bus 1 alone at that point), bus 2's delay its block plus the chorus or phaser's output.
void CModZalk::EffetsBus(int64_t b, float* gauche, float* droite) {
    const Bus& bus = Buses[b];
    const float* x = bus.Buffer;
    const int64_t n = NbrEchSynthese;
    const auto effet = [&](float* g, float* d) {
        if (ChorusChoisi != 0) {
            Chorus[b].Traitement(x, g, d, n);
        } else {
            Phasers[b].Traitement(x, g, d, n);
        }
    };
    if (bus.ChorusPhaser == 0) {
        if (bus.Delai != 0) {
            Delais[b].TraitementMono(x, gauche, droite, n);
        }
        return;
    }
    if (bus.Delai == 0) {
        effet(gauche, droite);
    } else if (b == 0) {
        effet(gauche, droite);
        Delais[b].TraitementStereo(gauche, droite, gauche, droite, n);
    } else {
        float* g = Temporaire[0];
        float* d = Temporaire[1];
        std::fill_n(g, n, 0.0f);
        std::fill_n(d, n, 0.0f);
        effet(g, d);
        for (int64_t i = 0; i < n; ++i) {
            gauche[i] += g[i];
            droite[i] += d[i];
            g[i] += x[i];
            d[i] += x[i];
        }
        Delais[b].TraitementStereo(g, d, gauche, droite, n);
    }
}

void CModZalk::VolumeGeneral(float* gauche, float* droite) {
    const int64_t n = NbrEchSynthese;
    if (std::fabs(Volume - VolumeCible) > kEcartGain) {
        for (int64_t i = 0; i < n; ++i) {
            Volume = Lisse(Volume, VolumeCible, CoefPanVolume);
            gauche[i] *= Volume;
            droite[i] *= Volume;
        }
        return;
    }
    Volume = VolumeCible;
    if (VolumeCible == 0.0f) {
        std::fill_n(gauche, n, 0.0f);
        std::fill_n(droite, n, 0.0f);
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        gauche[i] *= VolumeCible;
        droite[i] *= VolumeCible;
    }
}

// The last guard of the output: a patch whose gains stack up (levels, mixer gains and AM, effect
// gains, master volume) or whose feedback runs away is held within +-8 (+18 dBFS), and a sample
// that is no number becomes 0, so that no stored patch drives a host's mix beyond that. Samples
// within the ceiling pass untouched, bit for bit.
void CModZalk::Plafonne(float* gauche, float* droite) const {
    BorneSignal(gauche, NbrEchSynthese);
    BorneSignal(droite, NbrEchSynthese);
}

// Pulses last one block: cell 2 of every voice in use and cell 4 of voice 0 of every referenced
// trigger output.
void CModZalk::EffaceImpulsions() {
    for (int slot = 0; slot < kNbrSortiesTrigg; ++slot) {
        if (!Reference(slot)) {
            continue;
        }
        BufferAudio* s = SortiesParVoix[slot];
        for (int64_t v = 0; v < NbrVoix; ++v) {
            s[v].Trigg[kCelluleRetrigg] = 0;
        }
        s[0].Trigg[kCelluleRetriggGlobal] = 0;
    }
}

TravailMoteur CModZalk::Travail() const {
    TravailMoteur t = Compte;
    for (const COscillateur& o : Oscillateurs) {
        t.VoixOscillateurs += o.VoixGenerees();
    }
    for (const CFiltrage& f : Filtres) {
        t.VoixBiquads += f.VoixBiquadsFiltrees();
        t.VoixEchelles += f.VoixEchellesFiltrees();
    }
    for (int64_t b = 0; b < kNbrBus; ++b) {
        t.BlocsDelais += Delais[b].TranchesLues();
        t.BlocsChorus += Chorus[b].TranchesLues();
    }
    return t;
}
