// The engine's constant table sTableMidi: read-only data shared by every engine instance.
//
// Its sections lie back to back (656,944 bytes, no padding), each at a fixed offset from the
// start:
//
//   section          elements                              byte offset   readers
//   FrequenceNote    128 floats                                      0   none in the engine
//   EchelonA         32,768 floats (16,384 used, rest 0)           512   oscillator, rate <= 44100 Hz
//   EchelonB         65,536 floats (34,950 used, rest 0)       131,584   oscillator, rate <= 48000 Hz
//   EchelonC         65,536 floats (40,400 used, rest 0)       393,728   oscillator, rate > 48000 Hz
//   NoyauDemiBande1  68 doubles (66 taps, then 2 zeros)        655,872   ring modulator
//   NoyauDemiBande2  66 doubles (the same 66 taps)             656,416   waveshaper
//
// FrequenceNote[n]: for MIDI notes 21..127 the equal-tempered frequency 440 * 2^((n - 69) / 12)
// in Hz, rounded to two decimals (27.5 at 21, 440.0 at 69, 12543.85 at 127); 0 for notes 0..20.
//
// Echelon{A,B,C}: band-limited unit steps, oversampled os times per sample (ticks). Entry i is
// the step's value (i - centre) / os samples after the edge instant: exactly 0 at entry 0, 0.5
// at the centre, and settling to 1 at the last used entry, with ringing on both sides. The step
// is the running integral of a Blackman-windowed sinc whose cut-off is the given fraction of the
// Nyquist frequency; the window spans the used length.
//
//   table     os     used    centre   length      cut-off
//   EchelonA   512   16384     8192   32 samples  0.89 Nyquist
//   EchelonB  1024   34950    17475   34 samples  0.97 Nyquist
//   EchelonC  2048   40400    20200   19 samples  0.94 Nyquist
//
// NoyauDemiBande{1,2}: a symmetric 66-tap linear-phase low-pass h[0..65], h[65 - i] = h[i],
// used at twice the sample rate with its cut-off near 0.22 of that rate. Its taps sum to
// 1.0063234527635552; each polyphase half (even taps, odd taps) sums to half of that.
//
// The data is generated at build time by engine/tables/GenerateurTableMidi.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int64_t kNbrNotesMidi = 128;
inline constexpr int64_t kPremiereNoteFrequence = 21; // notes below read 0 Hz

// Step tables: oversampling (ticks per sample), section size, used entries, centre entry.
inline constexpr int64_t kSurechEchelonA = 512;
inline constexpr int64_t kTailleEchelonA = 32768;
inline constexpr int64_t kUtileEchelonA = 16384;
inline constexpr int64_t kCentreEchelonA = kUtileEchelonA / 2;

inline constexpr int64_t kSurechEchelonB = 1024;
inline constexpr int64_t kTailleEchelonB = 65536;
inline constexpr int64_t kUtileEchelonB = 34950;
inline constexpr int64_t kCentreEchelonB = kUtileEchelonB / 2;

inline constexpr int64_t kSurechEchelonC = 2048;
inline constexpr int64_t kTailleEchelonC = 65536;
inline constexpr int64_t kUtileEchelonC = 40400;
inline constexpr int64_t kCentreEchelonC = kUtileEchelonC / 2;

// Half-band kernels: taps, and the size of the first section (two zeros follow its taps).
inline constexpr int64_t kTailleNoyauDemiBande = 66;
inline constexpr int64_t kTailleSectionNoyau1 = 68;

struct TableMidi {
    float FrequenceNote[kNbrNotesMidi];
    float EchelonA[kTailleEchelonA];
    float EchelonB[kTailleEchelonB];
    float EchelonC[kTailleEchelonC];
    double NoyauDemiBande1[kTailleSectionNoyau1];
    double NoyauDemiBande2[kTailleNoyauDemiBande];
};

static_assert(sizeof(TableMidi) == 656944);
static_assert(offsetof(TableMidi, FrequenceNote) == 0);
static_assert(offsetof(TableMidi, EchelonA) == 512);
static_assert(offsetof(TableMidi, EchelonB) == 131584);
static_assert(offsetof(TableMidi, EchelonC) == 393728);
static_assert(offsetof(TableMidi, NoyauDemiBande1) == 655872);
static_assert(offsetof(TableMidi, NoyauDemiBande2) == 656416);

// The engine's constant table (read-only data).
extern const TableMidi sTableMidi;
