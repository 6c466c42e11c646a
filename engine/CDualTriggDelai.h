// CDualTriggDelai: the dual trigger delay (one instance in the engine).
//
// Per voice it delays the rising edge of a gate by a whole number of engine blocks (44 samples,
// not milliseconds) and passes the falling edge at once. A gate rising in block b opens the
// output in block b + D (in block b when D = 0); a gate shorter than D blocks never opens it.
//
//   output 1 (local 1): trigger input 1 delayed by D1
//   output 2 (local 2), by mode: 0 trigger input 2 delayed by D2
//                                1 trigger input 1 delayed by D2
//                                2 trigger input 1, D2 blocks after output 1 opened
//
// Output records are trigger records: cell 0 the voice's gate; cell 3 carries the input's cell 3
// while the gate is low; on voice 0's record of each output, cell 1 is 1 while that output's gate
// is on for some voice. No retrigger pulse (cell 2) is written. Voice states play no part.
//
// The module is on while any output is referenced; delay counters restart whenever the input
// gate is low or the module is off.
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/ContratModule.h"

#include <cstdint>

// The engine's record for the trigger delay. It fills the fields a sub-command needs, then calls
// Parametrage, which copies them at once.
struct ParamDualTriggDelai {
    int64_t NbrPolyphonie = 0;     // voice count (Init with kCodeNbrPolyphonie, sub-command 128)
    int64_t TailleBloc = 0;        // block size N in samples (Init)
    int64_t TailleHistorique = 0;  // history length H in samples (Init)
    float TempsDelaiTrigg[2] = {}; // delays 1 and 2 in blocks, truncated toward zero (130)
    int64_t ModeDelaiTrigg = 0;    // source of output 2: kModeEntree2, kModeEntree1, kModeCascade (130)
};

class CDualTriggDelai {
public:
    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 128; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeReglages = 130;      // delays and mode

    // Modes: the source of output 2.
    static constexpr int64_t kModeEntree2 = 0; // input 2 delayed by D2
    static constexpr int64_t kModeEntree1 = 1; // input 1 delayed by D2
    static constexpr int64_t kModeCascade = 2; // input 1, D2 blocks after output 1 opened
    // Other modes leave output 2 as it is.

    // Local numbers of the two trigger inputs and of the two outputs.
    static constexpr int64_t kLocal1 = 1;
    static constexpr int64_t kLocal2 = 2;

    CDualTriggDelai() = default;
    ~CDualTriggDelai() { Fin(); }
    CDualTriggDelai(const CDualTriggDelai&) = delete;
    CDualTriggDelai& operator=(const CDualTriggDelai&) = delete;

    // Sets the sizes (from the record with code kCodeNbrPolyphonie, the voice count at most 32;
    // otherwise 1 voice, 44 samples, 12 history samples) and allocates per voice the two zeroed
    // cells buffers. Delays 0, mode 0, inputs unbound, module off. Answers 0, or 1 when a buffer
    // could not be allocated, after freeing them all.
    int64_t Init(const ParamDualTriggDelai& param, int64_t code, int64_t freqEch);

    // Frees the cells buffers; safe to call twice.
    void Fin();

    // New sample rate in Hz, stored only: the delays count blocks.
    void ChgtFreq(float freqEch);

    // Applies sub-command 128 or 130 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamDualTriggDelai& param, int64_t sousCommande);

    // Binds (unbinds) voice `voix`'s trigger input 1 or 2; no counting.
    void SetAdrBufferTriggInput(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrTrigg(int64_t local, int64_t voix);

    // Voice `voix`'s record of output 1 or 2 (null for another local or a voice outside 0..31).
    // Every call takes one reference and switches the module on.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference (no floor); at 0 or below the module is off, and its next block clears
    // the outputs once.
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The on flag.
    int64_t OnOff() const { return Actif; }

    // Renders one block for every voice below the voice count (per-block entry).
    void GestionDualTriggDelai();

private:
    void Efface();

    // Rate and sizes.
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;
    float FreqEch = 0.0f;

    // Per voice.
    SortieModule Sortie1;
    SortieModule Sortie2;
    EntreeModule Entree1 = {};
    EntreeModule Entree2 = {};
    int64_t Compteur1[kNbrVoix] = {}; // blocks the gate has been high
    int64_t Compteur2[kNbrVoix] = {};

    // Settings.
    float TempsDelaiTrigg[2] = {}; // as received
    int64_t Delai1 = 0;            // D1, blocks
    int64_t Delai2 = 0;            // D2, blocks
    int64_t Mode = 0;

    // Switching.
    CompteurReferences References;
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
};
