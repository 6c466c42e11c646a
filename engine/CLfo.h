// CLfo: the low-frequency oscillator. The engine holds two (LFO 1 and LFO 2).
//
// One oscillator shared by all voices, advanced once per engine block (its outputs are constant
// over a block):
//   sine       from the engine's sine table;
//   ramp       falls from 1 to -1 in (1 - w) of the cycle, then from 1 by 2w / (1 - w) in w;
//   square     0 in the first part of the cycle, 1 in the second (the part of width w);
//   triangle   falls from 1 to -1 in (1 - w) of the cycle, rises back in w;
//   S&H        a chaotic value in (0, 1) (logistic map x <- 4 r x (1 - x)), renewed every period;
//   trigger    gate cells (voice 0's record, global): cell 0 in the first part, cell 1 in the
//              second.
// w is the width (0.5 gives a symmetric triangle). Every voice receives the values times its own
// fade-in gain: 0 while the voice is silent, then after the start delay a one-pole rise toward 1,
// one step per block.
//
// The rate is set in Hz or follows the host tempo by a ratio code. Modulation (read once per
// block from voices 0 and 1 of each input): the FM input multiplies the rate by 64^(amount x in);
// the PWM input adds 0.5 x amount x in to the width, taken over at the next cycle start.
// Limits: rate 1e-5 Hz to 0.499 x the block rate (a once-per-block oscillator cannot show more),
// width 1e-6 to 0.95.
//
// A pulse flag is raised at every cycle start, sine wrap and new S&H value; the editor's lamp
// reads and clears it (GetEtat). Parts whose outputs nobody reads do not advance.
//
// Local numbers:
//   outputs  65 sine, 66 square, 67 ramp, 69 triangle, 70 S&H, 71 trigger (kind 2, global)
//   inputs   71 FM, 72 PWM (SetAdrBufferModulation / LibereAdrInput)
//
// Threads: every operation runs on the engine's thread; only Init allocates. GetEtat may be
// called through the engine from the editor's queries without locking (a single word).
#pragma once

#include "engine/ContratModule.h"

#include <cstdint>

// The record the engine shares between both LFOs: it fills the fields a sub-command reads, then
// calls Parametrage of one LFO, which copies them at once.
struct ParamLfo {
    float Rate = 0.0f;          // rate in Hz when not tempo-synchronised (1)
    float WidthLfo = 0.0f;      // width: the share of the cycle in which the triangle rises (1)
    float FadeLfo = 0.0f;       // fade-in: time constant FadeLfo x rate / 1000 blocks; 0 = none (1)
    float DelaiLfo = 0.0f;      // start delay in ms, rounded down to whole blocks (1)
    float Amount[2] = {};       // FM amount, PWM amount (1)
    int64_t NbrEchSynthese = 0; // block size (Init with kCodeNbrPolyphonie)
    int64_t NbrEchGarde = 0;    // history length (Init with kCodeNbrPolyphonie)
    int64_t Etat = 0;           // voice state: 16 sounding, 18 silent (3)
    int64_t NbrPolyphonie = 0;  // voice count (Init with kCodeNbrPolyphonie, 5)
    int64_t Voie = 0;           // voice index (3, 6)
    int64_t SyncTempo = 0;      // 1: the rate follows the tempo (1)
    float Tempo = 0.0f;         // tempo in beats per minute (1)
    int64_t RatioSync = 0;      // tempo ratio code: -8..-2 divide the beat rate, 1..9 multiply (1)
    // The engine's sine table: TailleTableSinus entries of sin(2 pi i / size) and a wrap entry
    // (Init). Null: the LFO builds its own.
    int64_t TailleTableSinus = 0;
    const float* TableSinus = nullptr;
};

class CLfo {
public:
    // Local numbers of the outputs.
    static constexpr int64_t kSortieSinus = 65;
    static constexpr int64_t kSortieCarre = 66;
    static constexpr int64_t kSortieScie = 67;
    static constexpr int64_t kSortieTriangle = 69;
    static constexpr int64_t kSortieSh = 70;
    static constexpr int64_t kSortieTrigg = 71;
    // Local numbers of the inputs.
    static constexpr int64_t kEntreeFm = 71;
    static constexpr int64_t kEntreePwm = 72;

    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeReglages = 1;      // rate, width, delay, fade, amounts, tempo sync
    static constexpr int64_t kCodeEtatVoie = 3;      // state of voice Voie = Etat (18 resets its fade)
    static constexpr int64_t kCodeNbrPolyphonie = 5; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeRelance = 6;       // a note starts on voice Voie: delay and fade restart

    // Limits of the rate (Hz) and of the width.
    static constexpr float kFrequenceMin = 1e-5f;
    static constexpr float kLargeurMin = 1e-6f;
    static constexpr float kLargeurMax = 0.95f;
    // Size of the sine table the LFO builds when the record gives none.
    static constexpr int64_t kTailleTablePropre = 8192;

    CLfo() = default;
    ~CLfo() { Fin(); }
    CLfo(const CLfo&) = delete;
    CLfo& operator=(const CLfo&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 32 voices, 44 samples, 12 history samples), takes the
    // record's sine table (or builds its own), allocates the six zeroed outputs of the 32 voices
    // and sets the initial state: 0.1 Hz, width 0.5, no delay, no fade time, every voice silent.
    // Answers 0, or 1 when an allocation failed, after freeing everything (Fin).
    int64_t Init(const ParamLfo& param, int64_t code, int64_t freqEch);

    // Frees the outputs and the LFO's own sine table; safe to call twice.
    void Fin();

    // New sample rate in Hz. The delay (in blocks) and the fade coefficient follow it from the
    // times of the last sub-command kCodeReglages, as if those settings had come at the new rate.
    void ChgtFreq(float freqEch);

    // Applies sub-command 1, 3, 5 or 6 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamLfo& param, int64_t sousCommande);

    // Output `local` of voice `voix` (null for another local or a voice outside 0..31). Every
    // call adds one to the module's total (and, for a known local, to that output's count),
    // switches the module on and arms the clearing of its buffers for when it goes off.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference (an output's count stops at 0, the module's total does not); below 1
    // the module is off. Answers the new total.
    int64_t LibereAdrOutput(int64_t local, int64_t voix);

    // Plugs (unplugs) voice `voix` of input 71 (FM) or 72 (PWM); other locals are ignored. An
    // input counts as plugged while voices 0 and 1 both are.
    void SetAdrBufferModulation(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t local, int64_t voix);

    // The active flag: set by GetAdrOutput, cleared when the total falls below 1.
    int64_t OnOff() const { return Actif; }
    // The pulse flag (1 after a cycle start, sine wrap or new S&H value since the last call),
    // then clears it.
    int64_t GetEtat();

    // The sine table in use and its size (entries without the wrap entry); the engine's
    // reference tone reads LFO 1's.
    const float* GetAdrTableSinus() const { return TableSinus; }
    int64_t GetTailleTableSinus() const { return TailleTableSinus; }

    // Renders one block (per-block entry; the engine calls it every block).
    void GestionLfo();

private:
    // Output slots.
    enum : int { kSinus, kScie, kCarre, kTriangle, kSh, kTrigg, kNbrSorties };

    static int SlotSortie(int64_t local);
    void Pentes();
    float LargeurBornee(float w) const;
    double FacteurSh() const;
    float Modulation(const EntreeModule& entree, float amount) const;
    void Remplit(int slot, float valeur);
    void Efface();
    void DelaiEtFade();

    // Rate and sizes.
    float FreqEch = 0.0f;
    float InvFreqEch = 0.0f;
    float BlocsParMs = 0.0f; // blocks per millisecond
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;

    // Sine table.
    const float* TableSinus = nullptr;
    int64_t TailleTableSinus = 0;
    float* TablePropre = nullptr; // owned, when the record gives none

    // Oscillator.
    float FreqBase = 0.0f; // Hz, from the settings
    float Freq = 0.0f;     // Hz in use: FreqBase x 64^fm
    float Periode = 0.0f;  // s
    float Largeur = 0.0f;  // from the settings
    float LargeurAppliquee = 0.0f;
    float LargeurCible = 0.0f; // 0.5 x pwm + width, taken over at the next cycle start
    int64_t LargeurEnAttente = 0;
    double PenteMontee = 0.0;   // ramp fall per second: 2 rate / (1 - w)
    double PenteDescente = 0.0; // triangle rise per second in the second part: 2 rate / w
    double TournantBas = -1.0;
    double TournantHaut = 0.0; // 1 - 2w / (1 - w)
    float PhaseSinus = 0.0f;   // table entries
    double Scie = 0.0;
    double Triangle = 0.0;
    int64_t SecondePartie = 0;
    int64_t Pulse = 0;
    double ValeurSh = 0.0;
    double CoefSh = 0.0; // r
    float HorlogeSh = 0.0f;
    float SeuilSh = 0.0f;
    int64_t Delai = 0;     // blocks
    float CoefFade = 0.0f; // per block
    float DelaiMs = 0.0f;  // start delay and fade of the last settings
    float Fade = 0.0f;
    int64_t ReglagesRecus = 0;
    float AmountFm = 0.0f;
    float AmountPwm = 0.0f;

    // Switching.
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    CompteurReferences NbrTotal;
    CompteurReferences References[kNbrSorties];
    CompteurReferences ReferencesPartagees; // ramp, square, triangle and trigger

    // Per voice.
    int64_t Etat[kNbrVoix] = {};
    int64_t CompteurDelai[kNbrVoix] = {};
    float GainFade[kNbrVoix] = {};
    EntreeModule EntreeFm = {};
    EntreeModule EntreePwm = {};
    SortieModule Sortie[kNbrSorties];
};
