// CAdsr: the envelope generator. The engine holds eight: instance 0 shapes amplifier 1, instance
// 1 amplifier 2, instances 2..7 are the auxiliary envelopes.
//
// For every voice a small state machine, driven by the gate of the voice's trigger input, writes
// one block of control signal per call (nominally 0..1, peaks up to 1.05):
//
//   REPOS ──gate on──► [DEBUT_ATTAQUE] ──► ATTAQUE ──► [SLOP] ──► DECAY ──► SUSTAIN
//                        (retrigger on)                (level ≠ 1)             │ loop on
//   any state ──gate off──► RELEASE ──► FIN_RELEASE (or ATTAQUE again when looping)
//
// Every segment is a one-pole glide y += (target - y) k with k = 1 - exp(-1 / (S T)), S the
// samples per millisecond and T the segment's time constant in ms. The attack aims at a peak
// target of 1.0 (1.0 + the level at gate-on, at most 1.05, without retrigger) and hands over to
// the slope or decay once within 0.001 of it; decay hands over to sustain within 0.001 of the
// sustain level; release ends below 0.0001.
//
// The engine's voice allocation reads each voice's state (SortieEtat) and two counters: the
// active counter (blocks rendered since the last gate-on) and the release counter (blocks in
// release since the gate fell).
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/ContratModule.h"

#include <cstdint>

// The engine's one record for all eight envelopes. It fills the fields a sub-command needs, then
// calls Parametrage of one instance, which copies them at once.
struct ParamAdsr {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 52)
    int64_t TailleBloc = 0;       // block size in samples (Init)
    int64_t TailleHistorique = 0; // history length in samples (Init)
    float TempsAttaque = 0.0f;    // attack time constant, ms (54; at least 0.3)
    float TempsSlop = 0.0f;       // slope time constant, ms (54; at least 1)
    float TempsDecay = 0.0f;      // decay time constant, ms (54; at least 1)
    float TempsRelease = 0.0f;    // release time constant, ms (54; at least 10)
    float NiveauSlop = 0.0f;      // slope level (54); exactly 1.0 skips the slope segment
    float NiveauSustain = 0.0f;   // sustain level (54)
    int64_t Bouclage = 0;         // loop switch, non-zero = on (54)
    int64_t Voie = 0;             // voice index (53)
    int64_t RetriggEnveloppe = 0; // retrigger switch, non-zero = on (54)
    int64_t ModeTrigg = 0;        // 2: per-voice gates (amplifier envelopes); 1: follows a global
                                  // trigger source through voice 0 (auxiliary envelopes). Init.
    int64_t Etat = 0;             // hold-in-release flag (55)
};

class CAdsr {
public:
    // Voice states, as SortieEtat answers them.
    static constexpr int64_t ETAT_DEBUT_ATTAQUE = 65; // retrigger: one block falling toward 0
    static constexpr int64_t ETAT_ATTAQUE = 66;       // attack toward the peak target
    static constexpr int64_t ETAT_DECAY = 67;         // decay toward the sustain level
    static constexpr int64_t ETAT_SUSTAIN = 68;       // sustain
    static constexpr int64_t ETAT_RELEASE = 70;       // release toward 0
    static constexpr int64_t ETAT_FIN_RELEASE = 72;   // release finished: the engine frees the voice
    static constexpr int64_t ETAT_REPOS = 73;         // at rest
    static constexpr int64_t ETAT_SLOP = 74;          // slope from the peak toward the slope level

    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 52;   // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeRepos = 53;           // put voice Voie to rest
    static constexpr int64_t kCodeReglages = 54;        // times, levels, loop and retrigger switches
    static constexpr int64_t kCodeMaintienRelease = 55; // hold-in-release flag

    // The local number of the output (81 is accepted as well).
    static constexpr int64_t kLocalSortie = 80;
    static constexpr int64_t kLocalSortieBis = 81;

    CAdsr() = default;
    ~CAdsr() { Fin(); }
    CAdsr(const CAdsr&) = delete;
    CAdsr& operator=(const CAdsr&) = delete;

    // Sets the rate (freqEch in Hz), the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples) and the
    // trigger mode, puts every voice to rest and allocates the 32 zeroed output buffers. The
    // module starts off with no reference. Answers 0, or 1 when a buffer could not be allocated,
    // after freeing those that were.
    int64_t Init(const ParamAdsr& param, int64_t code, int64_t freqEch);

    // Frees the 32 output buffers; safe to call twice.
    void Fin();

    // New sample rate in Hz: every coefficient follows (times stay in ms), so the envelope sounds
    // as if its settings had been sent at the new rate.
    void ChgtFreq(float freqEch);

    // Applies sub-command 52, 53, 54 or 55 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamAdsr& param, int64_t sousCommande);

    // Binds (or unbinds) voice `voix`'s trigger input. Neither touches the reference count.
    void SetAdrBufferTrigg(BufferAudio* b, int64_t voix);
    void LibereAdrTrigg(int64_t voix);

    // The output record of voice `voix` for local 80 or 81 (null for another local or voice).
    // Every call takes one reference and switches the module on.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);

    // Drops one reference whatever the arguments; at 0 or below the module switches off and its
    // next block clears the buffers of the voices below the voice count and puts them to rest.
    // The count has no floor.
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The on flag: set by GetAdrOutput, cleared when the last reference goes.
    int64_t OnOff() const { return Actif; }

    // The voice's state (ETAT_...), ETAT_REPOS while the module is off or for a voice outside
    // 0..31.
    int64_t SortieEtat(int64_t voix) const;
    // Blocks in release since the voice's gate fell, and blocks rendered since its last gate-on
    // (0 for a voice outside 0..31). Reset only by a gate-on.
    int64_t SortieCompteurRelease(int64_t voix) const;
    int64_t SortieCompteurActif(int64_t voix) const;

    // Renders one block for every voice in use (per-block entry).
    void GestionAdsr();

    // Voices whose attack, slope or decay blocks run side by side, and the longest block they
    // take (longer blocks run voice by voice).
    static constexpr int64_t kVoiesPic = 8;
    static constexpr int64_t kBlocPicMax = 128;

private:
    // Attack, slope and decay blocks put aside during a pass over the voices, run together once
    // kVoiesPic are waiting and at the end of the pass. Each place keeps the voice, its starting
    // level and the arguments of its segment.
    struct GroupePic {
        int64_t Nombre = 0;
        int64_t Voix[kVoiesPic] = {};
        double Depart[kVoiesPic] = {};
        double Cible[kVoiesPic] = {};
        float Coefficient[kVoiesPic] = {};
        float Seuil[kVoiesPic] = {};
    };

    void GestionAdsrEnveloppe();
    void LectureGate(int64_t v);
    void GateOn(int64_t v);
    void GateOff(int64_t v);

    // Segments: each renders voice v's block, starting from the last sample of the previous one.
    float DebutSegment(int64_t v);
    void SegmentChute(int64_t v);
    void SegmentPic(int64_t v, double cible, float coefficient, float seuil);
    void BouclePic(int64_t v, double y, double cible, float coefficient, float seuil);
    // SegmentPic for voice v, at once or put aside in `groupe` (run by RenduGroupePic).
    void SegmentPicGroupe(GroupePic& groupe, int64_t v, double cible, float coefficient, float seuil);
    void RenduGroupePic(GroupePic& groupe);
    void SegmentSustain(int64_t v);
    void SegmentRelease(int64_t v);
    // Attack, slope, decay and release coefficients from their times and the rate.
    void CoefficientsSegments();

    // Rate and sizes.
    float EchParMs = 0.0f; // samples per millisecond
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;

    // Settings.
    int64_t Bouclage = 0;
    int64_t Retrigg = 0;
    float CoefChute = 0.0f; // 0.2 ms, retrigger fall
    float CoefAttaque = 0.0f;
    float CoefSustain = 0.0f; // 2 ms, smooths sustain level changes
    float CoefDecay = 0.0f;
    float CoefSlop = 0.0f;
    float CoefRelease = 0.0f;
    // Time constants of the last settings, ms (held at their minimums), and whether any came.
    float TempsAttaque = 0.0f;
    float TempsSlop = 0.0f;
    float TempsDecay = 0.0f;
    float TempsRelease = 0.0f;
    int64_t ReglagesRecus = 0;
    float NiveauSlop = 0.0f;
    float NiveauSustain = 0.0f;
    float MargePic = 0.0f;      // 0.001: hand-over distance to a segment's target
    float MargePlancher = 0.0f; // 0.0001: end of release
    int64_t MaintienRelease = 0;
    int64_t ModeTrigg = 0;

    // Switching (reference counting of the module).
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    CompteurReferences References;

    // Per voice.
    int64_t Etat[kNbrVoix] = {};
    int64_t CompteurRelease[kNbrVoix] = {};
    int64_t CompteurActif[kNbrVoix] = {};
    int64_t BouclageActif[kNbrVoix] = {};
    int64_t GatePrecedent[kNbrVoix] = {};
    float Pic[kNbrVoix] = {};
    float Niveau[kNbrVoix] = {};
    SortieModule Sortie;
    EntreeModule EntreeTrigg = {};
};
