// CPhaser: the phaser an output bus can use in place of the chorus. The engine holds two, one
// per bus. It turns the bus's mono block into a stereo pair: each side runs the input through a
// chain of 6 or 12 first-order all-pass stages whose corner sweeps around a centre frequency
// under a sine LFO, with a low-passed feedback from the end of the chain, and mixes the chain's
// output half and half with the input. The right side reads the LFO with a phase offset.
//
// Derivation. One stage is the analog all-pass (s - w)/(s + w), w = 2 pi f, taken through the
// bilinear transform s = 2 rate (1 - z^-1)/(1 + z^-1) without prewarping:
//
//   H(z) = (a - z^-1) / (1 - a z^-1),  a = (2 - w / rate) / (2 + w / rate)
//   y[n] = a (u[n] + y[n-1]) - u[n-1]
//
// At a digital frequency F, with x = 2 rate tan(pi F / rate) its analog image, a stage shifts
// the phase by pi - 2 atan(x / w): it inverts DC and passes the top unchanged. The side's output
// (input + chain) / 2 has a notch wherever the chain's N (pi - 2 atan(x / w)) is an odd multiple
// of pi: for N = 6 at x / w = tan(15), tan(45) and tan(75 degrees), for N = 12 at x / w =
// tan(7.5 + 15 k degrees), k = 0..5. The feedback path is five one-pole low-passes, each the
// bilinear image of 1 / (1 + s / wc) with wc = 2 pi f (six stages) or 2 pi 2f (twelve):
//
//   y[n] = (u[n] + u[n-1] - (1 - g) y[n-1]) / (1 + g),  g = rate / (pi f)  (or rate / (2 pi f))
//
// and w = x + resonance x (fifth low-pass). A constant x therefore settles at
// (x + x / (1 - resonance)) / 2: an even number of inverting stages passes DC, the low-passes
// pass it with gain 1.
//
// Corners: f = sweep x 4^(depth x sine), held within 20..22000 Hz; the resonance is held at 0.99.
// Settings follow almost at once (time constant rate x 3e-6 samples).
//
// Threads: engine thread; only Init allocates.
#pragma once

#include "engine/CChorus.h"

#include <cstdint>

// Settings of the phaser's LFO.
struct ParamLfoSinDephas {
    float Frequence = 0.0f;     // Hz (kCodeFrequence); at least 1e-6
    float FreqEch = 0.0f;       // sample rate in Hz (Init)
    float DecalagePhase = 0.0f; // right side's lag in half cycles: 1.0 is 180 degrees (kCodeFrequence)
};

// CLfoSinDephas: a sine LFO read at two phases, the right one lagging the left by the offset,
// each with its 4^(depth x sine) factor. It steps once per sample and reads the tables of the
// CLfoSin it runs on.
class CLfoSinDephas {
public:
    // Sub-command of Parametrage: frequency and phase offset.
    static constexpr int64_t kCodeFrequence = CLfoSin::kCodeFrequence;

    // Takes the rate from the record and builds the tables; phase 0, rate 0.1 Hz, no offset.
    // `code` has no effect. Answers 0, or 1 when a table could not be allocated (after Fin).
    int64_t Init(const ParamLfoSinDephas& param, int64_t code);

    // Frees the tables; safe to call twice.
    void Fin() { Lfo.Fin(); }

    // New rate in Hz.
    void ChgtFreq(float freqEch) { Lfo.ChgtFreq(freqEch); }

    // kCodeFrequence: offset = 8192 x DecalagePhase / 2 table entries, rate = Frequence (at least
    // 1e-6 Hz); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamLfoSinDephas& param, int64_t sousCommande);

    // One sample step: the left and right sine values.
    void GestionLfo();

    // 4^(depth x left sine) and 4^(depth x right sine) (1 without tables).
    float SortieLfoPuissanceL(float profondeur) const { return Lfo.SortieLfoPuissance(profondeur); }
    float SortieLfoPuissanceR(float profondeur) const { return Lfo.Puissance(profondeur, ValeurDroite); }

    // Tables present (Init succeeded).
    bool Pret() const { return Lfo.Pret(); }

private:
    CLfoSin Lfo;           // left phase and value, and the tables
    float Decalage = 0.0f; // table entries
    float PhaseDroite = 0.0f;
    float ValeurDroite = 0.0f;
};

// The engine's record for both phasers (Init reads rate and block size, kCodeReglages the rest).
struct ParamPhaser {
    float FreqEch = 0.0f;       // sample rate in Hz (Init)
    int64_t NbrEchSynthese = 0; // block size (Init)
    int64_t Type = 0;           // kType6Etages for six stages, any other value twelve
    float Sweep = 0.0f;         // centre frequency in Hz
    float RateEffet = 0.0f;     // LFO rate in Hz
    float Profondeur = 0.0f;    // LFO depth 0..1: corners swing by 4^+-depth (two octaves at 1)
    float Resonance = 0.0f;     // feedback amount, held at 0.99
    float ProfStereo = 0.0f;    // right LFO lag in half cycles: 1.0 is 180 degrees
    float Wet = 0.0f;           // output level in dB
};

class CPhaser {
public:
    // Sub-command of Parametrage: every setting of ParamPhaser but rate and block size.
    static constexpr int64_t kCodeReglages = 25;

    static constexpr int64_t kType6Etages = 6;
    static constexpr int64_t kNbrEtagesMax = 12;
    static constexpr int64_t kNbrPasseBas = 5;
    static constexpr float kResonanceMax = 0.99f;
    static constexpr float kFrequenceMin = 20.0f;    // Hz, lowest corner
    static constexpr float kFrequenceMax = 22000.0f; // Hz, highest corner

    CPhaser() = default;
    CPhaser(const CPhaser&) = delete;
    CPhaser& operator=(const CPhaser&) = delete;

    // Rate and block size from the record; wet 1.0, sweep 100 Hz, resonance 0, depth 0.5; the LFO
    // at 0.015 Hz without offset; every filter memory 0. Answers 0, or 1 when the LFO's tables
    // could not be allocated, after releasing them (Fin).
    int64_t Init(const ParamPhaser& param);

    // Frees the LFO's tables; safe to call twice.
    void Fin();

    // New rate in Hz: smoothing coefficient, stage constants, LFO step.
    void ChgtFreq(float freqEch);

    // Applies kCodeReglages; other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamPhaser& param, int64_t sousCommande);

    // Processes n samples of `entree`, adding each side's output times the wet level to its
    // output. The input may be the right output (each input sample is read before the outputs at
    // its index are written). Does nothing without the LFO's tables.
    void Traitement(const float* entree, float* sortieG, float* sortieD, int64_t n);

    // Zeroes the stages' input memories and the low-pass memories of both sides and puts the wet,
    // sweep, resonance and depth glides back where Init puts them; the stages' output memories stay.
    void ReStart();

private:
    // Side `cote` (0 left, 1 right) for the corner f and the input x.
    float Chaine(int64_t cote, float f, float x);
    void Constantes();

    float FreqEch = 0.0f;
    float CoefLissage = 0.0f;
    float WetCible = 0.0f;
    float WetCourant = 0.0f;
    int64_t NbrEchSynthese = 0;
    double DeuxPiSurFreq = 0.0; // 2 pi / rate
    double FreqSurPi = 0.0;     // rate / pi
    CLfoSinDephas Lfo;
    ParamLfoSinDephas ParamLfo;
    float ProfondeurCourante = 0.0f;
    float ProfondeurCible = 0.0f;
    int64_t Type = 0;
    float SweepCible = 0.0f;
    float SweepCourant = 0.0f;
    float ResonanceCourante = 0.0f;
    float ResonanceCible = 0.0f;
    float FrequenceG = 0.0f; // current corners, Hz
    float FrequenceD = 0.0f;

    // Per side: all-pass stages and feedback low-passes, input and output memories.
    double EntreeEtage[2][kNbrEtagesMax] = {};
    double SortieEtage[2][kNbrEtagesMax] = {};
    double EntreePasseBas[2][kNbrPasseBas] = {};
    double SortiePasseBas[2][kNbrPasseBas] = {};
};
