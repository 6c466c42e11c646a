// CSequenceur: clock, step progression, output-4 rule, smoothed outputs and triggers.
//
// Clock: a phase in ms grows by the block's length in ms every block; when it reaches the period
// 1000 / rate the period is subtracted and a tick happens (at most one per block). Step timing is
// thus quantised to blocks (about 1 ms).
//
// Smoothing: once per block, y += (target - y) k with k = 1 - exp(-1 / (T S / N)), T the time in
// ms, S samples per ms and N the block size: T S / N is the time constant in blocks.
//
// Random choices (a random successor, output-4 rule 10) read the logistic sequence
// x = 4 r x (1 - x), r = 1, advanced at every tick; x is kept off its fixed points 0 and 1.
#include "engine/CSequenceur.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMsParSeconde = 1000.0;
constexpr float kRateMin = 0.000001f;    // Hz, free-running clock
constexpr float kRateSyncMin = 0.00001f; // Hz, tempo-synced clock
constexpr float kSecondesParMinute = 60.0f;
constexpr int64_t kLongueurTriggInit = 10; // blocks
constexpr int64_t kLongueurTriggMin = 3;   // blocks
constexpr double kAleatoireInit = 0.0001;
constexpr double kAleatoirePlancher = 1e-11;
constexpr double kAleatoirePlafond = 0.99999999999;
constexpr double kBaseModulation = 64.0; // rate x 64^(m amount)
constexpr int64_t kSuivantAleatoire = 8; // SuivantPas: a random step
constexpr int64_t kDemiTonsCentre = 12;  // table entry of ratio 1
constexpr float kAntiDenormal = 1e-25f;  // added and removed to flush tiny values
constexpr double kBlocsMax = 1e15;       // longer trigger lengths are cut here
// Rows as output 4 selects them.
constexpr int64_t kLigne1 = 0;
constexpr int64_t kLigne2 = 1;
constexpr int64_t kLigne3 = 2;

// (long)(x), truncated toward zero, with NaN as 0 and the range cut to +-kBlocsMax.
int64_t Tronque(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(x, -kBlocsMax, kBlocsMax));
}

// The ratio table entry of a row value: (long)((0.5 v + 0.5) 24 + 0.5), kept inside the table
// for values outside -1..1.
int64_t IndexAccord(float cible, int64_t taille) {
    const float position = (0.5f * cible + 0.5f) * static_cast<float>(taille - 1) + 0.5f;
    if (!(position >= 0.0f)) { // NaN included
        return 0;
    }
    return std::min(Tronque(position), taille - 1);
}

} // namespace

int64_t CSequenceur::Init(const ParamSequenceur& param, int64_t code, int64_t freqEch) {
    Fin();
    if (code == kCodeNbrPolyphonie) {
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        TailleBloc = param.TailleBloc;
        TailleHistorique = param.TailleHistorique;
    } else {
        NbrPolyphonie = 1;
        TailleBloc = kNbrEchSynthese;
        TailleHistorique = 12;
    }
    TailleBuffer = TailleHistorique + TailleBloc;
    HorlogeRecue = 0;
    ChgtFreq(static_cast<float>(freqEch));

    Actif = 0;
    EffacementEnAttente = 0;
    References = {};
    NbrEntreesPas = 0;
    EnMarche = 0;
    DemandeStart = 0;
    DemandeStop = 0;
    SequenceFinie = 0;
    Phase = 0.0;
    Rate = kRateMin;
    Periode = kMsParSeconde / static_cast<double>(Rate);

    for (int64_t q = 0; q < kNbrPas; ++q) {
        CompteurPas[q] = 0;
        LiaisonPas[q] = 0;
        RepetPas[q] = 0;
        AttentePas[q] = 0;
        SuivantPas[q] = (q + 1) % kNbrPas;
        PrecedentPas[q] = (q + kNbrPas - 1) % kNbrPas;
        for (int64_t r = 0; r < kNbrLignes; ++r) {
            SortiePas[r][q] = 0.0f;
        }
        GatePas[q] = 0;
        AllumePas[q] = 0;
    }
    PasCourant = kNbrPas - 1;
    for (int64_t k = 0; k < kNbrSorties; ++k) {
        Lisse[k] = 0.0f;
        Cible[k] = 0.0f;
        Accord[k] = 1.0f;
        CoefLissage[k] = 1.0f;
        Lissage[k] = 0.0f;
    }
    TempsSustain = 0.0f;
    Progression = 0;
    Sens = 0;
    Amount = 0.0f;
    LongueurTrigg = kLongueurTriggInit;
    TimerTrigg = 0;
    Aleatoire = kAleatoireInit;
    FacteurAleatoire = 1.0f;
    TypeSortie4 = 0;
    SelectionSortie4 = 0;
    Emet = 0;
    GateTrigg = 0;
    Unisson = 0;

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeStart[v] = EntreeStop[v] = EntreeSuivant[v] = EntreeModulation[v] = nullptr;
        for (int64_t q = 0; q < kNbrPas; ++q) {
            EntreeSetPas[q][v] = nullptr;
            DernierSetPas[q][v] = 0;
        }
        for (int64_t r = 0; r < kNbrLignes; ++r) {
            EntreeLigne[r][v] = nullptr;
            DernierLigne[r][v] = 0;
        }
    }
    DernierStart = DernierStop = DernierSuivant = 0;

    DemiTon = std::pow(2.0, 1.0 / 12.0);
    for (int64_t k = 0; k < kTailleTableRatio; ++k) {
        TableRatio[k] = static_cast<float>(std::pow(DemiTon, static_cast<double>(k - kDemiTonsCentre)));
    }

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        bool echec = contrat::AllocationRefusee();
        for (int64_t k = 0; k < kNbrSorties && !echec; ++k) {
            echec =
                AlloueBuffers(&SortieValeur[k][v], 1, TailleHistorique, TailleBloc, kSignalEchantillons) != 0;
        }
        if (!echec) {
            echec = AlloueBuffers(&SortieTrigg[v], 1, TailleHistorique, TailleBloc, kSignalTrigg) != 0;
        }
        for (int64_t q = 0; q < kNbrPas && !echec; ++q) {
            echec = AlloueBuffers(&SortieTriggPas[q][v], 1, TailleHistorique, TailleBloc, kSignalTrigg) != 0;
        }
        if (echec) {
            Fin();
            return 1;
        }
        // Every output is one signal for all voices, constant over the block.
        auto marque = [](BufferAudio& b) {
            b.Constante = 1;
            b.Globale = 1;
        };
        for (int64_t k = 0; k < kNbrSorties; ++k) {
            marque(SortieValeur[k][v]);
        }
        marque(SortieTrigg[v]);
        for (int64_t q = 0; q < kNbrPas; ++q) {
            marque(SortieTriggPas[q][v]);
        }
    }
    return 0;
}

void CSequenceur::Fin() {
    for (int64_t k = 0; k < kNbrSorties; ++k) {
        LibereBuffers(SortieValeur[k], kNbrVoix);
    }
    LibereBuffers(SortieTrigg, kNbrVoix);
    for (int64_t q = 0; q < kNbrPas; ++q) {
        LibereBuffers(SortieTriggPas[q], kNbrVoix);
    }
}

void CSequenceur::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    EchParMs = freqEch / 1000.0f;
    InvTailleBloc = 1.0f / static_cast<float>(TailleBloc);
    BlocsParMs = EchParMs * InvTailleBloc;
    MsParBloc = static_cast<float>(TailleBloc) / EchParMs;
    // Trigger length and smoothing are set in ms: they follow the rate (before the first
    // settings they keep their starting values, as after Init at this rate).
    if (HorlogeRecue != 0) {
        CalculeLongueurEtLissage();
    }
}

void CSequenceur::CalculeLongueurEtLissage() {
    LongueurTrigg = std::max(Tronque(BlocsParMs * TempsSustain + 0.5f), kLongueurTriggMin);
    for (int64_t k = 0; k < kNbrSorties; ++k) {
        if (Lissage[k] == 0.0f) {
            CoefLissage[k] = 1.0f;
        } else {
            const double blocs = static_cast<double>(Lissage[k]) * static_cast<double>(EchParMs) *
                                 static_cast<double>(InvTailleBloc);
            CoefLissage[k] = static_cast<float>(1.0 - std::exp(-1.0 / blocs));
        }
    }
}

int64_t CSequenceur::Parametrage(const ParamSequenceur& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeStart:
        DemandeStart = 1;
        break;
    case kCodeStop:
        DemandeStop = 1;
        break;
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeHorloge: {
        Progression = param.Progression;
        float rate;
        if (param.SyncTempo != 0) {
            rate = param.Tempo / kSecondesParMinute;
            const auto ratio = static_cast<float>(param.RatioSync[0]);
            if (ratio >= 0.0f) {
                rate *= ratio;
            } else {
                rate /= -ratio;
            }
            rate = std::max(rate, kRateSyncMin);
        } else {
            rate = std::max(param.Rate, kRateMin);
        }
        Rate = rate;
        Periode = kMsParSeconde / static_cast<double>(rate);
        TempsSustain = param.TempsSustain;
        for (int64_t k = 0; k < kNbrSorties; ++k) {
            Lissage[k] = param.Lissage[k];
        }
        HorlogeRecue = 1;
        CalculeLongueurEtLissage();
        Amount = param.Amount[0];
        TypeSortie4 = param.TypeSortie4;
        break;
    }
    case kCodePas: {
        const int64_t p = param.Pas;
        if (p < 0 || p >= kNbrPas) {
            break;
        }
        for (int64_t r = 0; r < kNbrLignes; ++r) {
            SortiePas[r][p] = param.SortiePas[r];
        }
        AttentePas[p] = param.AttentePas;
        LiaisonPas[p] = param.LiaisonPas;
        RepetPas[p] = param.RepetPas;
        if (param.SuivantPas <= kSuivantAleatoire) {
            SuivantPas[p] = param.SuivantPas;
        }
        for (int64_t q = 0; q < kNbrPas; ++q) {
            if (SuivantPas[q] >= 0 && SuivantPas[q] < kNbrPas) {
                PrecedentPas[SuivantPas[q]] = q;
            }
        }
        break;
    }
    case kCodeAllerAuPas:
        if (param.Pas >= 0 && param.Pas < kNbrPas) {
            GatePas[PasCourant] = 0; // the step left keeps no gate
            PasCourant = param.Pas;
        }
        break;
    case kCodeLigneSortie4:
        if (param.Pas >= 0 && param.Pas < kNbrLignes) {
            SelectionSortie4 = param.Pas;
        }
        break;
    default:
        break;
    }
    return 0;
}

BufferAudio* CSequenceur::GetAdrOutput(int64_t local, int64_t voix) {
    DemandeSortieAccord();
    if (!contrat::VoieValide(voix)) {
        return nullptr;
    }
    if (local >= kLocalSortie1 && local < kLocalSortie1 + kNbrSorties) {
        return &SortieValeur[local - kLocalSortie1][voix];
    }
    if (local == kLocalTrigg) {
        return &SortieTrigg[voix];
    }
    if (local >= kLocalTriggPas1 && local < kLocalTriggPas1 + kNbrPas) {
        return &SortieTriggPas[local - kLocalTriggPas1][voix];
    }
    return nullptr;
}

void CSequenceur::LibereAdrOutput(int64_t, int64_t) {
    LibereSortieAccord();
}

void CSequenceur::DemandeSortieAccord() {
    Actif = 1;
    EffacementEnAttente = 1;
    References.Prend();
}

void CSequenceur::LibereSortieAccord() {
    if (References.Rend(true)) {
        Actif = 0;
    }
}

namespace {

// Go-to-step and row inputs are counted; start, stop and next step are not.
bool EntreeComptee(int64_t local) {
    return local != CSequenceur::kLocalStart && local != CSequenceur::kLocalStop &&
           local != CSequenceur::kLocalSuivant;
}

} // namespace

void CSequenceur::SetAdrBufferTrigg(int64_t local, BufferAudio* b, int64_t voix) {
    EntreeModule* entree = EntreeTrigg(local);
    if (entree == nullptr || !contrat::VoieValide(voix)) {
        return;
    }
    (*entree)[voix] = b;
    if (EntreeComptee(local)) {
        ++NbrEntreesPas;
    }
}

void CSequenceur::LibereAdrTrigg(int64_t local, int64_t voix) {
    EntreeModule* entree = EntreeTrigg(local);
    if (entree == nullptr || !contrat::VoieValide(voix)) {
        return;
    }
    (*entree)[voix] = nullptr;
    if (EntreeComptee(local)) {
        NbrEntreesPas = std::max<int64_t>(NbrEntreesPas - 1, 0);
    }
}

EntreeModule* CSequenceur::EntreeTrigg(int64_t local) {
    if (local == kLocalStart) {
        return &EntreeStart;
    }
    if (local == kLocalStop) {
        return &EntreeStop;
    }
    if (local == kLocalSuivant) {
        return &EntreeSuivant;
    }
    if (local >= kLocalSetPas1 && local < kLocalSetPas1 + kNbrPas - 1) {
        return &EntreeSetPas[local - kLocalSetPas1];
    }
    if (local == kLocalSetPas8) {
        return &EntreeSetPas[kNbrPas - 1];
    }
    if (local >= kLocalLigne1 && local < kLocalLigne1 + kNbrLignes) {
        return &EntreeLigne[local - kLocalLigne1];
    }
    return nullptr;
}

void CSequenceur::SetAdrBufferModulation(BufferAudio* b, int64_t voix) {
    if (contrat::VoieValide(voix)) {
        EntreeModulation[voix] = b;
    }
}

void CSequenceur::LibereAdrModulation(int64_t voix) {
    SetAdrBufferModulation(nullptr, voix);
}

void CSequenceur::SetUnisson(int64_t unisson) {
    Unisson = unisson;
}

void CSequenceur::GestionSequenceur() {
    if (SortieTrigg[0].Trigg == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            Efface();
        }
        return;
    }
    if (DemandeStart != 0) {
        Start();
    }
    if (DemandeStop != 0) {
        EnMarche = 0;
        DemandeStop = 0;
    }

    Emet = 0;
    bool tick = false;
    if (Front(EntreeStart, DernierStart)) {
        Start();
    }
    if (Front(EntreeStop, DernierStop)) {
        EnMarche = 0;
    }
    if (Front(EntreeSuivant, DernierSuivant)) {
        tick = true; // running or not
    }
    if (Horloge()) {
        tick = true;
    }

    if (tick) {
        Tick();
    } else if (SequenceFinie == 0) {
        RafraichitCibles();
    }
    if (NbrEntreesPas > 0) {
        EntreesPas();
    }
    Sorties();

    // The step trigger lasts LongueurTrigg blocks from its last start.
    if (Emet != 0) {
        GateTrigg = 1;
        TimerTrigg = 0;
    }
    if (++TimerTrigg > LongueurTrigg) {
        TimerTrigg = 0;
        GateTrigg = 0;
    }
    EcritGates();
}

void CSequenceur::Start() {
    EnMarche = 1;
    DemandeStart = 0;
    SequenceFinie = 0;
    Phase = Periode - static_cast<double>(MsParBloc); // the first tick comes with this block's clock
    GatePas[PasCourant] = 0;                          // the step left keeps no gate
    PasCourant = Progression == 0 ? kNbrPas - 1 : 1;
    CompteurPas[PasCourant] = AttentePas[PasCourant] + 1; // the first tick ends it
    Sens = 1;
    // The row output 4 starts from, by rule.
    switch (TypeSortie4) {
    case kRegleSuivante:
    case kRegleLignes13:
    case kRegleLignes23:
    case kRegleChaquePas + kReglePrecedente:
        SelectionSortie4 = kLigne3;
        break;
    case kReglePrecedente:
    case kRegleChaquePas + kRegleSuivante:
    case kRegleChaquePas + kRegleLignes12:
    case kRegleChaquePas + kRegleLignes13:
        SelectionSortie4 = kLigne1;
        break;
    case kRegleLignes12:
    case kRegleChaquePas + kRegleLignes23:
        SelectionSortie4 = kLigne2;
        break;
    default: // random or no rule: unchanged
        break;
    }
    for (float& c : Cible) {
        c = 0.0f;
    }
}

// Reads a trigger input on the sequencer's voice: true when its cell 1 rose to 1, or is 1 with a
// cell-4 pulse (a gate-on while another was on). Unbound inputs and other kinds are not read.
bool CSequenceur::Front(const EntreeModule& entree, int64_t& dernier) const {
    const BufferAudio* b = entree[kVoixSequenceur];
    if (b == nullptr || b->TypeSignal != kSignalTrigg || b->Trigg == nullptr) {
        return false;
    }
    const int64_t c1 = b->Trigg[kCelluleGateGlobale];
    const bool front = c1 != dernier || b->Trigg[kCelluleRetriggGlobal] == 1;
    dernier = c1;
    return front && c1 == 1;
}

// Advances the clock by one block; true on a tick.
bool CSequenceur::Horloge() {
    if (EnMarche == 0) {
        return false;
    }
    double periode = Periode;
    const BufferAudio* modulation = LectureEntree(EntreeModulation, kVoixSequenceur);
    if (modulation != nullptr) {
        const double m = EchantillonsEntree(modulation)[0];
        periode = kMsParSeconde /
                  (static_cast<double>(Rate) * std::pow(kBaseModulation, m * static_cast<double>(Amount)));
    }
    Phase += static_cast<double>(MsParBloc);
    if (Phase >= periode) {
        Phase -= periode;
        return true;
    }
    return false;
}

void CSequenceur::Tick() {
    double x = static_cast<double>(FacteurAleatoire) * 4.0 * Aleatoire * (1.0 - Aleatoire);
    if (x == 0.0) {
        x = kAleatoirePlancher;
    } else if (x == 1.0) {
        x = kAleatoirePlafond;
    }
    Aleatoire = x;

    const int64_t p = PasCourant;
    Emet = RepetPas[p] != 0 ? 1 : 0;
    if (++CompteurPas[p] < AttentePas[p]) {
        return;
    }

    // The step ends.
    CompteurPas[p] = 0;
    if (LiaisonPas[p] != 1) {
        Emet = 1;
    }
    GatePas[p] = 0;

    int64_t suivant = SuivantPas[p];
    if (Progression != 0) {
        if (Sens == 1) {
            suivant = PrecedentPas[p];
            if (p < PrecedentPas[p]) { // the bottom: turn upward
                suivant = SuivantPas[p];
                Sens = 0;
            }
        } else if (p > SuivantPas[p]) { // the top: turn downward
            suivant = PrecedentPas[p];
            Sens = 1;
        }
    }
    if (suivant < 0) { // end of the sequence
        EnMarche = 0;
        SequenceFinie = 1;
        PasCourant = kNbrPas - 1;
        CompteurPas[PasCourant] = AttentePas[PasCourant] + 1;
        for (float& c : Cible) {
            c = 0.0f;
        }
        return;
    }
    if (suivant >= kSuivantAleatoire) {
        suivant = Tronque(7.0 * x + 0.5);
    }
    EntreePas(suivant);
}

// Makes `pas` the current step: output-4 rule, targets, and its step gate on.
void CSequenceur::EntreePas(int64_t pas) {
    PasCourant = pas;
    SequenceFinie = 0;
    RegleSortie4(pas);
    RafraichitCibles();
    GatePas[pas] = 1;
    AllumePas[pas] = 1;
}

// The output-4 rule, applied as step `pas` is entered (or a row is selected by input).
void CSequenceur::RegleSortie4(int64_t pas) {
    int64_t regle = TypeSortie4;
    if (regle == kRegleAleatoire) {
        SelectionSortie4 = Tronque(2.0 * Aleatoire + 0.5);
        return;
    }
    if (regle >= kRegleChaquePas && regle < kRegleAleatoire) {
        regle -= kRegleChaquePas;
    } else if (pas != 0) {
        return;
    }
    int64_t& s = SelectionSortie4;
    switch (regle) {
    case kRegleSuivante:
        s = (s + 1) % kNbrLignes;
        break;
    case kReglePrecedente:
        s = (s + kNbrLignes - 1) % kNbrLignes;
        break;
    case kRegleLignes12:
        s = s == kLigne1 ? kLigne2 : kLigne1;
        break;
    case kRegleLignes13:
        s = s == kLigne1 ? kLigne3 : kLigne1;
        break;
    case kRegleLignes23:
        s = s == kLigne2 ? kLigne3 : kLigne2;
        break;
    default:
        break;
    }
}

void CSequenceur::RafraichitCibles() {
    for (int64_t r = 0; r < kNbrLignes; ++r) {
        Cible[r] = SortiePas[r][PasCourant];
    }
    Cible[kNbrLignes] = SortiePas[SelectionSortie4][PasCourant];
}

// Row inputs, then go-to-step inputs.
void CSequenceur::EntreesPas() {
    for (int64_t r = 0; r < kNbrLignes; ++r) {
        if (Front(EntreeLigne[r], DernierLigne[r][kVoixSequenceur])) {
            SelectionSortie4 = r;
            RegleSortie4(PasCourant);
            Cible[kNbrLignes] = SortiePas[SelectionSortie4][PasCourant];
        }
    }
    for (int64_t q = 0; q < kNbrPas; ++q) {
        if (Front(EntreeSetPas[q], DernierSetPas[q][kVoixSequenceur])) {
            GatePas[PasCourant] = 0;
            PasCourant = q;
            SequenceFinie = 0;
            RafraichitCibles();
            GatePas[q] = 1;
            AllumePas[q] = 1;
        }
    }
}

// Smooths the four values and chord ratios and writes the values over the whole block, so that
// consumers reading every sample see the value too.
void CSequenceur::Sorties() {
    for (int64_t k = 0; k < kNbrSorties; ++k) {
        const float coef = CoefLissage[k];
        Lisse[k] = (Lisse[k] + (Cible[k] - Lisse[k]) * coef + kAntiDenormal) - kAntiDenormal;
        BufferAudio& b = SortieValeur[k][kVoixSequenceur];
        DecaleHistorique(b);
        std::fill_n(b.Echantillons, TailleBloc, Lisse[k]);
        const float ratio = TableRatio[IndexAccord(Cible[k], kTailleTableRatio)];
        Accord[k] += (ratio - Accord[k]) * coef;
    }
}

// Cell 0 of the trigger outputs: the sequencer's voice, every voice below the voice count in
// unison, 0 elsewhere (so that leaving unison leaves no gate behind). The sequencer's voice also
// carries the cells that trigger inputs read, as every trigger producer writes them: cell 1, the
// gate, and cell 4, a pulse for one block when the gate is turned on again while it was on (a
// step trigger restarted before it ended, a step entered again), so that a trigger input, the
// sequencer's own start, stop and next-step inputs among them, sees every gate-on.
void CSequenceur::EcritGates() {
    auto ecrit = [this](SortieModule& sortie, int64_t gate, bool allume) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            const bool voixEcrite = v == kVoixSequenceur || (Unisson != 0 && v < NbrPolyphonie);
            sortie[v].Trigg[kCelluleGate] = voixEcrite ? gate : 0;
        }
        int64_t* c = sortie[kVoixSequenceur].Trigg;
        c[kCelluleRetriggGlobal] = allume && gate == 1 && c[kCelluleGateGlobale] == 1 ? 1 : 0;
        c[kCelluleGateGlobale] = gate;
    };
    ecrit(SortieTrigg, GateTrigg, Emet != 0);
    for (int64_t q = 0; q < kNbrPas; ++q) {
        ecrit(SortieTriggPas[q], GatePas[q], AllumePas[q] != 0);
        AllumePas[q] = 0;
    }
}

// Once after the module switched off: no stale value or gate is read later.
void CSequenceur::Efface() {
    EffacementEnAttente = 0;
    for (int64_t k = 0; k < kNbrSorties; ++k) {
        EffaceBuffer(SortieValeur[k][kVoixSequenceur]);
    }
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EffaceBuffer(SortieTrigg[v]);
        for (int64_t q = 0; q < kNbrPas; ++q) {
            EffaceBuffer(SortieTriggPas[q][v]);
        }
    }
    GateTrigg = 0;
    for (int64_t& g : GatePas) {
        g = 0;
    }
    for (int64_t& a : AllumePas) {
        a = 0;
    }
}
