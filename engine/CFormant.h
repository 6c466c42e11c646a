// CFormant: the formant (vowel) filter, one module, polyphonic over up to 32 voices.
//
// Per voice the audio input runs through four peaking equalisers in series (filters 0..3),
// each with a centre frequency F (Hz), a gain G (dB) and a width W (the quality factor: the
// peak's bandwidth is about F / W). A filter at 0 dB is the identity and is skipped. A cut
// (G < 0) is the exact inverse of the boost of the same size: the two responses multiply to 1.
//
// The settings come per filter (sub-commands 135 and 136) or all four at once from one of five
// vowels (kVoyelles; sub-command 137, position 0..1: vowel trunc(5 x position), at most 4). A
// filter set to 0 dB turns off after its next block and stays off, whatever its gain input,
// until a setting with a non-zero gain or a vowel turns it on again.
//
// Modulation per voice, read once per block from the first sample (voice 0's record when it is
// global), each times its filter's amount m:
//   frequency  F = 512^(m x) x F base, held to 30 .. 20000 Hz
//   gain       G = 12 m x + G base, at most 30 dB
//   width      W = 40 m x + W base, held to 0.01 .. 40
//   vowel      position = 0.5 m x + base position, held to 0..1; a new position loads its vowel
//              into the four filters' base values (shared by every voice).
// When a filter's values change its coefficients glide there with a 5 ms time constant, per
// sample. A voice's first block of each note sets them at once and starts from clear filter
// memories, so every note starts the same.
//
// Local numbers: output 21; inputs 1 audio, 2..5 frequency of filters 0..3, 6..9 gain of
// filters 0..3, 16..19 width of filters 0..3, 20 vowel. Every input reads voice 0's record when
// that one is global.
//
// Threads: every operation runs on the engine's thread; only Init allocates. GetFilter is read
// by the editor through the engine without a lock: three floats per filter, each written whole.
#pragma once

#include "engine/ContratModule.h"
#include "engine/TablesFonctions.h"
#include "engine/VoiesGroupe.h"

#include <cstdint>

// The engine's record for the formant filter. It fills the fields a sub-command needs, then
// calls Parametrage, which copies them at once.
struct ParamFormant {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 132)
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Index = 0;            // voice index (134); filter index 0..3 (135, 136)
    int64_t EtatVoie = 0;         // the engine's state of that voice: 16 sounding, 18 silent (134)
    float Frequence = 0.0f;       // centre frequency in Hz (135)
    float Gain = 0.0f;            // gain in dB (135)
    float Resonance = 0.0f;       // width (quality factor), at least 0.01 (135)
    float ValeurBrute = 0.0f;     // vowel position 0..1 (137)
    // [0..2] frequency, gain and width modulation amounts of filter Index (136); [3] vowel
    // modulation amount (137).
    float Amount[4] = {};

    // The engine's tables (Init); a null pointer makes the module build its own. The 10^x table
    // is carried but not read.
    const float* TablePuissance512 = nullptr;
    int64_t TailleTablePuissance512 = 0;
    float MinPuissance512 = 0.0f;
    float MaxPuissance512 = 0.0f;
    const float* TablePuissance10 = nullptr;
    int64_t TailleTablePuissance10 = 0;
    float MinPuissance10 = 0.0f;
    float MaxPuissance10 = 0.0f;
    const float* TableTan = nullptr;
    int64_t TailleTableTan = 0;
    float MinTan = 0.0f;
    float MaxTan = 0.0f;
};

class CFormant {
public:
    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 132; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 134;      // state of voice Index = EtatVoie
    static constexpr int64_t kCodeFiltre = 135;        // Frequence, Gain, Resonance of filter Index
    static constexpr int64_t kCodeAmounts = 136;       // Amount[0..2] of filter Index
    static constexpr int64_t kCodeVoyelle = 137;       // ValeurBrute (position), Amount[3]

    // Local numbers.
    static constexpr int64_t kLocalSortie = 21;
    static constexpr int64_t kLocalAudio = 1;
    static constexpr int64_t kLocalFrequence = 2; // 2..5: filters 0..3
    static constexpr int64_t kLocalGain = 6;      // 6..9
    static constexpr int64_t kLocalLargeur = 16;  // 16..19
    static constexpr int64_t kLocalVoyelle = 20;

    static constexpr int64_t kNbrFiltres = 4;
    static constexpr int64_t kNbrVoyelles = 5;

    // Voices whose filters run side by side, and samples per pass (stack arrays of that length).
    static constexpr int64_t kVoiesGroupe = voies::kVoiesGroupe;
    static constexpr int64_t kTranche = 64;

    // The vowels: per vowel and filter, frequency in Hz, gain in dB and width.
    struct Bande {
        float Frequence;
        float Gain;
        float Largeur;
    };
    static const Bande kVoyelles[kNbrVoyelles][kNbrFiltres];

    CFormant() = default;
    ~CFormant() { Fin(); }
    CFormant(const CFormant&) = delete;
    CFormant& operator=(const CFormant&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples), takes the
    // tables (or builds its own) and allocates the 32 zeroed output buffers. Every filter at
    // 100 Hz, 0 dB, width 1, amounts 0, inactive: the module passes its input unchanged until a
    // setting with a non-zero gain or a vowel arrives. The module starts off. Answers 0, or 1 when
    // an allocation failed, after freeing everything (Fin).
    int64_t Init(const ParamFormant& param, int64_t code, int64_t freqEch);

    // Frees the output buffers and the module's own tables; safe to call twice.
    void Fin();

    // New sample rate in Hz: the coefficient glide follows, and every voice's filters are set at
    // once for the new rate at its next sounding block (as after Init).
    void ChgtFreq(float freqEch);

    // Applies sub-command 132 or 134 to 137 (see the constants); other codes do nothing. Indices
    // are clamped into range. 135 with a non-zero gain turns the filter on for every voice. 137
    // always takes the vowel amount but loads a vowel (and turns every filter on) only when the
    // position differs from the last one received (0 after Init). Answers 0.
    int64_t Parametrage(const ParamFormant& param, int64_t sousCommande);

    // Binds (unbinds) input `local` (1..9, 16..20) of voice `voix`; other locals do nothing.
    void SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t local, int64_t voix);

    // Voice `voix`'s output record for local 21, null for another local or a voice outside 0..31.
    // Every call switches the module on and counts one reference.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference; at 0 or below the module is off (its outputs are then cleared once).
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The on flag: the engine calls GestionFormant only while it is non-zero.
    int64_t OnOff() const { return Actif; }

    // Filter i's base frequency (Hz), gain (dB) and width, for the editor's display; i is clamped
    // to 0..3.
    void GetFilter(int64_t i, float* frequence, float* gain, float* largeur) const;

    // Renders one block for every sounding voice below the voice count (per-block entry).
    void GestionFormant();

private:
    // The five coefficients of one biquad: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    struct Coefficients {
        double B0 = 1.0;
        double B1 = 0.0;
        double B2 = 0.0;
        double A1 = 0.0;
        double A2 = 0.0;
    };

    // One filter of one voice.
    struct Cellule {
        int64_t Actif = 0;
        int64_t EtatVu = kEtatVoixSilence; // 16 once the filter has been set for the current note
        float Frequence = 100.0f;          // last values used for the coefficients
        float Gain = 0.0f;
        float Largeur = 1.0f;
        Coefficients Courants;
        Coefficients Cibles;
        double X1 = 0.0, X2 = 0.0, Y1 = 0.0, Y2 = 0.0;
    };

    Coefficients CalculCoefficient(float frequence, float gain, float largeur) const;
    void FiltreGroupe(const int64_t* voies, const bool (*actifs)[kNbrFiltres], int64_t nbr, double k);
    void ChargeVoyelle(float position);
    void RegleTaux(float freqEch);
    static bool Modulation(const EntreeModule& entree, int64_t v, float& valeur);

    // Rate and sizes.
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    float FreqEch = 0.0f;
    float InverseFreqEch = 0.0f;
    float CoefLissage = 0.0f; // coefficient glide per sample, 5 ms

    // Per filter: base values and modulation amounts.
    Bande Base[kNbrFiltres] = {};
    float AmountFrequence[kNbrFiltres] = {};
    float AmountGain[kNbrFiltres] = {};
    float AmountLargeur[kNbrFiltres] = {};

    // Vowel.
    float AmountVoyelle = 0.0f;
    float PositionVoyelle = 0.0f; // the last position received

    // Tables: readers, and the tables the module built itself when the record carried none.
    LecteurTable LecteurPuissance512;
    LecteurTable LecteurTan;
    TablesFonctions TablesPropres;

    // Switching.
    CompteurReferences References;
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;

    // Per voice.
    SortieModule Sortie;
    EntreeModule EntreeAudio = {};
    EntreeModule EntreeFrequence[kNbrFiltres] = {};
    EntreeModule EntreeGain[kNbrFiltres] = {};
    EntreeModule EntreeLargeur[kNbrFiltres] = {};
    EntreeModule EntreeVoyelle = {};
    int64_t EtatVoie[kNbrVoix] = {};
    int64_t Ecrit[kNbrVoix] = {};          // the voice wrote its output since the last clear
    float DernierePosition[kNbrVoix] = {}; // last vowel position used by the voice
    Cellule Cellules[kNbrFiltres][kNbrVoix];
};
