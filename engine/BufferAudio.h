// Signal buffers of the engine and the contract every module class follows.
//
// SIZES
//   Every module renders blocks of kNbrEchSynthese (44) samples at every sample rate, for up to
//   kNbrVoix (32) voices. In front of every block lie kNbrEchGarde (9) history samples: the last
//   samples of the previous block, so that interpolators and half-band filters can read across
//   the block boundary without copies. A storage therefore holds kNbrEchGarde + kNbrEchSynthese
//   values, and a record's Echantillons (or Trigg) points just behind the history:
//
//       storage:  [ h0 .. h8 | s0 ............ s43 ]
//                             ^ Echantillons
//       Echantillons[-k] (k = 1..NbrEchGarde) is the k-th last sample of the previous block.
//
// OUTPUTS
//   A module output is a plain array of 32 records, one per voice, each with its own storage:
//       SortieModule SortieSaw;              // BufferAudio SortieSaw[kNbrVoix]
//   A global output (Globale = 1) still has 32 records; consumers read voice 0's. The engine's
//   single outputs are one record. The producer allocates and frees the storage (AlloueBuffers,
//   LibereBuffers); records keep their address from Init to Fin, so inputs may hold them.
//
// INPUTS
//   A module input is a plain array of 32 pointers, one per voice, null while unconnected:
//       EntreeModule EntreeFm;               // BufferAudio* EntreeFm[kNbrVoix]
//   The routing fills it voice by voice with the records of the connected output
//   (SetAdrBufferInput & co. store the pointer, LibereAdrInput & co. clear it). Consumers only
//   hold pointers and own nothing. Reading an input (LectureEntree does steps 1 and 2):
//     1. null means unconnected: the input contributes its neutral value, 0 for audio and
//        modulation, no gate for triggers (EchantillonsEntree / CellulesEntree give zeros);
//     2. when voice 0's record has Globale = 1, voice 0's record serves every voice;
//     3. when every connected modulation input of a group has Constante = 1, the group may be
//        computed once per block from the first sample;
//     4. trigger inputs are used only when TypeSignal is kSignalTrigg, sync inputs only when it is
//        kSignalSync; a record of another kind reads as neutral (CellulesEntree).
//
// OPERATIONS every module class offers (plain member functions, no virtuals; classes omit those
// they do not need; "local" is the module's own number of an output or input):
//   long Init(Param<Type>& record, long codeNbrVoix, <rate>[, oscillator number])
//        sets rates, block and history sizes and voice count from the record (whose head is
//        voice count, block size, history length), allocates its output records, everything
//        zeroed; answers 0, or 1 after releasing what it had allocated.
//   void Fin()                          frees what Init allocated; safe to call twice.
//   void ChgtFreq(float rate)           recomputes rate-dependent coefficients.
//   long Parametrage(Param<Type>& record, long sousCommande)
//        applies one sub-command, ignores unknown ones, answers 0; copies what it needs at
//        once and keeps no pointer to the record.
//   long OnOff()                        the active flag; the engine runs the per-block method
//                                       only while it is non-zero.
//   void Synthese() / Gestion<Type>()   renders one block for every voice in use (state
//        kEtatVoixSonne unless told otherwise), after moving the history (DecaleHistorique).
//   BufferAudio* GetAdrOutput(long local, long voix)   counts one reference, switches on.
//   void LibereAdrOutput(long local, long voix)        drops one reference (see below).
//   void SetAdrBufferInput(long local, BufferAudio* b, long voix) / LibereAdrInput(local, voix)
//        (and the Modulation / Trigg variants): store or clear one input pointer.
//
// REFERENCE COUNTING (CompteurReferences, ContratModule.h)
//   A module starts off. Each GetAdrOutput adds one reference to the counted output (or to the
//   module, as its class says) and sets the active flag; each LibereAdrOutput removes one, and
//   a count at 0 or less switches that output (or the module) off. The routing takes one
//   reference per voice when it connects (32 per connection) and drops them on disconnection,
//   so a module feeding nothing is off and costs nothing. A module that switches off clears
//   its output records once (EffaceBuffer) so that no stale block is read later.
//
// VOICE STATE
//   Per-voice sub-commands carry the voice index and the engine's state of that voice:
//   kEtatVoixSonne (16) while it sounds, kEtatVoixSilence (18) while it is silent. The index is
//   held within the voice count and the arrays (contrat::VoieCommande); a voice index given with
//   an input or output outside 0..31 addresses nothing (contrat::VoieValide).
//
// ALLOCATION
//   Init allocates through contrat::AlloueSortie and contrat::AlloueTableau (or asks
//   contrat::AllocationRefusee before its own allocation), so that a test can make any one of
//   them fail (ReglagesEssai::RefuseAllocation).
//
// THREADS
//   All of this runs on the engine's thread; nothing here locks or allocates outside Init/Fin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Engine-wide sizes, fixed at every sample rate.
inline constexpr int64_t kNbrEchSynthese = 44; // samples per block
inline constexpr int64_t kNbrEchGarde = 9;     // history samples in front of every block
inline constexpr int64_t kNbrVoix = 32;        // voices; every per-voice array has this many entries

// Voice states as the engine sends them with per-voice sub-commands.
inline constexpr int64_t kEtatVoixSonne = 16;   // the voice sounds: modules render it
inline constexpr int64_t kEtatVoixSilence = 18; // the voice is silent

// Signal kinds (BufferAudio::TypeSignal).
inline constexpr int64_t kSignalEchantillons = 0; // audio or control samples in Echantillons; Trigg null
inline constexpr int64_t kSignalSync = 1;         // sync: one tick position per sample in Trigg
inline constexpr int64_t kSignalTrigg = 2;        // trigger: gate cells in Trigg

// Trigger cells (kind kSignalTrigg), as the engine's own trigger producers write them.
// Trigger outputs of modules use the same layout (gate in cell 0 of each voice's record).
inline constexpr int64_t kCelluleGate = 0;          // this voice's gate: 1 on, 0 off
inline constexpr int64_t kCelluleGateGlobale = 1;   // voice 0's record only: 1 while any gate is on
inline constexpr int64_t kCelluleRetrigg = 2;       // pulse: gate-on while this voice's gate was on
inline constexpr int64_t kCelluleRetriggGlobal = 4; // voice 0's record only: gate-on while some gate was on
// Pulses (cells 2 and 4) last one rendered block. Cell 3 is unused.

// One block of one output for one voice. Fields in this order (64 bytes), all zero from
// construction except FreqEch 44100.0 and TempsTrigg 10.0.
struct BufferAudio {
    // 1: every sample of the block holds the same value; a consumer may read the first one for
    // the whole block. 0: the samples vary.
    int64_t Constante = 0;
    // 1: one signal shared by all voices; consumers read voice 0's record for any voice.
    int64_t Globale = 0;
    // First sample of the current block (32-bit floats); NbrEchGarde history samples lie directly
    // in front of it in the same storage. Null for outputs without samples (sync, trigger).
    float* Echantillons = nullptr;
    // Number of history samples (and cells) in front of Echantillons (and Trigg).
    int64_t NbrEchGarde = 0;
    // Number of samples (and cells) in the block: 44.
    int64_t NbrEchSynthese = 0;
    // Cells of a sync or trigger signal (kinds 1 and 2), laid out like the samples: NbrEchGarde
    // history cells in front of Trigg, then the block's cells. Null for kind 0.
    int64_t* Trigg = nullptr;
    // Signal kind: kSignalEchantillons, kSignalSync or kSignalTrigg.
    int64_t TypeSignal = kSignalEchantillons;
    // A frequency attached to the signal in Hz. On an oscillator's sync output the voice's
    // oscillator frequency, renewed every block. No consumer reads it.
    float FreqEch = 44100.0f;
    // A duration attached to the signal in seconds. On an oscillator's sync output the voice's
    // period 1/frequency, renewed every block; a synced oscillator reads it.
    float TempsTrigg = 10.0f;
};

static_assert(sizeof(BufferAudio) == 64);
static_assert(offsetof(BufferAudio, Constante) == 0);
static_assert(offsetof(BufferAudio, Globale) == 8);
static_assert(offsetof(BufferAudio, Echantillons) == 16);
static_assert(offsetof(BufferAudio, NbrEchGarde) == 24);
static_assert(offsetof(BufferAudio, NbrEchSynthese) == 32);
static_assert(offsetof(BufferAudio, Trigg) == 40);
static_assert(offsetof(BufferAudio, TypeSignal) == 48);
static_assert(offsetof(BufferAudio, FreqEch) == 56);
static_assert(offsetof(BufferAudio, TempsTrigg) == 60);

// A module output: one record per voice. A module input: one pointer per voice, null = unconnected.
using SortieModule = BufferAudio[kNbrVoix];
using EntreeModule = BufferAudio* [kNbrVoix];

// ---- Storage (Init and Fin only: these allocate and free) ----

// Gives each of the `nbr` records at `buffers` its own zeroed storage of nbrEchGarde +
// nbrEchSynthese values, with Echantillons (kind kSignalEchantillons) or Trigg (kinds kSignalSync
// and kSignalTrigg) just behind the history, and sets NbrEchGarde, NbrEchSynthese and TypeSignal.
// Constante, Globale, FreqEch and TempsTrigg are left to the caller; NbrEchGarde must not change
// while a record has storage (LibereBuffers finds the storage start with it). Records that already have
// storage are freed first. Answers 0, or 1 when memory ran out, after freeing the storage of all
// `nbr` records.
int64_t AlloueBuffers(BufferAudio* buffers, int64_t nbr, int64_t nbrEchGarde, int64_t nbrEchSynthese,
                      int64_t typeSignal);

// Frees the storage of the `nbr` records at `buffers` and clears their pointers; safe to call
// twice and on records that never had storage.
void LibereBuffers(BufferAudio* buffers, int64_t nbr);

// ---- Per block (engine thread; no allocation) ----

// Zeroes the history and the block of a record: samples and cells, whichever it has.
void EffaceBuffer(BufferAudio& b);

// Before a producer writes a new block: moves the last NbrEchGarde samples (and cells) of the
// block into the history in front of Echantillons (and Trigg). Sync cells have history like
// samples; trigger outputs, whose cells are flags (gate in cell 0), need not call it.
// Inline: the engine's records (kNbrEchGarde history values, blocks at least that long) take a
// copy of fixed size; any other record the general move (DecaleHistoriqueGeneral).
void DecaleHistoriqueGeneral(BufferAudio& b);
inline void DecaleHistorique(BufferAudio& b) {
    const int64_t debut = b.NbrEchSynthese - kNbrEchGarde; // first block value that becomes history
    if (b.NbrEchGarde != kNbrEchGarde || debut < 0) {
        DecaleHistoriqueGeneral(b);
        return;
    }
    // The history [-kNbrEchGarde, 0) and the block's last values [debut, debut + kNbrEchGarde) do
    // not overlap.
    if (b.Echantillons != nullptr) {
        std::memcpy(b.Echantillons - kNbrEchGarde, b.Echantillons + debut, kNbrEchGarde * sizeof(float));
    }
    if (b.Trigg != nullptr) {
        std::memcpy(b.Trigg - kNbrEchGarde, b.Trigg + debut, kNbrEchGarde * sizeof(int64_t));
    }
}

// The record a consumer reads for voice `voix` of an input: null when unconnected, voice 0's
// record when that one is global, otherwise the voice's own.
inline const BufferAudio* LectureEntree(BufferAudio* const* entree, int64_t voix) {
    const BufferAudio* b0 = entree[0];
    if (b0 != nullptr && b0->Globale == 1) {
        return b0;
    }
    return entree[voix];
}

// Neutral storage: zeros, with kNbrEchSynthese values of history in front of the block, which
// covers every history length in use.
extern const float sEchantillonsNeutres[2 * kNbrEchSynthese];
extern const int64_t sCellulesNeutres[2 * kNbrEchSynthese];

// Samples of an input record as a consumer reads them: the record's own, or a zero block (with
// zero history) when it is unconnected (null) or carries no samples (sync and trigger outputs).
inline const float* EchantillonsEntree(const BufferAudio* b) {
    if (b == nullptr || b->Echantillons == nullptr) {
        return sEchantillonsNeutres + kNbrEchSynthese;
    }
    return b->Echantillons;
}

// Cells of a trigger or sync input record as a consumer reads them: the record's own when it is
// connected and of kind `typeSignal` (kSignalTrigg or kSignalSync), otherwise zero cells (no gate).
inline const int64_t* CellulesEntree(const BufferAudio* b, int64_t typeSignal) {
    if (b == nullptr || b->TypeSignal != typeSignal || b->Trigg == nullptr) {
        return sCellulesNeutres + kNbrEchSynthese;
    }
    return b->Trigg;
}
