// CSequenceur: the engine's eight-step sequencer (one instance).
//
// Each step holds a value on three rows (-1..1) and its own timing: how many clock ticks it
// lasts (AttentePas), which step follows it (SuivantPas: 0..7, 8 a random step, negative ends the
// sequence), whether it is tied to the next (LiaisonPas: no step trigger at the hand-over) and
// whether it retriggers on every tick (RepetPas). A clock, free-running from a rate, following
// the host tempo, or driven by the next-step input, advances through the steps forward or back
// and forth.
//
// Outputs (locals), all global (consumers read voice 0's record):
//   53..55  rows 1..3, 56 row 4 (one of rows 1..3, picked by the output-4 rule): values smoothed
//           once per block and written over the whole block (flagged constant)
//   57      the step trigger: on for the trigger length at every step change (or every tick of
//           a repeating step)
//   64..71  the triggers of steps 1..8: on while that step is the current one
// Trigger outputs write cell 0 (the gate) of voice 0's record, and of every voice below the voice
// count while the unison flag is set (cell 0 of the other voices is 0). No pulse cells.
// For the engine, GetAccord1..4 give each row's value as a smoothed frequency ratio: -1..1 reads
// as -12..+12 semitones.
//
// Inputs (locals): 32 start, 33 stop, 34 next step, 35..41 and 48 go to step 1..8, 49..51
// select row 1..3 for output 4 (trigger inputs, read on voice 0's record: cell 1 rising, or a
// cell-4 pulse while it is 1, acts); the rate modulation input, which scales the clock rate by
// 64^(m Amount[0]).
//
// The module runs while some output is referenced or some oscillator or filter takes a chord
// ratio; switching off clears its outputs once.
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/ContratModule.h"

#include <cstdint>

// The engine's record for the sequencer. It fills the fields a sub-command needs, then calls
// Parametrage, which copies them at once.
struct ParamSequenceur {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 18)
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Progression = 0;      // 0 forward, other back and forth (20)
    int64_t SyncTempo = 0;        // non-zero: the clock follows Tempo (20)
    float Tempo = 0.0f;           // beats per minute (20)
    int64_t RatioSync[2] = {};    // [0]: ticks per beat when >= 0, beats per tick when negative (20)
    float Rate = 0.0f;            // clock rate in Hz without tempo sync (20)
    float TempsSustain = 0.0f;    // step trigger length in ms, at least 3 blocks (20)
    float Amount[5] = {};         // [0]: rate modulation amount (20)
    float Lissage[4] = {};        // smoothing time constants of rows 1..4 in ms, 0 none (20)
    int64_t TypeSortie4 = 0;      // output-4 rule 0..10 (20; see CSequenceur::RegleSortie4)
    int64_t Pas = 0;              // step 0..7 (21, 22) or row 0..2 (23)
    float SortiePas[3] = {};      // the step's values on rows 1..3, -1..1 (21)
    int64_t AttentePas = 0;       // clock ticks the step lasts (21)
    int64_t SuivantPas = 0;       // the step's successor: negative ends, 0..7 a step, 8 random (21)
    int64_t LiaisonPas = 0;       // 1: no step trigger when the step hands over (21)
    int64_t RepetPas = 0;         // non-zero: a step trigger on every tick within the step (21)
};

class CSequenceur {
public:
    static constexpr int64_t kNbrPas = 8;
    static constexpr int64_t kNbrLignes = 3;  // rows with their own values
    static constexpr int64_t kNbrSorties = 4; // value outputs: rows 1..3 and output 4

    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeStart = 16;         // start request
    static constexpr int64_t kCodeStop = 17;          // stop request
    static constexpr int64_t kCodeNbrPolyphonie = 18; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeHorloge = 20;       // clock, trigger length, smoothing, output-4 rule
    static constexpr int64_t kCodePas = 21;           // settings of step Pas
    static constexpr int64_t kCodeAllerAuPas = 22;    // current step = Pas (0..7)
    static constexpr int64_t kCodeLigneSortie4 = 23;  // output-4 row = Pas (0..2)

    // Local output numbers (GetAdrOutput).
    static constexpr int64_t kLocalSortie1 = 53;   // rows 1..3: 53..55; output 4: 56
    static constexpr int64_t kLocalTrigg = 57;     // step trigger
    static constexpr int64_t kLocalTriggPas1 = 64; // steps 1..8: 64..71
    // Local input numbers (SetAdrBufferTrigg / LibereAdrTrigg).
    static constexpr int64_t kLocalStart = 32;
    static constexpr int64_t kLocalStop = 33;
    static constexpr int64_t kLocalSuivant = 34;
    static constexpr int64_t kLocalSetPas1 = 35; // steps 1..7: 35..41
    static constexpr int64_t kLocalSetPas8 = 48;
    static constexpr int64_t kLocalLigne1 = 49; // rows 1..3: 49..51

    // Output-4 rules (TypeSortie4). 0..4 act when step 1 is entered, 5..9 act as 0..4 at every
    // step, 10 picks a random row at every step; other values never change the row.
    static constexpr int64_t kRegleSuivante = 0;   // next row: 1, 2, 3, 1, ...
    static constexpr int64_t kReglePrecedente = 1; // previous row: 3, 2, 1, 3, ...
    static constexpr int64_t kRegleLignes12 = 2;   // rows 1 and 2 in turn
    static constexpr int64_t kRegleLignes13 = 3;   // rows 1 and 3 in turn
    static constexpr int64_t kRegleLignes23 = 4;   // rows 2 and 3 in turn
    static constexpr int64_t kRegleChaquePas = 5;  // + 0..4: the same at every step
    static constexpr int64_t kRegleAleatoire = 10;

    CSequenceur() = default;
    ~CSequenceur() { Fin(); }
    CSequenceur(const CSequenceur&) = delete;
    CSequenceur& operator=(const CSequenceur&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples) and allocates
    // the 13 outputs' zeroed buffers for every voice. Stopped at step 8, steps in order 1..8 then
    // 1, waits, ties and repeats 0, trigger length 10 blocks, no smoothing, values 0, chord ratios
    // 1, module off. Answers 0, or 1 when a buffer could not be allocated, after freeing them all.
    int64_t Init(const ParamSequenceur& param, int64_t code, int64_t freqEch);

    // Frees every output buffer; safe to call twice.
    void Fin();

    // New sample rate in Hz: recomputes the rate members, and the trigger length and smoothing
    // coefficients from the last sub-command 20 (their times stay in ms).
    void ChgtFreq(float freqEch);

    // Applies sub-command 16, 17, 18 or 20 to 23 (see the constants); other codes, steps outside
    // 0..7 and rows outside 0..2 do nothing. Answers 0.
    int64_t Parametrage(const ParamSequenceur& param, int64_t sousCommande);

    // Voice `voix`'s record of output 53..57 or 64..71 (null for another local or a voice outside
    // 0..31). Every call, whatever the local, takes one reference and switches the module on.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference; at 0 or below the count stays 0 and the module is off.
    void LibereAdrOutput(int64_t local, int64_t voix);
    // The same counting for an oscillator or filter that takes a chord ratio (GetAccord1..4).
    void DemandeSortieAccord();
    void LibereSortieAccord();

    // Binds (unbinds) voice `voix`'s trigger input of local 32..41 or 48..51; the go-to-step and
    // row inputs (all but 32..34) are counted, and read only while counted.
    void SetAdrBufferTrigg(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrTrigg(int64_t local, int64_t voix);
    // Binds (unbinds) voice `voix`'s rate modulation input.
    void SetAdrBufferModulation(BufferAudio* b, int64_t voix);
    void LibereAdrModulation(int64_t voix);

    // Unison: the trigger outputs are written for every voice below the voice count, not only
    // voice 0.
    void SetUnisson(int64_t unisson);

    // The current step 0..7 (for the editor).
    int64_t GetPasCourant() const { return PasCourant; }
    // The chord ratio of row 1..4: the row's target value v (-1..1) read as 12 v semitones,
    // rounded to a semitone, as a frequency ratio 0.5..2 (1.0 at 0), smoothed like the row.
    float GetAccord1() const { return Accord[0]; }
    float GetAccord2() const { return Accord[1]; }
    float GetAccord3() const { return Accord[2]; }
    float GetAccord4() const { return Accord[3]; }

    // The on flag.
    int64_t OnOff() const { return Actif; }

    // Runs one block (per-block entry): inputs, clock, steps, smoothing, outputs. While off,
    // clears the outputs once.
    void GestionSequenceur();

private:
    static constexpr int64_t kTailleTableRatio = 25; // -12..+12 semitones

    EntreeModule* EntreeTrigg(int64_t local);
    void Start();
    bool Front(const EntreeModule& entree, int64_t& dernier) const;
    bool Horloge();
    void Tick();
    void EntreePas(int64_t pas);
    void RegleSortie4(int64_t pas);
    void RafraichitCibles();
    void EntreesPas();
    void Sorties();
    void EcritGates();
    void CalculeLongueurEtLissage();
    void Efface();

    // Rate and sizes.
    float EchParMs = 0.0f; // samples per millisecond
    float FreqEch = 0.0f;
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    float BlocsParMs = 0.0f;
    float InvTailleBloc = 0.0f;
    float MsParBloc = 0.0f;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;

    // Switching.
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    CompteurReferences References;
    int64_t NbrEntreesPas = 0; // connected go-to-step and row inputs

    // Transport.
    int64_t EnMarche = 0;
    int64_t DemandeStart = 0;
    int64_t DemandeStop = 0;
    int64_t SequenceFinie = 0; // stopped by a negative successor: outputs held at 0

    // Clock.
    double Phase = 0.0;   // ms
    double Periode = 0.0; // ms
    float Rate = 0.0f;    // Hz

    // Steps.
    int64_t CompteurPas[kNbrPas] = {};
    int64_t LiaisonPas[kNbrPas] = {};
    int64_t RepetPas[kNbrPas] = {};
    int64_t SuivantPas[kNbrPas] = {};
    int64_t PrecedentPas[kNbrPas] = {};
    int64_t AttentePas[kNbrPas] = {};
    int64_t PasCourant = 0;
    float SortiePas[kNbrLignes][kNbrPas] = {};

    // Value outputs: rows 1..3 and output 4.
    float Lisse[kNbrSorties] = {};  // smoothed value
    float Accord[kNbrSorties] = {}; // smoothed chord ratio
    float Cible[kNbrSorties] = {};  // target value
    float CoefLissage[kNbrSorties] = {};

    int64_t Progression = 0;
    int64_t Sens = 0; // back and forth: 1 going down, 0 going up
    float Amount = 0.0f;
    int64_t LongueurTrigg = 0; // blocks
    int64_t TimerTrigg = 0;
    double Aleatoire = 0.0;        // logistic state x
    float FacteurAleatoire = 0.0f; // r of x = 4 r x (1 - x)
    int64_t TypeSortie4 = 0;
    int64_t SelectionSortie4 = 0; // row 0..2 read by output 4
    int64_t Emet = 0;             // a step trigger starts in this block

    // Settings of the last sub-command 20 that depend on the rate.
    int64_t HorlogeRecue = 0;
    float TempsSustain = 0.0f;
    float Lissage[kNbrSorties] = {};

    // Gates written into the trigger outputs each block, and the step gates turned on in this
    // block (a gate turned on again while it was on gives a pulse).
    int64_t GateTrigg = 0;
    int64_t GatePas[kNbrPas] = {};
    int64_t AllumePas[kNbrPas] = {};

    // Outputs.
    SortieModule SortieValeur[kNbrSorties];
    SortieModule SortieTrigg;
    SortieModule SortieTriggPas[kNbrPas];

    // Inputs.
    EntreeModule EntreeStart = {};
    EntreeModule EntreeStop = {};
    EntreeModule EntreeSuivant = {};
    EntreeModule EntreeSetPas[kNbrPas] = {};
    EntreeModule EntreeLigne[kNbrLignes] = {};
    EntreeModule EntreeModulation = {};

    // Last cell 1 seen on each trigger input.
    int64_t DernierStart = 0;
    int64_t DernierStop = 0;
    int64_t DernierSuivant = 0;
    int64_t DernierSetPas[kNbrPas][kNbrVoix] = {};
    int64_t DernierLigne[kNbrLignes][kNbrVoix] = {};

    static constexpr int64_t kVoixSequenceur = 0; // the voice whose records it writes and reads
    int64_t Unisson = 0;

    double DemiTon = 0.0;                     // 2^(1/12)
    float TableRatio[kTailleTableRatio] = {}; // entry k: 2^((k - 12) / 12)
};
