// CVca: the output amplifier. The engine holds two: amplifier 1 feeds output bus 1 with the
// envelope of envelope instance 0, amplifier 2 feeds bus 2 with instance 1.
//
// Per voice and sample:
//
//   d   = a d + (1 - a) x                    DC estimate, one pole at about 5.9 Hz
//   y   = (x - d) · m · L                    m: modulation, L: smoothed level
//   y   → CWaveShape (when the clip switch is on): soft clip, 32.5 samples of delay
//
//   a = 10^(-16 / rate), so the high-pass corner is 16 ln 10 / (2 pi) = 5.86 Hz at every rate;
//   m = envelope · g, g the smoothed AM gain following 10^(2 · amount · am): with amount 1 an AM
//   signal of +1 gives +40 dB and -1 gives -40 dB; without an envelope m is 0 (silence);
//   L glides once per block toward 10^(dB / 20) with a 10 ms time constant.
//
// The amplifier is on while its audio input is connected and its outputs are referenced (the
// engine takes all 32 output records at its Init). Voices the engine reports silent are skipped
// (their DC estimate and shaper state are reset) unless the play mode asks for every voice.
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/CWaveShape.h"
#include "engine/ContratModule.h"

#include <cstdint>

// The engine's one record for both amplifiers. It fills the fields a sub-command needs, then
// calls Parametrage of one instance, which copies them at once.
struct ParamVca {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 100)
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Voie = 0;             // voice index (101)
    int64_t EtatVoie = 0;         // the engine's state of that voice: 16 sounding, 18 free (101)
    float Amount = 0.0f;          // AM amount; 1 gives +-40 dB for an AM signal of +-1 (102)
    int64_t Clip = 0;             // waveshaper switch, non-zero = on (103)
    float Volume = 0.0f;          // level in dB (112)
};

class CVca {
public:
    static constexpr float kAntiDenormal = 1e-25f; // added to and removed from d: flushes tiny values

    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 100;  // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 101;       // status of voice Voie = EtatVoie
    static constexpr int64_t kCodeAmount = 102;         // AM amount
    static constexpr int64_t kCodeClip = 103;           // waveshaper switch
    static constexpr int64_t kCodeToutesVoies = 104;    // process every voice (mono and unison)
    static constexpr int64_t kCodeVoiesSonnantes = 105; // process sounding voices only (poly)
    static constexpr int64_t kCodeVolume = 112;         // level in dB

    // Local input numbers.
    static constexpr int64_t kLocalAudio = 1;     // SetAdrBufferInput / LibereAdrInput
    static constexpr int64_t kLocalEnveloppe = 5; // SetAdrModulation / LibereAdrModulation
    static constexpr int64_t kLocalAm = 6;        // SetAdrModulation / LibereAdrModulation

    CVca() = default;
    ~CVca() { Fin(); }
    CVca(const CVca&) = delete;
    CVca& operator=(const CVca&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples), allocates
    // the 32 zeroed output buffers and the modulation buffer and initialises the waveshaper. The
    // level starts at 0 and glides to the first level sent. Answers 0, or 1 when any allocation
    // failed (the waveshaper's included), after freeing everything (Fin).
    int64_t Init(const ParamVca& param, int64_t code, int64_t freqEch);

    // Frees the output and modulation buffers and the waveshaper's rings; safe to call twice.
    void Fin();

    // New sample rate in Hz: recomputes the DC, AM and level coefficients.
    void ChgtFreq(float freqEch);

    // Back to the glides of Init: the level at 0, gliding to the level set, every voice's AM gain
    // and DC estimate at 0. Settings and connections stay.
    void ReStart();

    // Applies sub-command 100 to 105 or 112 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamVca& param, int64_t sousCommande);

    // Audio input (local 1) of voice `voix`. Any local counts one input more (less); the module
    // is on while inputs are counted (count above 0) and its outputs are referenced.
    void SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t local, int64_t voix);

    // Envelope (local 5) and AM (local 6) inputs of voice `voix`; no counting. Other locals do
    // nothing.
    void SetAdrModulation(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrModulation(int64_t local, int64_t voix);

    // Voice `voix`'s output record, whatever the local (null for a voice outside 0..31); takes one
    // reference, and switches on when inputs are counted.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference; at 0 or below the module is off. The count has no floor.
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The on flag.
    int64_t OnOff() const { return Actif; }

    // Renders one block for every voice to process (per-block entry, called while on). With a
    // `modele` amplifier rendered before it in the same block, a voice whose shaping would repeat
    // the model's (the same shaper state and the same block, as when both amplifiers take the
    // same signal) takes the model's result instead of recomputing it: the same bits.
    void GestionVca(const CVca* modele = nullptr);

private:
    // Voice v's modulation block m (N values): the envelope's own samples, or the envelope times
    // the AM gain in the voice's row of Modulation, or zeros there without an envelope.
    const float* TraitBufferModulation(int64_t v);
    // The fast form of a block for the nbr voices voies[] with inputs entrees[] (null: no input):
    // their modulation, outputs and DC estimates, the voices side by side (CVcaGroupes.cpp).
    void VoiesGroupees(const int64_t* voies, const float* const* entrees, int64_t nbr);
    void Coefficients();

    // Rate and sizes.
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;
    float FreqEch = 0.0f;

    // Per voice.
    EntreeModule EntreeAudio = {};
    EntreeModule EntreeEnveloppe = {};
    EntreeModule EntreeAm = {};
    SortieModule Sortie;
    int64_t EtatVoie[kNbrVoix] = {};
    float GainAm[kNbrVoix] = {};       // smoothed AM gain g
    float EstimationDc[kNbrVoix] = {}; // DC estimate d

    // Scratch: one row of N floats per voice for its modulation block, then one row that takes
    // the outputs of vector lanes without a voice.
    float* Modulation = nullptr;

    // Switching.
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    int64_t NbrEntrees = 0;
    CompteurReferences References;

    // Coefficients and settings.
    float CoefDc = 0.0f;           // a
    float CoefDcComplement = 0.0f; // 1 - a
    float Amount = 0.0f;
    float CoefAmEchantillon = 0.0f; // 1 ms, per sample
    float CoefAmBloc = 0.0f;        // 1 ms, per block (constant AM source)
    float CoefNiveau = 0.0f;        // 10 ms, per block
    int64_t ToutesVoies = 0;
    float NiveauCible = 0.0f;
    float NiveauCourant = 0.0f;
    int64_t Clip = 0;
    CWaveShape WaveShape;
};
