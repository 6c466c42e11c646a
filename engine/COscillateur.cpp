// COscillateur: set-up, sub-commands, block driver, output copies and modulation gathering.
// The waveform generation itself is in OscillateurGeneration.cpp.
#include "engine/COscillateur.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"

#include "engine/TableMidi.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <numbers>
#include <utility>

namespace {

// Oversampled step-table bands: up to 44100 Hz, up to 48000 Hz, above.
constexpr float kLimiteBandeA = 44100.0f;
constexpr float kLimiteBandeB = 48000.0f;

constexpr int64_t kTailleAnneauMin = 256; // slots; doubled when lead + block do not fit
constexpr int64_t kTailleTableDefaut = 8192;
constexpr float kMinPuissanceDefaut = -3.0f;
constexpr float kMaxPuissanceDefaut = 3.0f;

constexpr float kLargeurInitiale = 0.1f;
constexpr float kCoefPasseHautInitial = 0.99f;

void RemplitCellules(int64_t* debut, int64_t n, int64_t valeur) {
    std::fill(debut, debut + n, valeur);
}

// A block of samples or sync cells written as fixed runs of 16-byte vectors: inline stores,
// neither a library call sized at run time nor a string instruction.
using V4f = float __attribute__((vector_size(16)));
using V2l = int64_t __attribute__((vector_size(16)));
static_assert(kNbrEchSynthese % 4 == 0);

template <class V, class T, size_t... I>
[[gnu::always_inline]] inline void PoseVecteurs(T* x, V valeur, std::index_sequence<I...>) {
    ((std::memcpy(x + I * (sizeof(V) / sizeof(T)), &valeur, sizeof(V))), ...);
}

template <class V, class T, size_t... I>
[[gnu::always_inline]] inline void CopieVecteurs(T* dest, const T* src, std::index_sequence<I...>) {
    constexpr size_t n = sizeof(V) / sizeof(T);
    V v[sizeof...(I)];
    ((std::memcpy(&v[I], src + I * n, sizeof(V))), ...);
    ((std::memcpy(dest + I * n, &v[I], sizeof(V))), ...);
}

template <class V, class T>
constexpr auto kVecteursBloc = std::make_index_sequence<kNbrEchSynthese * sizeof(T) / sizeof(V)>{};

void EffaceBloc(float* x) {
    PoseVecteurs(x, V4f{}, kVecteursBloc<V4f, float>);
}

void RemplitBloc(int64_t* x, int64_t valeur) {
    PoseVecteurs(x, V2l{valeur, valeur}, kVecteursBloc<V2l, int64_t>);
}

// The last `garde` values of the block at x into the history in front of it (garde <= block),
// as DecaleHistorique moves them; a copy of fixed size for the history lengths the step tables
// give (Confirmation + 1: 9 up to 48000 Hz, 5 above).
template <class T> [[gnu::always_inline]] inline void DecaleBloc(T* x, int64_t garde) {
    if (garde == 9 && !sEssai.OscillateurSansRaccourcis) {
        std::memcpy(x - 9, x + kNbrEchSynthese - 9, 9 * sizeof(T));
    } else if (garde == 5 && !sEssai.OscillateurSansRaccourcis) {
        std::memcpy(x - 5, x + kNbrEchSynthese - 5, 5 * sizeof(T));
    } else {
        std::memmove(x - garde, x + kNbrEchSynthese - garde, static_cast<size_t>(garde) * sizeof(T));
    }
}

// Block `debut` of a ring of `taille` slots into dest: one copy of fixed size, or two when the
// block wraps.
template <class V, class T>
[[gnu::always_inline]] inline void CopieDepuisAnneau(T* dest, const T* anneau, int64_t debut,
                                                     int64_t taille) {
    if (debut + kNbrEchSynthese <= taille && !sEssai.OscillateurSansRaccourcis) {
        CopieVecteurs<V>(dest, anneau + debut, kVecteursBloc<V, T>);
        return;
    }
    const int64_t premier = std::min(kNbrEchSynthese, taille - debut);
    std::memcpy(dest, anneau + debut, static_cast<size_t>(premier) * sizeof(T));
    std::memcpy(dest + premier, anneau, static_cast<size_t>(kNbrEchSynthese - premier) * sizeof(T));
}

// The generation splits step-table entries into phase and column with a mask and a shift.
static_assert(std::has_single_bit(static_cast<uint64_t>(kSurechEchelonA)) &&
              std::has_single_bit(static_cast<uint64_t>(kSurechEchelonB)) &&
              std::has_single_bit(static_cast<uint64_t>(kSurechEchelonC)));

// The step tables of the three bands rearranged by phase: row p (0 <= p < os) holds T[p],
// T[p + os], T[p + 2 os] ... (the entries an edge adds to consecutive slots), with zeros past
// the used entries. Built once, in static storage (no allocation), shared by every engine.
template <int64_t kSurech, int64_t kUtile> struct EchelonPolyphase {
    static constexpr int64_t kColonnes = (kUtile + kSurech - 1) / kSurech;
    float Valeurs[kSurech * kColonnes];
    void Remplit(const float* t) {
        for (int64_t p = 0; p < kSurech; ++p) {
            for (int64_t k = 0; k < kColonnes; ++k) {
                Valeurs[p * kColonnes + k] = p + k * kSurech < kUtile ? t[p + k * kSurech] : 0.0f;
            }
        }
    }
};
EchelonPolyphase<kSurechEchelonA, kUtileEchelonA & ~int64_t{1}> sPolyphaseA;
EchelonPolyphase<kSurechEchelonB, kUtileEchelonB & ~int64_t{1}> sPolyphaseB;
EchelonPolyphase<kSurechEchelonC, kUtileEchelonC & ~int64_t{1}> sPolyphaseC;

void RemplitPolyphases() {
    static const bool rempli = [] {
        sPolyphaseA.Remplit(sTableMidi.EchelonA);
        sPolyphaseB.Remplit(sTableMidi.EchelonB);
        sPolyphaseC.Remplit(sTableMidi.EchelonC);
        return true;
    }();
    (void)rempli;
}

} // namespace

COscillateur::COscillateur() {
    for (SortieModule& s : Sorties) {
        for (BufferAudio& b : s) {
            b = BufferAudio{};
        }
    }
}

COscillateur::~COscillateur() {
    Fin();
}

void COscillateur::CoefficientsLissage() {
    Coef03ms = static_cast<float>(1.0 - std::exp(-1.0 / (0.3 * static_cast<double>(FreqEchMs))));
    Coef1ms = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(FreqEchMs)));
    Coef2ms = static_cast<float>(1.0 - std::exp(-1.0 / (2.0 * static_cast<double>(FreqEchMs))));
}

int64_t COscillateur::CalculDiscontinuite() {
    RemplitPolyphases();
    if (FreqEch <= kLimiteBandeA) {
        Surech = kSurechEchelonA;
        Echelon = sTableMidi.EchelonA;
        TailleEchelon = kUtileEchelonA;
        EchelonParPhase = sPolyphaseA.Valeurs;
        ColonnesEchelon = sPolyphaseA.kColonnes;
    } else if (FreqEch <= kLimiteBandeB) {
        Surech = kSurechEchelonB;
        Echelon = sTableMidi.EchelonB;
        TailleEchelon = kUtileEchelonB;
        EchelonParPhase = sPolyphaseB.Valeurs;
        ColonnesEchelon = sPolyphaseB.kColonnes;
    } else {
        Surech = kSurechEchelonC;
        Echelon = sTableMidi.EchelonC;
        TailleEchelon = kUtileEchelonC;
        EchelonParPhase = sPolyphaseC.Valeurs;
        ColonnesEchelon = sPolyphaseC.kColonnes;
    }
    TailleEchelon &= ~int64_t{1};
    LongueurEchelon = TailleEchelon / Surech;
    CentreEchelon = TailleEchelon / 2;
    Confirmation = LongueurEchelon / 4;
    // The rewind after an edge keeps its Confirmation + 1 phases in a fixed array.
    static_assert((kUtileEchelonA & ~int64_t{1}) / kSurechEchelonA / 4 < kReculMax);
    static_assert((kUtileEchelonB & ~int64_t{1}) / kSurechEchelonB / 4 < kReculMax);
    static_assert((kUtileEchelonC & ~int64_t{1}) / kSurechEchelonC / 4 < kReculMax);
    // Rewinds read the modulation buffers and the master's sync cells Confirmation + 1 samples
    // back: after a rate change into a band with a longer span than the Init band's, the span
    // is held to what the history covers.
    if (NbrEchGarde > 0 && Confirmation > NbrEchGarde - 1) {
        Confirmation = NbrEchGarde - 1;
    }
    ConfirmationTicks = Confirmation * Surech;
    return 0;
}

void COscillateur::ChgtFreq(float frequenceEch) {
    FreqEch = frequenceEch;
    FreqEchMs = frequenceEch / 1000.0f;
    InvFreqEch = 1.0f / frequenceEch;
    MoinsSeizeSurFreqEch = -16.0f / frequenceEch;
    CalculDiscontinuite();
    SurechFreqEch = static_cast<float>(Surech) * FreqEch;
    InvSurechFreqEch = 1.0f / SurechFreqEch;
    CoefficientsLissage();
    // Periods in ticks depend on the rate and the band: every voice recomputes them at its next
    // pitch step.
    for (Voix& v : Voies) {
        v.FrequenceChangee = 1;
    }
}

int64_t COscillateur::Init(const ParamOscillateur& p, int64_t, int64_t frequenceEch, int64_t numero) {
    Fin();
    Numero = numero;
    FreqEch = static_cast<float>(frequenceEch);
    FreqEchMs = FreqEch / 1000.0f;
    InvFreqEch = 1.0f / FreqEch;
    MoinsSeizeSurFreqEch = -16.0f / FreqEch;
    NbrEchSynthese = kNbrEchSynthese;
    NbrVoix = std::clamp<int64_t>(p.NbrPolyphonie, 0, kNbrVoix - 1);
    NbrEchGarde = 0;
    CalculDiscontinuite();
    SurechFreqEch = static_cast<float>(Surech) * FreqEch;
    InvSurechFreqEch = 1.0f / SurechFreqEch;

    // Tables: the engine's, or our own.
    if (p.TableSinus != nullptr) {
        TableSinus = p.TableSinus;
        TailleTableSinus = p.TailleTableSinus;
    } else {
        TableSinusPropre = contrat::AlloueTableau<float>(kTailleTableDefaut + 1);
        if (TableSinusPropre == nullptr) {
            Fin();
            return 1;
        }
        for (int64_t i = 0; i < kTailleTableDefaut; ++i) {
            TableSinusPropre[i] = static_cast<float>(std::sin(
                2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kTailleTableDefaut)));
        }
        TableSinusPropre[kTailleTableDefaut] = TableSinusPropre[0];
        TableSinus = TableSinusPropre;
        TailleTableSinus = kTailleTableDefaut;
    }
    if (p.TablePuissance16 != nullptr) {
        Puissance16Lecteur.Prepare(p.TablePuissance16, p.TailleTablePuissance16, p.MinPuissance16,
                                   p.MaxPuissance16);
    } else {
        TablePuissance16Propre = contrat::AlloueTableau<float>(kTailleTableDefaut);
        if (TablePuissance16Propre == nullptr) {
            Fin();
            return 1;
        }
        const double etendue = static_cast<double>(kMaxPuissanceDefaut - kMinPuissanceDefaut);
        for (int64_t i = 0; i < kTailleTableDefaut; ++i) {
            TablePuissance16Propre[i] = static_cast<float>(std::pow(
                16.0, static_cast<double>(kMinPuissanceDefaut) +
                          etendue * static_cast<double>(i) / static_cast<double>(kTailleTableDefaut)));
        }
        Puissance16Lecteur.Prepare(TablePuissance16Propre, kTailleTableDefaut, kMinPuissanceDefaut,
                                   kMaxPuissanceDefaut);
    }

    // History and modulation buffers.
    NbrEchGarde = Confirmation + 1;
    const int64_t tailleMod = NbrEchGarde + NbrEchSynthese;
    StockageModulation = contrat::AlloueTableau<float>(3 * tailleMod);
    if (StockageModulation == nullptr) {
        Fin();
        return 1;
    }
    BufferModulation* mods[3] = {&ModExp, &ModLin, &ModPwm};
    for (int i = 0; i < 3; ++i) {
        mods[i]->Echantillons = StockageModulation + i * tailleMod + NbrEchGarde;
        mods[i]->Ecrit = 1;
    }

    // Output buffers.
    static constexpr int64_t kTypes[kNbrSorties] = {kSignalEchantillons, kSignalEchantillons,
                                                    kSignalEchantillons, kSignalEchantillons,
                                                    kSignalSync,         kSignalTrigg};
    for (int s = 0; s < kNbrSorties; ++s) {
        if (contrat::AlloueSorties(Sorties[s], kNbrVoix, NbrEchGarde, NbrEchSynthese, kTypes[s]) != 0) {
            Fin();
            return 1;
        }
        for (BufferAudio& b : Sorties[s]) {
            b.Constante = 0;
            b.Globale = 0;
            if (s == kSynchro || s == kTrigg) {
                b.FreqEch = 10.0f;
                b.TempsTrigg = 0.1f;
            }
        }
    }
    for (BufferAudio& b : Sorties[kSynchro]) {
        RemplitCellules(b.Trigg - NbrEchGarde, tailleMod, kPasDePosition);
    }

    // Rings.
    Avance = 2 * NbrEchSynthese + (LongueurEchelon > NbrEchSynthese ? LongueurEchelon : 0);
    TailleAnneau = kTailleAnneauMin;
    while (TailleAnneau < Avance + NbrEchSynthese) {
        TailleAnneau *= 2;
    }
    MasqueAnneau = TailleAnneau - 1;
    BalayagesParTour = (TailleAnneau + NbrEchSynthese - 1) / NbrEchSynthese;
    StockageAnneaux = contrat::AlloueTableau<float>(4 * kNbrVoix * TailleAnneau);
    StockageSynchro = contrat::AlloueTableau<int64_t>(kNbrVoix * TailleAnneau);
    if (StockageAnneaux == nullptr || StockageSynchro == nullptr) {
        Fin();
        return 1;
    }
    RemplitCellules(StockageSynchro, kNbrVoix * TailleAnneau, kPasDePosition);

    // Voices.
    for (int64_t iv = 0; iv < kNbrVoix; ++iv) {
        Voix& v = Voies[iv];
        v = Voix{};
        float* base = StockageAnneaux + 4 * iv * TailleAnneau;
        v.AnneauScie = base;
        v.AnneauCarre = base + TailleAnneau;
        v.AnneauTriangle = base + 2 * TailleAnneau;
        v.AnneauSinus = base + 3 * TailleAnneau;
        v.AnneauSynchro = StockageSynchro + iv * TailleAnneau;
        v.LargeurCible = v.LargeurLissee = v.LargeurAppliquee = kLargeurInitiale;
        v.CoefPasseHaut = kCoefPasseHautInitial;
        v.IncSinus = static_cast<float>(TailleTableSinus) / 4.0f;
        for (int e = 0; e < kNbrEntrees; ++e) {
            Entrees[e][iv] = nullptr;
        }
    }
    std::fill(std::begin(Branchees), std::end(Branchees), 0);
    IndexLecture = 0;
    CoefficientsLissage();

    // Chaotic generators: seeds 0.1 n, 0.01 n and 0.2 n, formed in single precision.
    const float n = static_cast<float>(numero);
    X1 = static_cast<double>(0.1f * n);
    X2 = static_cast<double>(0.01f * n);
    X3 = static_cast<double>(0.2f * n);
    Derive = 0.0f;
    CoefDerive = 2e-6f;
    AmplitudeDerive = 1.0f;
    std::fill(std::begin(AmountFm), std::end(AmountFm), 1.0f);
    std::fill(std::begin(AmountPwm), std::end(AmountPwm), 1.0f);
    PhaseAleatoire = 1;
    ModeLfo = 0;
    SuiviOff = 0;
    ToutesVoix = 0;
    Actif = 0;
    EffacementEnAttente = 0;
    TotalReferences = {};
    return 0;
}

void COscillateur::Fin() {
    for (SortieModule& s : Sorties) {
        LibereBuffers(s, kNbrVoix);
    }
    delete[] StockageAnneaux;
    delete[] StockageSynchro;
    delete[] StockageModulation;
    delete[] TableSinusPropre;
    delete[] TablePuissance16Propre;
    StockageAnneaux = nullptr;
    StockageSynchro = nullptr;
    StockageModulation = nullptr;
    TableSinusPropre = nullptr;
    TablePuissance16Propre = nullptr;
    TableSinus = nullptr;
    Puissance16Lecteur = LecteurTable{};
    ModExp = ModLin = ModPwm = BufferModulation{};
    for (Voix& v : Voies) {
        v.AnneauScie = v.AnneauCarre = v.AnneauTriangle = v.AnneauSinus = nullptr;
        v.AnneauSynchro = nullptr;
        v.ArretEfface = 0;
    }
    Actif = 0;
    EffacementEnAttente = 0;
}

int64_t COscillateur::Parametrage(const ParamOscillateur& p, int64_t sousCommande) {
    switch (sousCommande) {
    case kCmdNbrVoix31:
        NbrVoix = std::clamp<int64_t>(p.NbrPolyphonie, 0, kNbrVoix - 1);
        break;
    case kCmdVoix: {
        const int64_t iv = contrat::VoieCommande(p.Voie, NbrVoix);
        Voix& v = Voies[iv];
        v.Etat = p.Etat;
        v.FrequenceBase = p.Frequence;
        v.LargeurCible = p.Width;
        v.ModeSync = p.SyncOn;
        const int64_t constante = p.ConstantBloc == 1 ? 1 : 0;
        for (int s : {kScie, kCarre, kTriangle, kSinus}) {
            Sorties[s][iv].Constante = constante;
        }
        break;
    }
    case kCmdPhaseAleatoire:
        PhaseAleatoire = p.ModeOsc != 0 ? 1 : 0;
        break;
    case kCmdModeLfo:
        if (p.ModeLfo != ModeLfo) {
            for (Voix& v : Voies) {
                v.GainTri = 0.0f;
            }
        }
        ModeLfo = p.ModeLfo;
        break;
    case kCmdDerive:
        CoefDerive = p.CoefDerive;
        AmplitudeDerive = p.AmplitudeDerive;
        break;
    case kCmdAmountsFm:
        std::copy(std::begin(p.Amount), std::end(p.Amount), std::begin(AmountFm));
        break;
    case kCmdAmountsPwm:
        AmountPwm[0] = p.Amount[0];
        AmountPwm[1] = p.Amount[1];
        break;
    case kCmdSuiviOff:
        SuiviOff = p.SuiviOff == 1 ? 1 : 0;
        for (int64_t iv = 0; iv < NbrVoix; ++iv) {
            if (SuiviOff) {
                Voies[iv].Etat = kEtatVoixSilence;
            }
            for (SortieModule& s : Sorties) {
                s[iv].Globale = SuiviOff;
            }
        }
        Voies[0].Etat = SuiviOff ? kEtatVoixSonne : kEtatVoixSilence;
        break;
    case kCmdModeOsc:
        break;
    case kCmdNbrVoix:
        NbrVoix = std::clamp<int64_t>(p.NbrPolyphonie, 0, kNbrVoix);
        break;
    case kCmdToutesVoixOn:
        ToutesVoix = 1;
        break;
    case kCmdToutesVoixOff:
        ToutesVoix = 0;
        break;
    default:
        break;
    }
    return 0;
}

// ---- References ----

namespace {

// Slot of an output local in the per-voice arrays, -1 for an unknown local.
int IndexSortie(int64_t local) {
    switch (local) {
    case COscillateur::kSortieScie:
        return 0;
    case COscillateur::kSortieCarre:
        return 1;
    case COscillateur::kSortieTriangle:
        return 2;
    case COscillateur::kSortieSinus:
        return 3;
    case COscillateur::kSortieSynchro:
        return 4;
    case COscillateur::kSortieTrigg:
        return 5;
    default:
        return -1;
    }
}

} // namespace

BufferAudio* COscillateur::GetAdrOutput(int64_t local, int64_t voix) {
    TotalReferences.Prend();
    Actif = 1;
    EffacementEnAttente = 1;
    const int s = IndexSortie(local);
    if (s < 0 || !contrat::VoieValide(voix)) {
        return nullptr;
    }
    ++Voies[voix].References[s];
    return &Sorties[s][voix];
}

int64_t COscillateur::LibereAdrOutput(int64_t local, int64_t voix) {
    const int s = IndexSortie(local);
    if (s >= 0 && contrat::VoieValide(voix)) {
        int64_t& n = Voies[voix].References[s];
        if (n > 0) {
            --n;
            // An output nobody reads is no longer copied: clear it now, so that an input
            // connected later finds no stale block or history in it.
            if (n == 0) {
                EffaceSortie(voix, s);
            }
        }
    }
    if (TotalReferences.Rend(false)) {
        Actif = 0;
    }
    return TotalReferences.Nombre;
}

void COscillateur::SetAdrBufferModulation(int64_t local, BufferAudio* buffer, int64_t voix) {
    if (local < kEntreeFm1 || local > kEntreeSync || !contrat::VoieValide(voix)) {
        return;
    }
    if (local == kEntreeSync &&
        (buffer == nullptr || buffer->TypeSignal != kSignalSync || buffer->Trigg == nullptr)) {
        buffer = nullptr;
    }
    BrancheEntree(static_cast<int>(local - kEntreeFm1), voix, buffer);
}

void COscillateur::BrancheEntree(int e, int64_t voix, BufferAudio* buffer) {
    Branchees[e] += (buffer != nullptr ? 1 : 0) - (Entrees[e][voix] != nullptr ? 1 : 0);
    Entrees[e][voix] = buffer;
}

void COscillateur::LibereAdrInput(int64_t local, int64_t voix) {
    if (local < kEntreeFm1 || local > kEntreeSync || !contrat::VoieValide(voix)) {
        return;
    }
    BrancheEntree(static_cast<int>(local - kEntreeFm1), voix, nullptr);
}

// ---- Clearing ----

void COscillateur::EffaceSortie(int64_t iv, int s) {
    BufferAudio& b = Sorties[s][iv];
    if (s == kSynchro) {
        if (b.Trigg != nullptr) {
            RemplitCellules(b.Trigg - b.NbrEchGarde, b.NbrEchGarde + b.NbrEchSynthese, kPasDePosition);
        }
    } else {
        EffaceBuffer(b);
    }
}

void COscillateur::EffaceSorties(int64_t iv) {
    for (int s = 0; s < kNbrSorties; ++s) {
        EffaceSortie(iv, s);
    }
}

void COscillateur::EffaceVoix(Voix& v, int64_t iv) {
    v.GainTri = 0.0f;
    v.EtatTriS = v.EtatTriP = 0.0f;
    EffaceSorties(iv);
    const auto taille = static_cast<size_t>(TailleAnneau);
    std::memset(v.AnneauScie, 0, taille * sizeof(float));
    std::memset(v.AnneauCarre, 0, taille * sizeof(float));
    std::memset(v.AnneauTriangle, 0, taille * sizeof(float));
    std::memset(v.AnneauSinus, 0, taille * sizeof(float));
    RemplitCellules(v.AnneauSynchro, TailleAnneau, kPasDePosition);
    std::fill(std::begin(v.BalayagesDus), std::end(v.BalayagesDus), 0);
    v.Frequence = 1.0f;
    v.Periode = 1.0f;
    v.LargeurAppliquee = 0.0f;
    v.Compteur = 0;
    v.LargeurChangee = 0;
    v.FrequenceChangee = 0;
    v.PhaseSinus = 0.0f;
    v.EtatFront = 0;
    v.Depart = 1;
    v.ArretEfface = 0;
}

// ---- Block driver ----

void COscillateur::Synthese() {
    if (Actif) {
        for (int64_t iv = 0; iv < kNbrVoix; ++iv) {
            Voix& v = Voies[iv];
            // Voices beyond the count are not rendered; one that ran is cleared once, so that it
            // starts afresh when the count grows again.
            const auto lue = [&v] {
                return std::any_of(std::begin(v.References), std::end(v.References),
                                   [](int64_t n) { return n != 0; });
            };
            const bool tourne = iv < NbrVoix && (ToutesVoix || (v.Etat == kEtatVoixSonne && lue()));
            if (tourne) {
                ++NbrVoixGenerees;
                if (v.Depart) {
                    v.PositionEcriture = IndexLecture;
                }
                const int64_t* r = v.References;
                const bool triangle = r[kTriangle] != 0;
                const bool fronts =
                    r[kScie] != 0 || r[kCarre] != 0 || r[kSynchro] != 0 || r[kTrigg] != 0 || triangle;
                GenerationOscillateurs(iv, r[kSinus] != 0, triangle, fronts, r[kSynchro] != 0);
                SortieEch(iv, r[kCarre] != 0, r[kScie] != 0, triangle, r[kSinus] != 0, r[kSynchro] != 0,
                          r[kTrigg] != 0);
            } else if (v.ArretEfface) {
                EffaceVoix(v, iv);
            }
        }
        IndexLecture = (IndexLecture + NbrEchSynthese) & MasqueAnneau;
    } else if (EffacementEnAttente) {
        EffacementEnAttente = 0;
        // Nothing reads the module any more: outputs are cleared, and voices that ran are
        // cleared too, so that a later connection starts a fresh note rather than the blocks
        // generated ahead before the module went off.
        for (int64_t iv = 0; iv < kNbrVoix; ++iv) {
            if (Voies[iv].ArretEfface) {
                EffaceVoix(Voies[iv], iv);
            } else if (iv < NbrVoix) {
                EffaceSorties(iv);
            }
        }
    }
}

// ---- Output copies ----

void COscillateur::CopieAnneau(const float* anneau, float* dest) const {
    CopieDepuisAnneau<V4f>(dest, anneau, IndexLecture, TailleAnneau);
}

void COscillateur::EffaceDerriere(Voix& v) const {
    // The slots a lead behind the block just read: every ring of a running voice, read or not,
    // so that generation always adds into cleared slots and a ring whose output is plugged in
    // later carries nothing from earlier wraps. A ring that no block wrote for a whole turn of
    // sweeps holds only cleared slots: it is left as it is.
    const int64_t debut = (IndexLecture - Avance) & MasqueAnneau;
    const int64_t premier = std::min(NbrEchSynthese, TailleAnneau - debut); // slots before the wrap
    const bool toutes = sEssai.OscillateurSansRaccourcis;
    const bool entier = premier == kNbrEchSynthese && !toutes;
    float* const anneaux[] = {v.AnneauScie, v.AnneauCarre, v.AnneauTriangle, v.AnneauSinus};
    static_assert(kAnneauScie == 0 && kAnneauCarre == 1 && kAnneauTriangle == 2 && kAnneauSinus == 3);
    for (int a = kAnneauScie; a <= kAnneauSinus; ++a) {
        int64_t& dus = v.BalayagesDus[a];
        if (dus == 0 && !toutes) {
            continue;
        }
        dus -= dus > 0 ? 1 : 0;
        float* x = anneaux[a];
        if (entier) {
            EffaceBloc(x + debut);
        } else {
            std::memset(x + debut, 0, static_cast<size_t>(premier) * sizeof(float));
            std::memset(x, 0, static_cast<size_t>(NbrEchSynthese - premier) * sizeof(float));
        }
    }
    int64_t& dus = v.BalayagesDus[kAnneauSynchro];
    if (dus != 0 || toutes) {
        dus -= dus > 0 ? 1 : 0;
        if (entier) {
            RemplitBloc(v.AnneauSynchro + debut, kPasDePosition);
        } else {
            RemplitCellules(v.AnneauSynchro + debut, premier, kPasDePosition);
            RemplitCellules(v.AnneauSynchro, NbrEchSynthese - premier, kPasDePosition);
        }
    }
}

void COscillateur::SortieEch(int64_t iv, bool carre, bool scie, bool triangle, bool sinus, bool synchro,
                             bool trigg) {
    Voix& v = Voies[iv];
    // The output records are this module's own (NbrEchGarde history values, then the block):
    // their history moves here as DecaleHistorique moves it.
    if (carre) {
        BufferAudio& b = Sorties[kCarre][iv];
        DecaleBloc(b.Echantillons, NbrEchGarde);
        CopieAnneau(v.AnneauCarre, b.Echantillons);
    }
    if (scie) {
        BufferAudio& b = Sorties[kScie][iv];
        DecaleBloc(b.Echantillons, NbrEchGarde);
        CopieAnneau(v.AnneauScie, b.Echantillons);
    }
    if (sinus) {
        BufferAudio& b = Sorties[kSinus][iv];
        DecaleBloc(b.Echantillons, NbrEchGarde);
        CopieAnneau(v.AnneauSinus, b.Echantillons);
    }
    if (triangle) {
        BufferAudio& b = Sorties[kTriangle][iv];
        DecaleBloc(b.Echantillons, NbrEchGarde);
        SortieEchTriangle(v, b.Echantillons);
    }
    if (synchro) {
        BufferAudio& b = Sorties[kSynchro][iv];
        b.FreqEch = v.Frequence;
        b.TempsTrigg = v.Periode;
        DecaleBloc(b.Trigg, NbrEchGarde);
        CopieDepuisAnneau<V2l>(b.Trigg, v.AnneauSynchro, IndexLecture, TailleAnneau);
    }
    if (trigg) {
        int64_t gate = 0;
        if (v.FmLente) {
            for (int64_t i = 0; i < NbrEchSynthese; ++i) {
                if (v.AnneauCarre[(IndexLecture + i) & MasqueAnneau] > 0.0f) {
                    gate = 1;
                    break;
                }
            }
        }
        Sorties[kTrigg][iv].Trigg[kCelluleGate] = gate;
    }
    EffaceDerriere(v);
}

void COscillateur::SortieEchTriangle(Voix& v, float* dest) {
    constexpr float kEcartGain = 0.0001f;
    constexpr float kAntiDenormal = 1e-25f;
    if (ModeLfo) {
        float g = v.GainTri;
        for (int64_t i = 0; i < NbrEchSynthese; ++i) {
            const float x = v.AnneauTriangle[(IndexLecture + i) & MasqueAnneau];
            if (std::fabs(g - 1.0f) > kEcartGain) {
                dest[i] = g * x;
                g -= (g - 1.0f) * Coef2ms;
            } else {
                g = 1.0f;
                dest[i] = x;
            }
        }
        v.GainTri = g;
        return;
    }
    if (!v.CoefTriAJour) {
        CoefficientsTriangle(v);
    }
    // Pulse -> leaky integrator (pole b, gain 1 - b) -> minus its one-pole low-pass (pole a),
    // which removes the DC: a triangle of amplitude about 1 for every width once scaled by G.
    const float G = v.GainTriCible, a = v.CoefPasseHaut, b = v.CoefPasseBas;
    float g = v.GainTri, s = v.EtatTriS, p = v.EtatTriP;
    for (int64_t i = 0; i < NbrEchSynthese; ++i) {
        float gain = G;
        if (std::fabs(g - G) > kEcartGain) {
            gain = g;
            g -= (g - G) * Coef03ms;
        } else {
            g = G;
        }
        const float x = gain * v.AnneauCarre[(IndexLecture + i) & MasqueAnneau];
        s = x - (x - s) * b + kAntiDenormal - kAntiDenormal;
        p = p * a + (1.0f - a) * s + kAntiDenormal - kAntiDenormal;
        dest[i] = s - p;
    }
    v.GainTri = g;
    v.EtatTriS = s;
    v.EtatTriP = p;
}

// ---- Modulation gathering ----

// Inlined into the gathering below, which runs at every pass of every voice: unplugged inputs
// then cost a test each.
[[gnu::always_inline]] inline void COscillateur::Accumule(BufferModulation& m, const BufferAudio* b,
                                                          float amount, bool premier, int64_t fin) const {
    const int64_t debut = fin == 1 ? 0 : -NbrEchGarde;
    if (b != nullptr) {
        const float* x = EchantillonsEntree(b);
        if (premier) {
            for (int64_t i = debut; i < fin; ++i) {
                m.Echantillons[i] = amount * x[i];
            }
        } else {
            for (int64_t i = debut; i < fin; ++i) {
                m.Echantillons[i] += amount * x[i];
            }
        }
        m.Ecrit = 1;
    } else if (premier && m.Ecrit) {
        std::memset(m.Echantillons - NbrEchGarde, 0,
                    static_cast<size_t>(NbrEchGarde + NbrEchSynthese) * sizeof(float));
        m.Ecrit = 0;
    }
}

void COscillateur::TraitBufferModulationFm(int64_t iv) {
    // Nothing plugged into any voice's FM: constant FM of 0, the sums cleared once.
    if (Branchees[kFm1] + Branchees[kFm2] + Branchees[kFm3] + Branchees[kFm4] + Branchees[kFm5] == 0 &&
        !sEssai.OscillateurSansRaccourcis) {
        Voies[iv].FmLente = 1;
        Accumule(ModExp, nullptr, AmountFm[0], true, 1);
        Accumule(ModLin, nullptr, AmountFm[2], true, 1);
        return;
    }
    // Constant FM (every plugged input constant over the block): the first sample only;
    // otherwise history and block.
    const BufferAudio* b[kFm5 + 1];
    bool lente = true;
    for (int e = kFm1; e <= kFm5; ++e) {
        b[e] = LectureEntree(Entrees[e], iv);
        if (b[e] != nullptr && b[e]->Constante == 0) {
            lente = false;
        }
    }
    Voies[iv].FmLente = lente ? 1 : 0;
    const int64_t fin = lente ? 1 : NbrEchSynthese;
    Accumule(ModExp, b[kFm1], AmountFm[0], true, fin);
    for (int e : {kFm2, kFm4, kFm5}) {
        Accumule(ModExp, b[e], AmountFm[e - kFm1], false, fin);
    }
    Accumule(ModLin, b[kFm3], AmountFm[2], true, fin);
}

void COscillateur::TraitBufferModulationWidth(int64_t iv) {
    if (Branchees[kPwm1] + Branchees[kPwm2] == 0 && !sEssai.OscillateurSansRaccourcis) {
        Accumule(ModPwm, nullptr, AmountPwm[0], true, 1);
        return;
    }
    Accumule(ModPwm, LectureEntree(Entrees[kPwm1], iv), AmountPwm[0], true, 1);
    Accumule(ModPwm, LectureEntree(Entrees[kPwm2], iv), AmountPwm[1], false, 1);
}
