// CBodshift: the frequency shifter, one module, polyphonic over up to 32 voices.
//
// Per voice it moves every component of its input by the shift frequency f:
//
//   x ──► low-pass (0.35 fs) ──┬──► all-pass chain 1 ──► p ──► x cos(2 pi f t) ──┐
//                              └──► all-pass chain 2 ──► q ──► x sin(2 pi f t) ──┤
//                                                                 A = p + q  (up by f)
//                                                                 B = p - q  (down by f)
//                                                                 M = (1 - mix) A + mix B
//
// Chain 1 lags chain 2 by 90 degrees within 0.6 degrees from 30 Hz to 16 kHz (to 24 kHz at
// 96 kHz), so the opposite sideband stays 45.6 dB down or more there. The module uses the
// ring modulator's sine table reader (CRingMod.h). A negative f runs the oscillator
// backward: A and B exchange roles. With f exactly 0 all three outputs are p.
//
// Shift frequency: a glided base follows the setting (base frequency, Hz) once per block while
// some voice sounds (time constant 2.6 ms; it starts from 100 Hz after Init); three FM inputs,
// each times its amount, sum to x and move each voice's target by range:
//   0: any x other than 0 sends the target to 0 Hz
//   1: glided base x 1024^x      2..5: glided base + 5 x, 50 x, 500 x, 5000 x Hz
// (ranges 1..5 held to -5000..5000 Hz; x = 0 leaves the glided base, unlimited). The voice's
// shift frequency glides toward its target with the same coefficient: once per block while
// every plugged FM input is flagged constant (reading the first sample), per sample otherwise.
//
// Local numbers: outputs 5 (A), 6 (B), 7 (M); inputs 1 audio (the voice's own record), 2, 3, 4
// FM 1..3 (voice 0's record when it is global).
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/CRingMod.h"
#include "engine/ContratModule.h"
#include "engine/VoiesGroupe.h"

#include <cstdint>

// The engine's record for the frequency shifter. It fills the fields a sub-command needs, then
// calls Parametrage, which copies them at once.
struct ParamBodshift {
    int64_t NbrEchSynthese = 0; // block size in samples (Init with kCodeNbrPolyphonie)
    int64_t NbrEchGarde = 0;    // history length in samples (Init with kCodeNbrPolyphonie)
    int64_t NbrPolyphonie = 0;  // voice count (Init, sub-command 35); limited to 32
    // The engine's sine table: TailleTableSinus entries of sin(2 pi i / size) and a wrap entry
    // (Init). A null pointer makes the module build its own.
    const float* TableSinus = nullptr;
    int64_t TailleTableSinus = 0;
    float Rate = 0.0f;    // base shift frequency in Hz (34)
    float Amount[3] = {}; // FM amounts 1..3 (37)
    int64_t Range = 0;    // FM range 0..5 (34)
    float Niveau = 0.0f;  // mix between A (0) and B (1) on output M (34)
    int64_t Voie = 0;     // voice index (36)
    int64_t Etat = 0;     // voice state, 16 sounding or 18 silent (36)
};

class CBodshift {
public:
    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeReglages = 34;      // Rate, Range, Niveau
    static constexpr int64_t kCodeNbrPolyphonie = 35; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 36;      // state of voice Voie = Etat
    static constexpr int64_t kCodeAmounts = 37;       // FM amounts 1..3

    // Local numbers.
    static constexpr int64_t kLocalSortieA = 5;
    static constexpr int64_t kLocalSortieB = 6;
    static constexpr int64_t kLocalSortieM = 7;
    static constexpr int64_t kLocalAudio = 1;
    static constexpr int64_t kLocalFm1 = 2;
    static constexpr int64_t kLocalFm2 = 3;
    static constexpr int64_t kLocalFm3 = 4;

    // FM ranges.
    static constexpr int64_t kRangeZero = 0;        // FM sends the shift to 0 Hz
    static constexpr int64_t kRangeExponentiel = 1; // x 1024^x
    // 2..5: linear, 5, 50, 500 and 5000 Hz per unit.

    static constexpr float kFrequenceMax = 5000.0f; // Hz, limit of modulated shifts (both signs)

    // Network sizes.
    static constexpr int64_t kOrdreFiltre = 8; // input low-pass order
    static constexpr int64_t kNbrCellules = 5; // all-pass sections per chain
    // Voices whose filters run side by side, and samples per pass (stack arrays of that length).
    static constexpr int64_t kVoiesGroupe = voies::kVoiesGroupe;
    static constexpr int64_t kTranche = 32;

    CBodshift() = default;
    ~CBodshift() { Fin(); }
    CBodshift(const CBodshift&) = delete;
    CBodshift& operator=(const CBodshift&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples), takes the
    // sine table, allocates the modulation buffer and the 3 x 32 zeroed output buffers. Setting
    // 0 Hz with the glided base at 100 Hz, range 1, mix 0.5, FM amounts 1; every voice silent with
    // clear filters. The module starts off. Answers 0, or 1 when an allocation failed, after
    // freeing everything (Fin).
    int64_t Init(const ParamBodshift& param, int64_t code, float freqEch);

    // Frees what Init allocated; safe to call twice.
    void Fin();

    // New sample rate in Hz: the glide coefficient and the all-pass sections follow it, so the
    // glide keeps its time in ms and the 90-degree band keeps its low edge in Hz; the phase
    // increments are computed from the rate every block. Gives the same sound as an Init there.
    void ChgtFreq(float freqEch);

    // Back to the glide of Init: the glided base frequency at its start value, gliding to the
    // frequency set. Settings and connections stay.
    void ReStart();

    // Applies sub-command 34 to 37 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamBodshift& param, int64_t sousCommande);

    // Plugs (unplugs) input `local` (1..4) of voice `voix`; other locals do nothing.
    void SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t local, int64_t voix);

    // Voice `voix`'s record of output `local` (5, 6 or 7), null for another local or a voice
    // outside 0..31. Every call counts one reference more in the total and switches the module
    // on; locals 5..7 also count on their output.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // The reverse: an output's count stops at 0; the module is off when the total falls below 1
    // (its outputs are then cleared once at the next block).
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The active flag: the engine calls GestionBodshift only while it is non-zero.
    int64_t OnOff() const { return Actif; }

    // Renders one block for every sounding voice below the voice count (per-block entry).
    void GestionBodshift();

private:
    static constexpr int64_t kNbrSorties = 3;

    struct DonneesVoie {
        int64_t Etat = kEtatVoixSilence;
        int64_t EnMarche = 1;                    // wrote its outputs since the last clear
        double EntreesFiltre[kOrdreFiltre] = {}; // x[n - 1 .. n - 8]
        double SortiesFiltre[kOrdreFiltre] = {}; // y[n - 1 .. n - 8]
        double X1[2][kNbrCellules] = {};         // per chain and section: last input
        double Y1[2][kNbrCellules] = {};         // per chain and section: last output
        double PhaseCos = 0.0;                   // table index, a quarter table ahead
        double PhaseSin = 0.0;
        float Decalage = 0.0f; // shift frequency in use, Hz
        float Cible = 0.0f;    // its target, Hz
    };

    bool PrepareVoie(int64_t v, int64_t place);
    void RenduGroupe(const int64_t* voies, int64_t nbr);
    void TraitBufferModulationFm(int64_t v, float* modulation);
    float Cible(float x, float cible) const;
    void Coefficients();
    bool SortieLue() const;

    // Rate and sizes.
    float FreqEch = 0.0f;
    int64_t NbrEchSynthese = 0;
    int64_t NbrEchGarde = 0;
    int64_t NbrPolyphonie = 0;

    // Settings.
    float Frequence = 0.0f;        // base shift frequency, Hz
    float FrequenceGlissee = 0.0f; // glided base, Hz
    int64_t Range = 0;
    float Mix = 0.0f;
    float Amount[3] = {};
    float CoefGlisse = 0.0f;               // per step
    double Cellules[2][kNbrCellules] = {}; // all-pass coefficients at the current rate
    int64_t FmLente = 1;                   // the last prepared voice's FM is read once per block

    LecteurSinus Sinus; // the oscillators' table

    // Switching.
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    CompteurReferences References; // every GetAdrOutput minus every LibereAdrOutput
    CompteurReferences ReferencesSortie[kNbrSorties];

    // Per voice.
    SortieModule Sorties[kNbrSorties]; // A, B, M
    EntreeModule EntreeAudio = {};
    EntreeModule EntreeFm[3] = {};
    DonneesVoie Voies[kNbrVoix];
    // Scratch for a group of voices: per place in the group, the voice's FM sum, then its shift
    // frequency per sample (element 0 alone with slow FM), NbrEchGarde + NbrEchSynthese each.
    float* Modulation = nullptr;
    int64_t FmLentes[kVoiesGroupe] = {}; // FmLente of each place
};
