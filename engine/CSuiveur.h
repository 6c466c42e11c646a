// CSuiveur: the envelope follower. The engine holds four.
//
// Per voice it rectifies and smooths the signal input into a level, and compares a signal with a
// threshold, with 1 dB of hysteresis, to drive a gate and an inverted gate:
//
//   y   += (|x| - y) k                k = 1 - exp(-1 / (T 0.01 rate)): time constant T / 100 s
//   a    = |s|                        s: the side input when patched, otherwise the level y
//   a > t h  -> gate on               t = 10^(dB / 20), h = 10^(1 / 20) (1 dB)
//   a < t / h -> gate off             in between the gate keeps its value
//
// With the mode word 0 the level output is flagged constant (consumers read its first sample);
// otherwise it carries the signal's flag. A compared block flagged constant is compared at its
// first sample only, otherwise at every sample (the last one decides the gate left in the cell).
//
// Outputs (locals): 3 level (samples), 4 gate, 5 inverted gate (trigger records: cell 0 the
// voice's gate; on voice 0's records cell 1 is 1 while some voice's gate is on (on the inverted
// record: while none is) and cell 4 is 1 when that was so at the previous block too).
// Inputs (locals): 1 signal, 2 side (SetAdrBufferInput / LibereAdrInput).
//
// The follower is on while its signal input is bound or any output is referenced. Voices the
// engine reports silent are cleared (level 0, gates 0) and skipped.
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/ContratModule.h"

#include <cstdint>

// The engine's one record for the four followers. It fills the fields a sub-command needs, then
// calls Parametrage of one instance, which copies them at once.
struct ParamSuiveur {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 36)
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Voie = 0;             // voice index (38)
    int64_t EtatVoie = 0;         // the engine's state of that voice: 16 sounding, 18 silent (38)
    float TempsAttaque = 0.0f;    // smoothing time T; the time constant is T / 100 s (T = 20: 200 ms) (39)
    float Seuil = 0.0f;           // threshold in dB (39)
    int64_t Etat = 0;             // mode word: 0 level flagged constant, other: flagged as its signal (39)
};

class CSuiveur {
public:
    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 36; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 38;      // state of voice Voie = EtatVoie
    static constexpr int64_t kCodeReglages = 39;      // time, threshold and mode word

    // Local input numbers (SetAdrBufferInput / LibereAdrInput).
    static constexpr int64_t kLocalSignal = 1;   // the signal to follow
    static constexpr int64_t kLocalLaterale = 2; // the side input, compared in place of the level
    // Local output numbers (GetAdrOutput / LibereAdrOutput).
    static constexpr int64_t kLocalNiveau = 3;      // level
    static constexpr int64_t kLocalGate = 4;        // gate
    static constexpr int64_t kLocalGateInverse = 5; // inverted gate

    CSuiveur() = default;
    ~CSuiveur() { Fin(); }
    CSuiveur(const CSuiveur&) = delete;
    CSuiveur& operator=(const CSuiveur&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples) and allocates,
    // per voice, the zeroed level buffer and the two cells buffers. Threshold 0.5 (-6 dB), T = 20,
    // and no smoothing (k = 1) until the first sub-command 39. Every voice silent, inputs unbound,
    // module off. Answers 0, or 1 when a buffer could not be allocated, after freeing them all.
    int64_t Init(const ParamSuiveur& param, int64_t code, int64_t freqEch);

    // Frees every voice's buffers; safe to call twice.
    void Fin();

    // New sample rate in Hz: recomputes k (once a sub-command 39 has set T).
    void ChgtFreq(float freqEch);

    // Applies sub-command 36, 38 or 39 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamSuiveur& param, int64_t sousCommande);

    // Binds voice `voix`'s signal (local 1) or side (local 2) input. Local 1 counts one signal
    // binding and one module reference and switches on; local 2 counts one side binding.
    void SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix);
    // Unbinds it. Local 1 drops one signal binding (floor 0) and one module reference (at 0 or
    // below the module is off); local 2 sets the side count to 0, so that every voice compares
    // its own level from then on.
    void LibereAdrInput(int64_t local, int64_t voix);

    // Voice `voix`'s record of output 3, 4 or 5 (null for another local or a voice outside
    // 0..31). Every call takes one module reference and switches on; locals 4 and 5 also count a
    // gate-output reference.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one module reference (no floor; at 0 or below the module is off), and for locals 4
    // and 5 one gate-output reference (floor 0).
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The on flag.
    int64_t OnOff() const { return Actif; }
    // The gate state for the editor's lamp: 1 while some voice's gate is on (updated only while
    // a gate output is referenced).
    int64_t GetEtat() const { return EtatGate; }

    // Renders one block for every sounding voice (per-block entry); while off, clears the
    // outputs once.
    void GestionSuiveur();

private:
    void CalculeCoefficient();
    void Niveau(int64_t v);
    int64_t Compare(int64_t v);
    void GatesGlobales(int64_t tous);
    void Efface();

    // Rate and sizes.
    float FreqEch = 0.0f;
    float EchParCentieme = 0.0f; // samples per 1/100 s
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;

    // Per voice.
    SortieModule SortieNiveau;
    SortieModule SortieGate;
    SortieModule SortieGateInverse;
    EntreeModule EntreeSignal = {};
    EntreeModule EntreeLaterale = {};
    int64_t EtatVoie[kNbrVoix] = {};
    float Suivi[kNbrVoix] = {};   // level y
    int64_t Ecrit[kNbrVoix] = {}; // level buffer written since it was last cleared

    // Settings.
    float Temps = 0.0f;      // T
    float Coef = 0.0f;       // k
    float Seuil = 0.0f;      // t, linear
    float Hysteresis = 0.0f; // h = 10^0.05
    float SeuilBas = 0.0f;   // t / h
    float SeuilHaut = 0.0f;  // t h
    int64_t Mode = 0;
    int64_t TempsRecu = 0; // a sub-command 39 has set T

    // Switching.
    CompteurReferences References;
    int64_t NbrEntreesSignal = 0;
    int64_t NbrEntreesLaterales = 0;
    int64_t NbrSortiesGate = 0;
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    int64_t EtatGate = 0;
};
