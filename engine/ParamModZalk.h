// ParamModZalk: the engine's flat command record.
//
// The plug-in keeps one record for its whole life, constructed with every field zero. Before each
// CModZalk::Parametrage it writes only the fields the command reads (the command table in
// CModZalkCommandes.cpp names them); the other fields keep their last values. The engine reads
// the record during Init and Parametrage only, on the caller's thread, and never writes it,
// except that command 16 writes the clamped pulse width back into Width.
//
// long fields are 64-bit signed, float fields 32-bit. The numbers in parentheses are the
// commands that read a field.
#pragma once

#include <cstdint>

struct ParamModZalk {
    float FreqEch = 0.0f;        // sample rate in Hz (26; Init)
    int64_t NbrCanaux = 0;       // output channel count, 2 for stereo (Init only)
    int64_t NbrNotesRelease = 0; // wanted limit of voices kept in release (39)
    int64_t NbrPolyphonie = 0;   // wanted voice count (101)
    // Event or switch word: 3 = note on, anything else note off (1); gate 1 or 0 (103, 104);
    // reference tone on (105); sustain pedal down (112); hold-in-release flag of the envelopes
    // (2, 3); inverted mixer channel (21); follower mode (114 to 117); ring-modulator high
    // quality (120); chorus rather than phaser (133); vowel mode (137).
    int64_t Etat = 0;
    int64_t Note = 0;             // MIDI note; negative means every note (1, 41)
    int64_t Velocite = 0;         // note-on velocity (1)
    float TempsAttaque = 0.0f;    // envelope attack time in ms (2 to 9); follower time (114 to 117)
    float TempsSlop = 0.0f;       // envelope slope time in ms (2 to 9)
    float TempsDecay = 0.0f;      // envelope decay time in ms (2 to 9)
    float TempsRelease = 0.0f;    // envelope release time in ms (2 to 9)
    float Seuil = 0.0f;           // follower threshold in dB (114 to 117)
    float NiveauSlop = 0.0f;      // envelope slope level (2 to 9)
    float NiveauSustain = 0.0f;   // envelope sustain level (2 to 9)
    float Volume = 0.0f;          // amplifier level in dB (66, 67)
    int64_t Bouclage = 0;         // envelope loop switch (2 to 9)
    int64_t RetriggEnveloppe = 0; // envelope retrigger switch (2 to 9)
    int64_t Index = 0;            // oscillator 0..8 (16, 46, 47, 100); resonator band 0..13 (64, 65)
    int64_t Range = 0;            // oscillator footage code 0..5 (16); frequency-shifter range (130)
    int64_t ChoixKeyb = 0;        // keyboard follower of the target: 0 none, 1..4 (16, 17 to 20)
    int64_t ChoixSeq = 0;         // sequencer chord row of the target: 0 none, 1..4 (96 to 100)
    int64_t SuiviClavier = 0;     // oscillator keyboard tracking on (16)
    float Width = 0.0f;           // oscillator pulse width 0..0.5 (16; written back clamped)
    // Oscillator fine-tune factor (16); voice spread (121); drift amount (128); global tuning
    // factor (136).
    float Tune = 0.0f;
    int64_t RangeAccord = 0;    // 0: transpose in semitones, other: octave-and-fourth steps (16)
    float Transpose = 0.0f;     // transpose position 0..1 (16)
    float Accord = 0.0f;        // coarse position 0..1, in semitones (16)
    int64_t SyncOn = 0;         // oscillator hard-sync mode (16)
    int64_t Polyphonie = 0;     // play mode: 0 mono, 1 unison, 2 poly (24)
    int64_t Legato = 0;         // 0: only a note played while a key is held glides; 1: every note (31)
    int64_t RetriggClavier = 0; // 0: a note played while a key is held retriggers; other: pitch only (31)
    int64_t TypeFiltre = 0;     // filter type code 4..15 (17 to 20)
    float Resonance = 0.0f;   // filter resonance (17 to 20); formant width (129); phaser feedback (131, 132)
    float Frequence = 0.0f;   // filter cutoff in Hz (17 to 20); formant frequency (129)
    float ValeurBrute = 0.0f; // raw 0..1 control: filter resonance knob (17 to 20); vowel (137)
    float Gain = 0.0f;        // filter gain in dB (17 to 20); formant gain (129)
    int64_t SeuilSuivi = 0;   // keyboard-follower threshold note (27 to 30)
    int64_t PivotSuivi = 0;   // keyboard-follower pivot note (27 to 30)
    float PenteSuivi = 0.0f;  // keyboard-follower slope (27 to 30)
    int64_t SeuilInfTrig = 0; // lower note of a follower's trigger range (27 to 30)
    int64_t SeuilSupTrig = 0; // upper note of a follower's trigger range (27 to 30)
    int64_t PortamentoSuivi =
        0; // follower pitch: 0 note, 1 gliding, other gliding in semitone steps (27 to 30)
    int64_t PitchBendSuivi = 0; // follower bend: 0 none, 1 follows, other follows inverted (27 to 30)
    float BenderOsc = 0.0f;     // oscillator bend range position 0..1 (34)
    float BenderFiltre = 0.0f;  // filter bend base factor (34)
    float PitchBend = 0.0f;     // bend wheel -1..1 (36)
    float Molette = 0.0f;       // modulation wheel (37)
    float AfterTouch = 0.0f;    // pressure 0..1 (41)
    float Portamento = 0.0f;    // glide time in ms (31); sample-and-hold glide (118, 119)
    float GainBande = 0.0f;     // resonator band gain in dB (64, 65)
    float QualBande = 0.0f;     // resonator band quality position (64, 65)
    // Switch of an output-bus effect: resonator (64, 65), delay (73, 80), chorus or phaser (134,
    // 135); glide on (31).
    int64_t RoutageVca = 0;
    int64_t Canal = 0; // mixer channel (21 to 23); formant band (129); output-4 row (89)
    // Mixer level in dB (21) or AM amount (22); ring-modulator depth (120); shifter mix (130);
    // master volume in dB (136).
    float Niveau = 0.0f;
    // Waveshaper of an amplifier (66, 67) or a mixer channel (21); mixer link (23);
    // sample-and-hold trigger mode (118, 119).
    int64_t Clip = 0;
    float GainGauche = 0.0f; // pan gain of output bus 1: left for 60, right for 61
    float GainDroite = 0.0f; // pan gain of output bus 2: left for 60, right for 61
    // Modulation amounts (42 to 49, 83, 84, 86, 118 to 120, 129, 130, 137); pad positions (38).
    float Amount[5] = {};
    float TempsDelaiTrigg[2] = {}; // trigger-delay times in blocks (68)
    int64_t ModeDelaiTrigg = 0;    // trigger-delay mode (68)
    float FreqPasseBas = 0.0f;     // noise low-pass cutoff in Hz (70)
    float FreqPasseHaut = 0.0f;    // noise high-pass cutoff in Hz (70)
    float TempsDelai[2] = {};      // delay times left, right in ms (73, 80)
    float NiveauDelai[2] = {};     // delay feedback left, right in dB (73, 80)
    float CrossDelai[2] = {};      // delay cross-feedback left, right in dB (73, 80)
    int64_t SyncTempo = 0;         // 1: rate follows the tempo (73, 80, 83, 84, 86)
    float Tempo = 0.0f;            // tempo in beats per minute (73, 80, 83, 84, 86)
    int64_t RatioSync[2] = {}; // tempo ratio codes; the second only for the right delay (73, 80, 83, 84, 86)
    float Wet = 0.0f;          // effect wet level in dB (73, 80, 81, 82, 131, 132)
    float Dry = 0.0f;          // dry level in dB (73, 80, 134, 135)
    int64_t Type = 0;          // chorus or phaser type (81, 82, 131, 132)
    float Profondeur = 0.0f;   // effect depth (81, 82, 131, 132)
    float Sweep = 0.0f;        // chorus delay in ms or phaser centre in Hz (81, 82, 131, 132)
    float RateEffet = 0.0f;    // chorus or phaser modulation rate in Hz (81, 82, 131, 132)
    float RateStereo = 0.0f;   // chorus stereo rate in Hz (81, 82)
    float ProfStereo = 0.0f;   // stereo depth (81, 82, 131, 132)
    // Rate in Hz: LFO (83, 84), sequencer clock (86), sample-and-hold (118, 119), ring modulator
    // (120), frequency shifter (130).
    float Rate = 0.0f;
    float WidthLfo = 0.0f;     // LFO width (83, 84)
    float DelaiLfo = 0.0f;     // LFO start delay in ms (83, 84)
    float FadeLfo = 0.0f;      // LFO fade-in (83, 84)
    int64_t Pas = 0;           // sequencer step 0..7 (85, 89) or row 0..2 (90)
    float SortiePas[3] = {};   // the step's values on rows 1..3 (85)
    int64_t AttentePas = 0;    // clock ticks the step lasts (85)
    int64_t SuivantPas = 0;    // the step's successor: -1 end, 0..7, 8 random (85)
    int64_t LiaisonPas = 0;    // 1: no new trigger at the hand-over to the successor (85)
    int64_t RepetPas = 0;      // non-zero: a trigger on every clock tick within the step (85)
    int64_t Progression = 0;   // 0 forward, other back and forth (86)
    float Lissage[4] = {};     // smoothing times of sequencer rows 1..4 in ms (86)
    float TempsSustain = 0.0f; // sequencer trigger length in ms (86)
    int64_t TypeSortie4 = 0;   // how sequencer output 4 picks its row, 0..10 (86)
    int64_t ModeOsc = 0;       // oscillator mode (102)

    // Written by the plug-in with the envelope settings (2 to 9); the envelopes have no setting
    // of that kind, so no command reads them.
    int64_t ModeEnveloppe = 0;
    float NiveauPic = 0.0f;
    float NiveauFin = 0.0f;
};
