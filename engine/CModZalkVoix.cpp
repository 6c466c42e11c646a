// CModZalk: voices, notes and keyboard followers.
//
// VOICE CHOICE (poly). A voice is free (gate off, silent), gated (gate on, sounding), releasing
// (gate off, sounding, amplifier envelope 1 in release or just finished, and so is amplifier
// envelope 2 when amplifier 2 runs) or free again once rendering finds both amplifier envelopes
// at rest. A new note takes, while at most `LimiteRelease` voices release: the lowest free voice;
// else a releasing voice that holds the same note (the one longest in release); else the voice
// longest in release; else the voice gated longest (largest active counter of amplifier envelope
// 1, the lowest voice on ties); else voice 0. With more voices releasing than the limit, only the
// same-note and longest-releasing rules apply (then voice 0).
//
// MONO AND UNISON. Voice 0 plays the last note. A note played while a key holds voice 0 pushes
// the sounding note on a stack of 30 (a push onto a full stack replaces its top: the newest held
// notes are kept); releasing the sounding note returns to the top of the stack without a new
// gate. In unison every voice in use follows voice 0.
//
// KEYBOARD FOLLOWERS. Follower k turns a voice's pitch p (note or glide position) into a position
// in the semitone table (1017 entries s^(i - 508)):
//     d = p - pivot when p > threshold, else threshold - pivot
//     position = 508 + slope d,   output value = clamp(slope d / pivot, -1, 1)
// so the ratio s^(slope d) follows the pitch above the threshold and holds below it. Every
// oscillator and filter chooses a follower (or none) and multiplies its frequency by the ratio
// at the voice's position; positions are held within the table whatever the settings.
#include "engine/CModZalk.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// Envelope states the voice choice reads.
constexpr int64_t kEnvRelease = CAdsr::ETAT_RELEASE;
constexpr int64_t kEnvFinRelease = CAdsr::ETAT_FIN_RELEASE;

bool EnRelease(int64_t etat) {
    return etat == kEnvRelease || etat == kEnvFinRelease;
}

int64_t LimiteNote(int64_t note) {
    return std::clamp(note, CModZalk::kNoteMin, CModZalk::kNoteMax);
}

int64_t LimiteVelocite(int64_t velocite) {
    return std::clamp(velocite, int64_t{0}, CModZalk::kNbrVelocites - 1);
}

// Sub-command of both LFOs: a note starts on the voice (delay and fade restart).
constexpr int64_t kCodeRelanceLfo = CLfo::kCodeRelance;

} // namespace

// ---- Gates ----

int64_t CModZalk::Gate(int slot, int64_t voix) const {
    const int64_t* cellules = SortiesParVoix[slot][voix].Trigg;
    return cellules == nullptr ? 0 : cellules[kCelluleGate];
}

void CModZalk::TriggOnOff(BufferAudio* sortie, int64_t on, int64_t voix) {
    if (sortie == nullptr || !contrat::VoieValide(voix) || sortie[voix].Trigg == nullptr ||
        sortie[0].Trigg == nullptr) {
        return;
    }
    int64_t* cellules = sortie[voix].Trigg;
    int64_t* global = sortie[0].Trigg;
    if (on != 0) {
        if (cellules[kCelluleGate] == 1) {
            cellules[kCelluleRetrigg] = 1;
        } else {
            cellules[kCelluleGate] = 1;
            cellules[kCelluleRetrigg] = 0;
        }
        if (global[kCelluleGateGlobale] == 1) {
            global[kCelluleRetriggGlobal] = 1;
        }
        global[kCelluleGateGlobale] = 1;
        return;
    }
    cellules[kCelluleGate] = 0;
    cellules[kCelluleRetrigg] = 0;
    for (int64_t v = 0; v < NbrVoix; ++v) {
        if (sortie[v].Trigg[kCelluleGate] != 0) {
            return;
        }
    }
    global[kCelluleGateGlobale] = 0;
    global[kCelluleRetriggGlobal] = 0;
}

int64_t CModZalk::GetToucheEnfoncee(int64_t voix) const {
    if (Initialise == 0 || !contrat::VoieValide(voix)) {
        return 0;
    }
    return Gate(kTriggClavier, voix);
}

// ---- Starting and releasing voices ----

void CModZalk::RelanceLfo(int64_t voix) {
    ParamLfos.Voie = voix;
    for (CLfo& l : Lfo) {
        l.Parametrage(ParamLfos, kCodeRelanceLfo);
    }
}

void CModZalk::DemarreVoix(int64_t voix, int64_t note) {
    Note[voix] = note;
    TriggOnOff(SortiesParVoix[kTriggClavier], 1, voix);
    TriggOnOff(SortiesParVoix[kTriggOffClavier], 0, voix);
    for (int64_t k = 1; k <= kNbrSuivisClavier; ++k) {
        TriggSuivitClavier(note, voix, k);
    }
    RelanceLfo(voix);
}

// Key release of one voice: keyboard gate off, key-release gate on, range triggers off.
void CModZalk::RelacheVoix(int64_t voix) {
    TriggOnOff(SortiesParVoix[kTriggClavier], 0, voix);
    TriggOnOff(SortiesParVoix[kTriggOffClavier], 1, voix);
    for (int k = 0; k < kNbrSuivisClavier; ++k) {
        TriggOnOff(SortiesParVoix[kTriggSuivit1 + k], 0, voix);
    }
}

void CModZalk::RemplitVelocite(int64_t voix, float gain) {
    if (!Reference(kVelocite)) {
        return;
    }
    std::fill_n(SortiesParVoix[kVelocite][voix].Echantillons, NbrEchSynthese, gain);
}

// ---- Poly ----

void CModZalk::NoteOnPolyphonique(const ParamModZalk& p) {
    const int64_t n = LimiteNote(p.Note);
    const float gain = TableVelocite[LimiteVelocite(p.Velocite)];

    // 1. Releasing voices: how many, the longest in release, the same note longest in release.
    const bool ampli2 = Vca[1].OnOff() != 0;
    int64_t nbrRelease = 0;
    int64_t releaseMax = 0, releaseMemeMax = 0;
    int64_t voixRelease = -1, voixMemeNote = -1;
    for (int64_t v = 0; v < NbrVoix; ++v) {
        if (Gate(kTriggClavier, v) != 0 || EtatVoix[v] != kEtatVoixSonne) {
            continue;
        }
        if (ampli2 && !EnRelease(Adsr[1].SortieEtat(v))) {
            continue;
        }
        if (!EnRelease(Adsr[0].SortieEtat(v))) {
            continue;
        }
        ++nbrRelease;
        const int64_t q = Adsr[0].SortieCompteurRelease(v);
        if (q > releaseMax) {
            releaseMax = q;
            voixRelease = v;
        }
        if (Note[v] == n && q > releaseMemeMax) {
            releaseMemeMax = q;
            voixMemeNote = v;
        }
    }

    // 2. The choice.
    int64_t choix = -1;
    if (LimiteRelease >= nbrRelease) {
        for (int64_t v = 0; v < NbrVoix && choix < 0; ++v) {
            if (Gate(kTriggClavier, v) == 0 && EtatVoix[v] != kEtatVoixSonne) {
                choix = v;
            }
        }
        if (choix < 0) {
            choix = voixMemeNote >= 0 ? voixMemeNote : voixRelease;
        }
        if (choix < 0) {
            int64_t actifMax = 0;
            for (int64_t v = 0; v < NbrVoix; ++v) {
                const int64_t a = Adsr[0].SortieCompteurActif(v);
                if (a > actifMax) {
                    actifMax = a;
                    choix = v;
                }
            }
        }
    } else {
        choix = voixMemeNote >= 0 ? voixMemeNote : voixRelease;
    }
    if (choix < 0) {
        choix = 0;
    }

    // 3 to 5.
    GainVelocite[choix] = gain;
    RemplitVelocite(choix, gain);
    DemarreVoix(choix, n);
    ToucheTenue[choix] = 1;
    PremiereNote[VoixMono] = 1;
}

void CModZalk::NoteOffPolyphonique(const ParamModZalk& p) {
    if (p.Note < 0) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            ToucheTenue[v] = 0;
            if (Pedale == 0) {
                RelacheVoix(v);
            }
        }
        return;
    }
    const int64_t n = LimiteNote(p.Note);
    // Keys still down (counting stops at 2): the release gate opens only for the last one.
    int64_t gates = 0;
    for (int64_t v = 0; v < NbrVoix && gates < 2; ++v) {
        if (Gate(kTriggClavier, v) != 0) {
            ++gates;
        }
    }
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        if (Note[v] != n) {
            continue;
        }
        ToucheTenue[v] = 0;
        if (Pedale != 0) {
            continue;
        }
        TriggOnOff(SortiesParVoix[kTriggClavier], 0, v);
        if (gates < 2) {
            TriggOnOff(SortiesParVoix[kTriggOffClavier], 1, v);
        }
        for (int k = 0; k < kNbrSuivisClavier; ++k) {
            TriggOnOff(SortiesParVoix[kTriggSuivit1 + k], 0, v);
        }
    }
}

// ---- Mono and unison ----

void CModZalk::NoteOnMonophonique(const ParamModZalk& p) {
    const int64_t m = VoixMono;
    const int64_t n = LimiteNote(p.Note);
    const float gain = TableVelocite[LimiteVelocite(p.Velocite)];

    // 1. Legato: a key holds the mono voice, whose amplifier envelope has not let go.
    const auto tient = [&](int64_t k) {
        const int64_t etat = Adsr[k].SortieEtat(m);
        return Vca[k].OnOff() != 0 && !EnRelease(etat);
    };
    const bool legato = (tient(0) || tient(1)) && Gate(kTriggClavier, m) == 1;

    // 2. The sounding note goes on the stack. With the pedal down the count stays, so the slot
    // above the stack takes it; a full stack replaces its top with it.
    if (legato) {
        const int64_t slot =
            Pedale == 0 ? std::min(NbrNotesPileCourant, kNbrNotesPile - 1) : NbrNotesPileCourant;
        PileNotes[slot] = Note[m];
        PileGains[slot] = GainVelocite[m];
        if (Pedale == 0) {
            NbrNotesPileCourant = std::min(NbrNotesPileCourant + 1, kNbrNotesPile);
        }
    }

    // 3.
    GainVelocite[m] = gain;

    if (legato) {
        // 4. New pitch; gates again only when the keyboard retriggers.
        Note[m] = n;
        for (int64_t v = 1; v < NbrVoix && Unisson != 0; ++v) {
            GainVelocite[v] = GainVelocite[m];
            Note[v] = n;
        }
        if (RetriggClavier == 0) {
            for (int64_t v = 0; v < (Unisson != 0 ? NbrVoix : 1); ++v) {
                TriggOnOff(SortiesParVoix[kTriggClavier], 1, v);
                TriggOnOff(SortiesParVoix[kTriggOffClavier], 0, v);
                for (int64_t k = 1; k <= kNbrSuivisClavier; ++k) {
                    TriggSuivitClavier(n, v, k);
                }
                RelanceLfo(v);
            }
        }
    } else {
        // 5. A new note.
        if (Legato == 0) {
            PremiereNote[m] = 1;
        }
        DemarreVoix(m, n);
        ToucheTenue[m] = 1;
        for (int64_t v = 1; v < NbrVoix && Unisson != 0; ++v) {
            if (Legato == 0) {
                PremiereNote[v] = 1;
            }
            GainVelocite[v] = GainVelocite[m];
            DemarreVoix(v, n);
            ToucheTenue[v] = 1;
        }
    }

    // 6.
    RemplitVelocite(m, GainVelocite[m]);
    for (int64_t v = 1; v < NbrVoix && Unisson != 0; ++v) {
        RemplitVelocite(v, GainVelocite[m]);
    }
}

void CModZalk::NoteOffMonophonique(const ParamModZalk& p) {
    const int64_t m = VoixMono;
    // 1. Every note, or no key on the mono voice: everything released, stack emptied.
    if (p.Note < 0 || Gate(kTriggClavier, m) != 1) {
        ReinitialiseClavier();
        return;
    }
    const int64_t n = LimiteNote(p.Note);
    const int64_t voixUnisson = Unisson != 0 ? NbrVoix : 1;

    if (n != Note[m]) {
        // 2. A held note leaves the stack.
        for (int64_t i = 0; i < NbrNotesPileCourant; ++i) {
            if (PileNotes[i] == n) {
                PileNotes[i] = kPasDeNote;
            }
        }
        CompactePile();
        return;
    }
    if (NbrNotesPileCourant == 0) {
        // 3. The last key: release.
        for (int64_t v = 0; v < voixUnisson; ++v) {
            ToucheTenue[v] = 0;
            if (Pedale == 0) {
                RelacheVoix(v);
                Note[v] = kPasDeNote;
            }
        }
        return;
    }
    // 4. Back to the top of the stack, without a new gate.
    const int64_t haut = NbrNotesPileCourant - 1;
    if (PileNotes[haut] != n) {
        GainVelocite[m] = PileGains[haut];
        Note[m] = PileNotes[haut];
        RemplitVelocite(m, GainVelocite[m]);
        for (int64_t v = 1; v < voixUnisson; ++v) {
            Note[v] = Note[m];
            GainVelocite[v] = GainVelocite[m];
            RemplitVelocite(v, GainVelocite[m]);
        }
    }
    PileNotes[haut] = kPasDeNote;
    CompactePile();
}

void CModZalk::CompactePile() {
    int64_t i = 0;
    while (i < NbrNotesPileCourant) {
        if (PileNotes[i] != kPasDeNote) {
            ++i;
            continue;
        }
        for (int64_t j = i; j < NbrNotesPileCourant; ++j) {
            PileNotes[j] = PileNotes[j + 1];
            PileGains[j] = PileGains[j + 1];
        }
        PileNotes[NbrNotesPileCourant] = kPasDeNote;
        --NbrNotesPileCourant;
    }
}

void CModZalk::ReinitialiseClavier() {
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        RelacheVoix(v);
        PileNotes[v] = kPasDeNote;
        Note[v] = kPasDeNote;
        ToucheTenue[v] = 0;
    }
    NbrNotesPileCourant = 0;
}

// ---- Voice count and play mode ----

void CModZalk::ProgPolyphonique(int64_t n) {
    n = std::clamp(n, int64_t{1}, kNbrVoix);
    NbrVoix = n;
    LimiteRelease = n - 1;

    // The set-voice-count sub-command to one module or each module of an array.
    const auto envoie = [n](auto& param, int64_t code, auto& modules) {
        param.NbrPolyphonie = n;
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(modules)>>) {
            for (auto& m : modules) {
                m.Parametrage(param, code);
            }
        } else {
            modules.Parametrage(param, code);
        }
    };
    envoie(ParamFiltre, kFiltragePolyphonie, Filtres);
    envoie(ParamOsc, COscillateur::kCmdNbrVoix, Oscillateurs);
    envoie(ParamEnv, CAdsr::kCodeNbrPolyphonie, Adsr);
    envoie(ParamAmpli, CVca::kCodeNbrPolyphonie, Vca);
    envoie(ParamMixe, CSuperMixe::kCodeNbrPolyphonie, SuperMixe);
    envoie(ParamTriggDelai, CDualTriggDelai::kCodeNbrPolyphonie, DualTriggDelai);
    envoie(ParamBruit, CNoise::kCodeNbrPolyphonie, Noise);
    envoie(ParamSuivi, CSuiveur::kCodeNbrPolyphonie, Suiveurs);
    envoie(ParamSampleHold, CSample::kCodeNbrPolyphonie, Samples);
    envoie(ParamForm, CFormant::kCodeNbrPolyphonie, Formant);
    envoie(ParamRing, CRingMod::kCodeNbrPolyphonie, RingMod);
    envoie(ParamBod, CBodshift::kCodeNbrPolyphonie, Bodshift);
    envoie(ParamLfos, CLfo::kCodeNbrPolyphonie, Lfo);
    envoie(ParamSeq, CSequenceur::kCodeNbrPolyphonie, Sequenceur);
}

void CModZalk::ModeJeu(int64_t mode) {
    if (mode == kModeMono || mode == kModeUnisson || mode == kModePoly) {
        const bool poly = mode == kModePoly;
        ProgPolyphonique(mode == kModeMono ? 1 : NbrVoixDemandees);
        Poly = poly ? 1 : 0;
        Unisson = mode == kModeUnisson ? 1 : 0;
        VoixPartagee = poly ? 0 : 1;
        // Mono and unison render every voice in use, sounding or not.
        for (COscillateur& o : Oscillateurs) {
            o.Parametrage(ParamOsc, poly ? COscillateur::kCmdToutesVoixOff : COscillateur::kCmdToutesVoixOn);
        }
        SuperMixe.Parametrage(ParamMixe,
                              poly ? CSuperMixe::kCodeVoiesSonnantes : CSuperMixe::kCodeToutesVoies);
        for (CVca& v : Vca) {
            v.Parametrage(ParamAmpli, poly ? CVca::kCodeVoiesSonnantes : CVca::kCodeToutesVoies);
        }
        for (CFiltrage& f : Filtres) {
            f.Parametrage(ParamFiltre, poly ? kFiltrageToutesVoixOff : kFiltrageToutesVoixOn);
        }
        Sequenceur.SetUnisson(Unisson);
    }
    Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodeStop);
    ReinitialiseClavier();
}

// ---- Keyboard followers ----

void CModZalk::ReglageSuivi(int64_t k, const ParamModZalk& p) {
    SuiviClavier& s = Suivis[k - 1];
    s.Seuil = p.SeuilSuivi;
    s.Pivot = p.PivotSuivi;
    s.Pente = p.PenteSuivi;
    s.TriggBas = p.SeuilInfTrig;
    s.TriggHaut = p.SeuilSupTrig;
    s.SuitGlide = p.PortamentoSuivi != 0 ? 1 : 0;
    s.DemiTons = p.PortamentoSuivi != 0 && p.PortamentoSuivi != 1 ? 1 : 0;
    s.SuitBend = p.PitchBendSuivi != 0 ? 1 : 0;
    s.SigneBend = p.PitchBendSuivi == 0 || p.PitchBendSuivi == 1 ? 1.0f : -1.0f;
}

void CModZalk::ReglageBend(float bend) {
    const auto facteur = [&](int64_t h, float base) {
        if (h < 1 || h > kNbrSuivisClavier || Suivis[h - 1].SuitBend == 0) {
            return 1.0f;
        }
        const float exposant = Suivis[h - 1].SigneBend * bend;
        return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exposant)));
    };
    for (ReglageOscillateur& o : ReglagesOsc) {
        o.FacteurBend = facteur(o.ChoixKeyb, BaseBendOsc);
    }
    for (ReglageFiltre& f : ReglagesFiltre) {
        f.FacteurBend = facteur(f.ChoixKeyb, BaseBendFiltre);
    }
}

void CModZalk::MajSuivitClavier(float p, int64_t voix, int64_t k) {
    if (k < 1 || k > kNbrSuivisClavier || !contrat::VoieValide(voix)) {
        return;
    }
    SuiviClavier& s = Suivis[k - 1];
    float valeur = 0.0f;
    s.Position[voix] = kCentreDemiTons;
    if (s.Pente != 0.0f) {
        const float d = p > static_cast<float>(s.Seuil) ? p - static_cast<float>(s.Pivot)
                                                        : static_cast<float>(s.Seuil - s.Pivot);
        s.Position[voix] = kCentreDemiTons + s.Pente * d;
        const float produit = d * s.Pente;
        // A pivot of 0 saturates the value by the sign of slope x d (0 when that is 0).
        if (s.Pivot != 0) {
            valeur = produit * (1.0f / static_cast<float>(s.Pivot));
        } else {
            valeur = produit > 0.0f ? 1.0f : (produit < 0.0f ? -1.0f : 0.0f);
        }
        valeur = !(valeur >= -1.0f) ? (valeur < -1.0f ? -1.0f : 0.0f) : std::min(valeur, 1.0f);
    }
    s.Valeur[voix] = valeur;
    if (Reference(kSuivitClavier1 + static_cast<int>(k - 1))) {
        BufferAudio& b = SortiesParVoix[kSuivitClavier1 + k - 1][voix];
        DecaleHistorique(b);
        std::fill_n(b.Echantillons, NbrEchSynthese, valeur);
    }
}

float CModZalk::AppliqueSuivi(float x, int64_t h, int64_t voix) const {
    if (h < 1 || h > kNbrSuivisClavier || Tables.DemiTons.Table == nullptr) {
        return x;
    }
    const SuiviClavier& s = Suivis[h - 1];
    const float* table = Tables.DemiTons.Table;
    const auto dernier = static_cast<float>(kTailleTableDemiTons - 1);
    float t = s.Position[contrat::VoieBornee(voix)];
    t = !(t >= 0.0f) ? 0.0f : std::min(t, dernier);
    const auto i = static_cast<int64_t>(t);
    const float f = t - static_cast<float>(i);
    if (f == 0.0f || s.DemiTons != 0) {
        return x * table[i];
    }
    return x * ((1.0f - f) * table[i] + f * table[i + 1]);
}

float CModZalk::AppliqueSuiviClavierOsc(float x, int64_t h, int64_t voix) const {
    return AppliqueSuivi(x, h, voix);
}

float CModZalk::AppliqueSuiviClavierFiltre(float x, int64_t h, int64_t voix) const {
    return AppliqueSuivi(x, h, voix);
}

void CModZalk::TriggSuivitClavier(int64_t n, int64_t voix, int64_t k) {
    if (k < 1 || k > kNbrSuivisClavier) {
        return;
    }
    const SuiviClavier& s = Suivis[k - 1];
    const bool dedans = s.TriggBas <= s.TriggHaut ? (n >= s.TriggBas && n <= s.TriggHaut)
                                                  : (n >= s.TriggBas || n <= s.TriggHaut);
    if (dedans) {
        TriggOnOff(SortiesParVoix[kTriggSuivit1 + k - 1], 1, voix);
    }
}

// ---- Voice spread ----

// Init: the logistic sequence from x = 0.1 gives each voice a pitch factor within 1e-4 of 1 and
// pan weights 0.5 +- (0.1 x + 0.01) x.
void CModZalk::EcartInit() {
    EcartX = 0.1;
    EcartR = 0.9999999;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EcartX = 4.0 * EcartR * EcartX * (1.0 - EcartX);
        FacteurEcart[v] = static_cast<float>(1.0 + EcartX * 1e-4);
        const double d = (0.1 * EcartX + 0.01) * EcartX;
        PoidsBus1[v] = static_cast<float>(0.5 + d);
        PoidsBus2[v] = static_cast<float>(0.5 - d);
    }
}

// Command 121 with amount t: the sequence goes on from where it stands; voices spread upward by
// v x 0.03125 x t x 0.22 of their frequency and pan by +- (0.1 t + 0.01) x.
void CModZalk::EcartVoix(float t) {
    const float a = t * 0.1f + 0.01f;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EcartX = 4.0 * EcartR * EcartX * (1.0 - EcartX);
        const float ecart = static_cast<float>(v) * 0.03125f * t * 0.22f + 1.0f;
        FacteurEcart[v] = ecart + static_cast<float>(EcartX * static_cast<double>(0.0001f));
        const double d = static_cast<double>(a) * EcartX;
        PoidsBus1[v] = static_cast<float>(0.5 + d);
        PoidsBus2[v] = static_cast<float>(0.5 - d);
    }
}
