// CChorus: the chorus of an output bus. The engine holds two, one per bus; it turns the bus's
// mono block into up to three modulated delay taps per side, added to a stereo pair.
//
// Per sample, with D the base delay (Sweep, ms), c1..c3 the tap factors and oL, oR the side
// offsets (ms), the input goes into a delay line (CGestionFifo, 1000 ms, spline reads) that
// both sides read, and
//
//   L = line at D c1 + oL [+ line at D c2 + oL] [+ line at D c3 + oL]
//   R = line at D c1 + oR [+ line at D c2 + oR] [+ line at D c3 + oR]
//   outL += L wet, outR += R wet
//
// with one tap per side for Type 0, two for Type 1, three for any other Type. The tap factors
// are 4^(depth x sine) of modulators 1 to 3 (CLfoSin) running at RateEffet x 1, 0.707106 and
// 0.353553, so each tap swings exponentially around D between D / 4^depth and D x 4^depth.
// Modulator 4 (RateStereo) moves the offsets in opposite directions: with w = 12.5 ProfStereo
// ms and s its sine, oL = w + s w and oR = w - s w. A sample reads with the factors and offsets
// renewed at the end of the previous one; modulators 2 and 3 stand still while the type reads
// fewer taps. The spline reads invert the delayed signal (CGestionFifo.h): a constant input of 1
// adds -1 per tap to each side once the line is full.
//
// Depth: Profondeur is held within 0..1 so that the factor's table read stays inside (4^-1 to
// 4). Taps beyond the 1000 ms line (a base delay above about 240 ms at full depth, large stereo
// offsets, or rates above 96 kHz) read at the line's depth (CGestionFifo.h).
//
// Threads: engine thread; only Init allocates.
#pragma once

#include "engine/CGestionFifo.h"

#include <cstdint>

// Settings of a sine modulator.
struct ParamLfoSin {
    float Frequence = 0.0f; // Hz (kCodeFrequence); at least 1e-6
    float FreqEch = 0.0f;   // sample rate in Hz (Init)
    int64_t NbrEch = 0;     // samples per GestionLfo call (Init); 1 in the chorus and the phaser
};

// CLfoSin: a sine modulator read from a table, with a second table that turns its value v into
// the factor 4^(depth x v). Tables: sine, 8193 entries sin(2 pi k / 8192) (the last repeats
// entry 0), read at the phase (in entries) with linear interpolation; power, 8192 entries
// 4^((2k - 8190) / 8190), so that entry 0 is 1/4, entry 4095 is 1 and entry 8190 is 4.
class CLfoSin {
public:
    // Sub-command of Parametrage: frequency from ParamLfoSin::Frequence.
    static constexpr int64_t kCodeFrequence = 113;

    static constexpr int64_t kTailleSinus = 8192;     // sine entries (plus the repeated one)
    static constexpr int64_t kTaillePuissance = 8192; // power entries
    static constexpr int64_t kIndexPuissanceMax = 8190;
    static constexpr float kEchellePuissance = 4095.0f; // half of kIndexPuissanceMax
    static constexpr float kFrequenceMin = 1e-6f;       // Hz

    CLfoSin() = default;
    ~CLfoSin() { Fin(); }
    CLfoSin(const CLfoSin&) = delete;
    CLfoSin& operator=(const CLfoSin&) = delete;

    // Takes rate and samples per call from the record, builds both tables, frequency 0.1 Hz,
    // phase 0. `code` has no effect. Answers 0, or 1 when a table could not be allocated (after
    // Fin).
    int64_t Init(const ParamLfoSin& param, int64_t code);

    // Frees both tables; safe to call twice.
    void Fin();

    // New rate in Hz: the phase step.
    void ChgtFreq(float freqEch);

    // kCodeFrequence sets the frequency (values below 1e-6 Hz, or undefined, give 1e-6); other
    // codes do nothing. Answers 0.
    int64_t Parametrage(const ParamLfoSin& param, int64_t sousCommande);

    // Advances the phase by NbrEch samples and answers the sine there (0 without tables).
    float GestionLfo();

    // n steps of GestionLfo, the sine after each in v[i].
    void GestionLfoBloc(float* v, int64_t n);

    // GestionLfoBloc(v[j], n) for each of `compte` distinct modulators m[j], their phase steps
    // computed side by side (the same values to the bit).
    static void GestionLfoBlocs(CLfoSin* const* m, float* const* v, int64_t compte, int64_t n);

    // 4^(depth x last sine value), from the power table (1 without tables).
    float SortieLfoPuissance(float profondeur) const { return Puissance(profondeur, Valeur); }

    // The table reads, for a second reader of the same tables (the phaser's right side). The
    // sine at a phase in entries within (-1, 8192) (others, 8192 among them, read entry 0; the
    // tables must be present); the factor 4^(depth x v) for any depth and v, its table position
    // held within the 8190 entries in use (1 without tables).
    float LectureSinus(float phase) const;
    float Puissance(float profondeur, float v) const;

    // y[i] = Puissance(profondeur[i], v[i]) for a run of n, several at a time where the
    // processor allows (the same values to the bit). Answers y[n - 1] (1 for an empty run).
    float PuissanceBloc(const float* profondeur, const float* v, float* y, int64_t n) const;

    // Brings a phase (in entries) back below the table end as "while phase > 8191, subtract 8192"
    // does, also for phases too far out for the loop to end (reduced by fmod first, the same
    // result) and for undefined ones (0). With `deuxSens`, then "while phase < 0, add 8192".
    static float Replie(float phase, bool deuxSens);

    // The phase in entries (0 <= phase <= 8191 after each step, or slightly below 0).
    float Phase() const { return PhaseCourante; }

    // Tables present (Init succeeded).
    bool Pret() const { return Sinus != nullptr && TablePuissance != nullptr; }

private:
    float FreqEch = 0.0f;
    float Pas = 0.0f; // NbrEch / rate, s per call
    float PhaseCourante = 0.0f;
    float* Sinus = nullptr;
    float Frequence = 0.0f;
    int64_t NbrEch = 0;
    float Valeur = 0.0f; // last sine value
    float* TablePuissance = nullptr;
};

// The engine's record for both choruses, filled for Init (rate, block size) and for
// kCodeReglages (the rest).
struct ParamChorus {
    float FreqEch = 0.0f;       // sample rate in Hz (Init)
    int64_t NbrEchSynthese = 0; // block size (Init)
    int64_t Type = 0;           // 0: one tap per side, 1: two, any other value: three
    float RateEffet = 0.0f;     // rate of modulator 1 in Hz (2 and 3 run at 0.707106 and 0.353553 of it)
    float Profondeur = 0.0f;    // depth 0..1: taps swing by 4^+-depth
    float RateStereo = 0.0f;    // rate of the stereo offsets in Hz
    float ProfStereo = 0.0f;    // stereo depth: offsets swing 0..25 x ProfStereo ms
    float Sweep = 0.0f;         // base delay in ms
    float Wet = 0.0f;           // wet level in dB
};

class CChorus {
public:
    // Sub-command of Parametrage: every setting of ParamChorus but rate and block size.
    static constexpr int64_t kCodeReglages = 25;

    static constexpr float kTempsMaxMs = 1000.0f; // line length
    static constexpr int64_t kNbrModulateurs = 4;

    CChorus() = default;
    CChorus(const CChorus&) = delete;
    CChorus& operator=(const CChorus&) = delete;

    // Rate and block size from the record; wet 1.0; base delay 5 ms and depth 0.5, both gliding
    // to 0 until the first kCodeReglages; stereo spread 0.1; the line for 1000 ms in spline
    // mode; the four modulators at 0.015 Hz. Answers 0, or 1 when the line or a modulator table
    // could not be allocated, after releasing everything (Fin).
    int64_t Init(const ParamChorus& param);

    // Releases the line and the modulators' tables; safe to call twice.
    void Fin();

    // New rate in Hz: smoothing coefficient, the line, the four modulators.
    void ChgtFreq(float freqEch);

    // Applies kCodeReglages; other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamChorus& param, int64_t sousCommande);

    // Processes n samples of `entree`, adding the taps times the wet level to both outputs. The
    // input may be one of the outputs. Does nothing before Init.
    void Traitement(const float* entree, float* sortieG, float* sortieD, int64_t n);

    // Empties the line and puts the wet, depth and delay glides back where Init puts them (they
    // glide from there to the targets set); modulator phases and tap factors stay.
    void ReStart();

    // Runs of samples (up to 64, one per engine block) for which the taps were read: every one
    // but those left out in silence (Tranche). A count of work for the engine's counters.
    int64_t TranchesLues() const { return Lectures; }

private:
    // Samples processed together (stack arrays of that length).
    static constexpr int64_t kTranche = 64;

    void Tranche(const float* entree, float* sortieG, float* sortieD, int64_t n);

    float FreqEch = 0.0f;
    float CoefLissage = 0.0f;
    float WetCible = 0.0f;
    float WetCourant = 0.0f;
    int64_t NbrEchSynthese = 0;
    CGestionFifo Ligne; // read by both sides
    ParamGestionFifo ParamLignes;
    CLfoSin Modulateurs[kNbrModulateurs];
    ParamLfoSin ParamModulateurs;
    float ProfondeurCourante = 0.0f;
    float ProfondeurCible = 0.0f;
    float DelaiCible = 0.0f;   // ms
    float DelaiCourant = 0.0f; // ms
    float Facteurs[3] = {};    // tap factors 1..3
    float Etalement = 0.0f;    // stereo spread, 0.25 x ProfStereo
    int64_t Type = 0;
    float DecalageG = 0.0f; // ms
    float DecalageD = 0.0f; // ms
    int64_t Pret = 0;       // 1 once the line and the tables are allocated
    int64_t Lectures = 0;   // TranchesLues
};
