// CDelai: the stereo echo at the end of an output bus. The engine holds two, one per bus.
//
// Two delay lines (CGestionFifo, 3000 ms each, spline reads) with feedback and cross-feedback:
//
//   dL = left line read at TL ms          dR = right line read at TR ms
//   left line  <- inL + dL fbL + dR xRL   right line <- inR + dR fbR + dL xLR
//   outL += dL wet                        outR += dR wet
//
// The spline read inverts the delayed signal (CGestionFifo.h), so each echo comes out inverted
// relative to the one before, the first one relative to the input, and lies 1.5 samples behind
// the set time (the read is centred half a sample behind the most recent sample, which is itself
// the previous input). Only the wet signal is added; the dry signal is the engine's business.
//
// Gains: every feedback is held at 0.99, then each cross gain at 0.99 minus the feedback of the
// line it feeds, so no line receives more than 0.99 of the delayed signals. Times: in ms or, with
// tempo sync, beats of 60000 / Tempo ms times the ratio code (a negative code -r divides by r),
// held at 3000 ms. A line holds 288000 samples and reads at most 287997 back (the spline needs
// two older neighbours): 3000 ms below 96 kHz, 2999.97 ms at 96 kHz, about 1500 ms at 192 kHz.
// Gains follow their targets almost at once (time constant rate x 3e-6 samples); times glide by
// 1/10000 of the distance per sample (time constant 10000 samples), creeping the last few
// thousand float steps one step per sample so that they arrive exactly.
//
// Before its first kCodeReglages the delay holds unit feedback and cross gains: the engine runs
// it only after that sub-command.
//
// Threads: engine thread; only Init allocates.
#pragma once

#include "engine/CGestionFifo.h"

#include <cstdint>

// The engine's record for both delays, filled for sub-command kCodeReglages. Index 0 is the left
// side, 1 the right side.
struct ParamDelaiSte {
    float TempsDelai[2] = {};  // delay times in ms
    int64_t RatioSync[2] = {}; // tempo ratio codes: r >= 0 gives r beats, -r gives 1/r beat
    float NiveauDelai[2] = {}; // feedback of each line into itself, dB
    // Cross gains in dB: [0] right-to-left (into the left line), [1] left-to-right (into the
    // right line). The engine fills [0] from the second CrossDelai of its command record and
    // [1] from the first.
    float CrossDelai[2] = {};
    int64_t SyncTempo = 0; // non-zero: the times follow Tempo and RatioSync
    float Tempo = 0.0f;    // beats per minute; 0 keeps the manual times
    float Wet = 0.0f;      // wet level, dB
};

class CDelai {
public:
    // Sub-command of Parametrage: times, gains and wet level from ParamDelaiSte.
    static constexpr int64_t kCodeReglages = 22;

    static constexpr float kTempsMaxMs = 3000.0f; // longest delay and line length
    static constexpr float kGainMax = 0.99f;      // most a line receives of the delayed signals

    CDelai() = default;
    CDelai(const CDelai&) = delete;
    CDelai& operator=(const CDelai&) = delete;

    // Sets the rate (Hz; 0 means 44100), wet level 1.0, unit gains and 1000 ms times, and
    // allocates both lines for 3000 ms in spline mode. Answers 0, or 1 when a line could not be
    // allocated, after releasing both (Fin).
    int64_t Init(int64_t freqEch);

    // Releases both lines; safe to call twice.
    void Fin();

    // New rate in Hz: smoothing coefficient and both lines; the times stay in milliseconds.
    void ChgtFreq(float freqEch);

    // Applies kCodeReglages; other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamDelaiSte& param, int64_t sousCommande);

    // Processes n samples: left input into the left line, right input into the right line; adds
    // the delayed signals times the wet level to the outputs. Inputs and outputs may be the same
    // arrays. Does nothing before Init.
    void TraitementStereo(const float* entreeG, const float* entreeD, float* sortieG, float* sortieD,
                          int64_t n);

    // The same with one input feeding both lines.
    void TraitementMono(const float* entree, float* sortieG, float* sortieD, int64_t n);

    // Empties both lines and puts the wet and gain glides back where Init puts them; the times keep
    // their place.
    void ReStart();

    // Runs of samples (up to 64, one per engine block) for which the lines were read: every one
    // but those left out in silence (Tranche). A count of work for the engine's counters.
    int64_t TranchesLues() const { return Lectures; }

private:
    // Samples processed together (stack arrays of that length).
    static constexpr int64_t kTranche = 64;

    void Traitement(const float* entreeG, const float* entreeD, float* sortieG, float* sortieD, int64_t n);
    void Tranche(const float* entreeG, const float* entreeD, float* sortieG, float* sortieD, int64_t n,
                 bool fige);

    // Current gains and their targets: feedback left, feedback right, cross right-to-left, cross
    // left-to-right.
    enum { kRetourG, kRetourD, kCroiseDG, kCroiseGD, kNbrGains };

    float FreqEch = 0.0f;
    float CoefLissage = 0.0f;
    float WetCible = 0.0f;
    float WetCourant = 0.0f;
    CGestionFifo LigneG;
    CGestionFifo LigneD;
    ParamGestionFifo ParamLignes;
    float Gains[kNbrGains] = {};
    float GainsCibles[kNbrGains] = {};
    float TempsCibles[2] = {};   // ms
    float TempsCourants[2] = {}; // ms
    int64_t Pret = 0;            // 1 once both lines are allocated
    int64_t Lectures = 0;        // TranchesLues
};
