// CSample: the sample-and-hold. The engine holds two ("OUT_SAMPLE1" and "OUT_SAMPLE2").
//
// Per voice it takes a new value from its signal input (local 1) either on a clock of its own
// (clock mode: rate R = rate x 8^(amount x m), m the first sample of the rate input, local 3) or
// on each rising gate (or retrigger pulse) of its trigger input (trigger mode, local 2), and
// glides from the held value to the next with a one-pole smoothing, per sample:
//     y += (held - y) k,   k = 1 - exp(-1 / (samples per ms x glide time in ms))  (1 for glide 0)
// The output (local 4) is flagged constant over the block in trigger mode and in clock mode up
// to 250 Hz, so that consumers may read it once per block.
//
// A global signal source (one signal shared by all voices) is sampled once, by voice 0, and the
// output is then flagged global; the flag follows the source every block.
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/ContratModule.h"
#include "engine/TablesFonctions.h"

#include <cstdint>

// The record the engine shares between both sample-and-holds. It fills the fields a sub-command
// needs, then calls Parametrage of one instance, which copies them at once.
struct ParamSample {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 52)
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Voie = 0;             // voice index (54)
    int64_t EtatVoie = 0;         // the engine's state of that voice: 16 sounding, 18 silent (54)
    float Amount = 0.0f;          // rate-modulation amount: R = rate x 8^(Amount x m) (55)
    float Portamento = 0.0f;      // glide time constant in ms, 0 = none (55)
    float Rate = 0.0f;            // clock rate in Hz (55)
    int64_t Clip = 0;             // non-zero: trigger mode; 0: clock mode (55)
    // The engine's table of 64^x over [MinPuissance64, MaxPuissance64) (Init; it must be given).
    const float* TablePuissance64 = nullptr;
    int64_t TailleTablePuissance64 = 0;
    float MinPuissance64 = 0.0f;
    float MaxPuissance64 = 0.0f;
};

class CSample {
public:
    // Local numbers.
    static constexpr int64_t kEntreeSignal = 1;     // signal to sample
    static constexpr int64_t kEntreeTrigg = 2;      // trigger (kind 2): gate in cell 0, retrigger in cell 2
    static constexpr int64_t kEntreeModulation = 3; // clock-rate modulation
    static constexpr int64_t kSortie = 4;

    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 52; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 54;      // state of voice Voie = EtatVoie
    static constexpr int64_t kCodeReglages = 55;      // rate, glide, mode and amount

    // Clock limits, Hz: lower rates are raised to this; above the other the output varies
    // within a block.
    static constexpr float kFrequenceMin = 1e-6f;
    static constexpr float kFrequenceConstante = 250.0f;

    CSample() = default;
    ~CSample() { Fin(); }
    CSample(const CSample&) = delete;
    CSample& operator=(const CSample&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples), takes the
    // 64^x table from the record and allocates the 32 zeroed output buffers. Clock mode at 1 Hz;
    // the glide coefficient is 0 (the output holds 0) until the first settings or rate change.
    // Answers 0, or 1 when an allocation failed, after freeing everything (Fin).
    int64_t Init(const ParamSample& param, int64_t code, int64_t freqEch);

    // Frees the output buffers; safe to call twice.
    void Fin();

    // New sample rate in Hz: recomputes the glide coefficient.
    void ChgtFreq(float freqEch);

    // Applies sub-command 52, 54 or 55 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamSample& param, int64_t sousCommande);

    // Input local 1, 2 or 3 of voice `voix`; other locals are ignored. No counting.
    void SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t local, int64_t voix);

    // The output record of voice `voix` for local 4 (null for another local or a voice outside
    // 0..31). Every call takes one reference and switches the module on.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference; at 0 or below the module is off and its buffers are cleared at the
    // next block. The count has no floor.
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The on flag.
    int64_t OnOff() const { return Actif; }

    // Renders one block for every sounding voice with a signal (per-block entry, called while
    // on; when off it clears the buffers once).
    void GestionSample();

private:
    void Repos(int64_t v);
    void Glisse(int64_t v);
    void CalculCoefGlide();

    // Rate and sizes.
    float FreqEch = 0.0f;
    float EchParMs = 0.0f;
    float InvFreqEch = 0.0f;
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;

    // Per voice.
    SortieModule Sortie;
    EntreeModule EntreeSignal = {};
    EntreeModule EntreeTrigg = {};
    EntreeModule EntreeModulation = {};
    int64_t EtatVoie[kNbrVoix] = {};
    int64_t GatePrecedent[kNbrVoix] = {};
    float Tenue[kNbrVoix] = {};   // held value
    float Valeur[kNbrVoix] = {};  // output value y
    float Phase[kNbrVoix] = {};   // samples since the last sampling instant
    int64_t Ecrit[kNbrVoix] = {}; // written since the buffer was last cleared

    // Settings.
    float Frequence = 0.0f;          // Hz
    float FrequenceEffective = 0.0f; // Hz, after modulation
    float TempsGlide = 0.0f;         // ms
    float CoefGlide = 0.0f;          // k
    int64_t ModeTrigg = 0;
    float Amount = 0.0f;
    LecteurTable Puissance64; // F(x) = 64^(x / 2) = 8^x

    // Switching.
    CompteurReferences References;
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
};
