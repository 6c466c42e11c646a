// CSuperMixe: the sixteen-channel mixer (one instance in the engine).
//
// Per channel ch (0..15, shown as 1..16) and voice:
//
//   y = g · x             x the channel's audio input, g the smoothed gain
//   y → CWaveShape        when the channel's clip switch is on and x is not flagged constant
//
//   The gain follows a target t with a 0.3 ms one-pole smoothing, per sample:
//     no AM input:                 t = G
//     channels 0..11 (exponential) t = 10^(2 · A · am) · G        (+-40 dB for A · am = +-1)
//     channels 12..15 (linear)     t = (0.5 · A · am + 0.5) · G   (unipolar: 0..G for A · am = -1..1)
//   G = 10^(dB / 20), negated when the channel is inverted; A is 4 x the AM amount sent, itself
//   smoothed once per block with the same time constant.
//
// Link chains: a channel from 1 on with its link switch on also adds its shaped signal into the
// output of the first channel of its chain (the nearest channel below it whose link switch is
// off; channel 0 always opens a chain). The chain's first output so carries the sub-mix of the
// chain; every linked channel's own output carries only its own signal.
//
// Every output of a rendered voice is then held within +-8 (BorneSignal.h): a cable from the
// mixer back into it closes a loop that would otherwise grow by its gain every block.
//
// There is no module-wide on flag: the engine calls GestionSuperMixe every block. A channel
// renders while its output is referenced, or while it is linked and a channel of its chain
// before it is referenced; an idle channel's buffers are cleared once.
//
// Local numbers: the channel index 0..15 is the local of every input and output (clamped into
// 0..15).
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/CWaveShape.h"
#include "engine/ContratModule.h"

#include <cstdint>

// The engine's one record for the mixer. It fills the fields a sub-command needs, then calls
// Parametrage, which copies them at once.
struct ParamSuperMixe {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 116)
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Voie = 0;             // voice index (118)
    int64_t Canal = 0;            // channel index 0..15 (119, 120, 121)
    int64_t EtatVoie = 0;         // the engine's state of that voice: 16 sounding, 18 silent (118)
    float Niveau = 0.0f;          // level in dB (119) or AM amount (120)
    int64_t Link = 0;             // link switch, non-zero = on (121)
    int64_t Inversion = 0;        // invert switch, non-zero = on (119)
    int64_t Clip = 0;             // waveshaper switch, non-zero = on (119)
};

class CSuperMixe {
public:
    static constexpr int64_t kNbrCanaux = 16;
    static constexpr int64_t kPremierCanalLineaire = 12; // channels 12..15 have the linear AM law

    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 116;  // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 118;       // state of voice Voie in all channels = EtatVoie
    static constexpr int64_t kCodeNiveau = 119;         // channel Canal: level, invert and clip switches
    static constexpr int64_t kCodeAm = 120;             // channel Canal: AM amount
    static constexpr int64_t kCodeLink = 121;           // channel Canal (1..15): link switch
    static constexpr int64_t kCodeToutesVoies = 129;    // process every voice (mono and unison)
    static constexpr int64_t kCodeVoiesSonnantes = 130; // process sounding voices only (poly)

    CSuperMixe() = default;
    ~CSuperMixe() { Fin(); }
    CSuperMixe(const CSuperMixe&) = delete;
    CSuperMixe& operator=(const CSuperMixe&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples), puts every
    // channel to its defaults (0 dB, AM amount 0.25, not inverted, not linked, no clip, no
    // reference), allocates the 16 x 32 zeroed output buffers and initialises the sixteen
    // waveshapers. Answers 0, or 1 when any allocation failed (the waveshapers' included), after
    // freeing everything (Fin).
    int64_t Init(const ParamSuperMixe& param, int64_t code, int64_t freqEch);

    // Frees the output buffers and the waveshapers' rings; safe to call twice.
    void Fin();

    // New sample rate in Hz: recomputes the smoothing coefficients, tells the waveshapers.
    void ChgtFreq(float freqEch);

    // Back to the glides of Init: every channel's AM gain where Init puts it, gliding to the amount
    // set. Settings and connections stay.
    void ReStart();

    // Applies sub-command 116 to 121, 129 or 130 (see the constants); other codes do nothing.
    // Channel and voice indices are clamped into their ranges; channel 0 cannot be linked.
    // Answers 0.
    int64_t Parametrage(const ParamSuperMixe& param, int64_t sousCommande);

    // Audio input and AM input of channel `canal`, voice `voix`. No counting.
    void SetAdrBufferInput(int64_t canal, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t canal, int64_t voix);
    void SetAdrBufferModulation(int64_t canal, BufferAudio* b, int64_t voix);
    void LibereAdrMod(int64_t canal, int64_t voix);

    // The output record of channel `canal`, voice `voix` (null for a voice outside 0..31); takes
    // one reference on the channel.
    BufferAudio* GetAdrOutput(int64_t canal, int64_t voix);
    // Drops one reference of the channel; the count stops at 0.
    void LibereAdrOutput(int64_t canal, int64_t voix);

    // Read-only views (the engine's routing tests): the record bound to the audio input of
    // channel `canal`, voice `voix` (null when unbound or outside the ranges), and the channel's
    // reference count.
    const BufferAudio* GetAdrInput(int64_t canal, int64_t voix) const;
    int64_t GetNbrReferences(int64_t canal) const;

    // Renders one block of every channel that is referenced or feeds a referenced chain
    // (per-block entry, called every block).
    void GestionSuperMixe();

private:
    void Coefficients();
    void CanalInactif(int64_t ch);
    void CanalActif(int64_t ch);
    // Writes g · x into y for one voice of channel ch and answers the gain reached.
    float AppliqueGain(int64_t ch, float g, const float* x, float* y, const BufferAudio* am) const;

    // Rate and sizes.
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;
    float FreqEch = 0.0f;

    // Per channel and voice.
    EntreeModule EntreeAudio[kNbrCanaux] = {};
    EntreeModule EntreeAm[kNbrCanaux] = {};
    SortieModule Sortie[kNbrCanaux];
    float Gain[kNbrCanaux][kNbrVoix] = {}; // smoothed gain g

    // Per channel.
    float GainCible[kNbrCanaux] = {}; // G, negative when inverted
    float AmCible[kNbrCanaux] = {};   // 4 x the AM amount sent
    float AmLisse[kNbrCanaux] = {};   // A, follows AmCible once per block
    int64_t Link[kNbrCanaux] = {};
    int64_t Clip[kNbrCanaux] = {};
    int64_t AmLineaire[kNbrCanaux] = {};
    CompteurReferences References[kNbrCanaux];
    int64_t EffacementEnAttente[kNbrCanaux] = {};
    int64_t ConstantesMarquees[kNbrCanaux] = {}; // idle since its first n voices were flagged constant
    CWaveShape WaveShape[kNbrCanaux];

    // Per voice: the engine's state, the same in every channel.
    int64_t EtatVoie[kNbrVoix] = {};
    // Per voice: the output of the channel that opens the chain being rendered, where linked
    // channels add their signal; null while that channel is idle (its output is unread).
    BufferAudio* Somme[kNbrVoix] = {};

    float CoefEchantillon = 0.0f; // k_s: 0.3 ms per sample
    float CoefBloc = 0.0f;        // k_b: 0.3 ms per block
    int64_t ToutesVoies = 0;
};
