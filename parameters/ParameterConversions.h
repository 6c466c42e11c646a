#pragma once

// Conversions of a stored parameter value (normalized, usually 0..1) into the units the engine
// and the user think in, and three inverses. Pure functions: no state, no lock, no allocation,
// callable from any thread, the audio thread included.
//
// All arithmetic is single precision unless a function says otherwise. Nothing is clamped:
// below 0 the first segment and above 1 the last segment go on in a straight line.
// The plug-in class derives from this class, so the functions are also reachable through it.

class ParameterConversions {
public:
    // 14^(4v) - 1 ms, the power in double precision: 0 -> 0, 0.5 -> 195, 1 -> 38415 ms.
    static float ParamToMilliSec(float v);
    // Release times, ms: 0 -> 2, 0.05 -> 30, 0.2 -> 300, 0.7 -> 5000, 1 -> 70000.
    static float ParamToMilliSecRelease(float v);
    // Envelope-follower times, ms: 0 -> 2, 0.1 -> 10, 0.2 -> 30, 0.7 -> 50, 1 -> 300.
    static float ParamToMilliSecSuiveur(float v);
    // Delay times, ms: 0 -> 0, 0.1 -> 100, 0.2 -> 500, 0.7 -> 1000, 1 -> 3000.
    static float ParamToMilliSecDelai(float v);
    // Long delay times, ms: 0 -> 0, 0.5 -> 500, 0.8 -> 2000, 1 -> 5000.
    static float ParamToMilliSecDelaiSte(float v);
    // Chorus delay, ms: 0 -> 0, 0.3 -> 1, 0.5 -> 5, 0.8 -> 20, 1 -> 30.
    static float ParamToMilliSecDelaiChor(float v);

    // Cutoff frequency, Hz: 0 -> 20, 0.05 -> 40, 0.2 -> 200, 0.3 -> 1000, 1 -> 22045.
    static float ParamToFreq(float v);
    // Inverse of ParamToFreq, segment chosen by the frequency in Hz.
    static float FreqToParam(float hertz);
    // Ring-modulator frequency, Hz: 0 -> 0.01, 0.05 -> 5, 0.2 -> 50, 0.3 -> 500, 1 -> 5000.
    static float ParamToFreqRing(float v);
    // LFO and sequencer rates, Hz: 0 -> 0.00625, 0.1 -> 0.025, 0.2 -> 0.1, 0.3 -> 1, 1 -> 20.
    static float ParamToLowFreq(float v);
    // Chorus and phaser rates, Hz: 0 -> 1e-7, 0.01 -> 0.1, 0.1 -> 0.2, 0.3 -> 5, 1 -> 15.
    static float ParamToLowFreqChor(float v);

    // Filter resonance: 0 -> 0, 0.1 -> 4, 0.5 -> 18, 0.8 -> 19.8, 1 -> 20.
    static float ParamToResonnance(float v);
    // Inverse of ParamToResonnance, segment chosen by the resonance.
    static float ResonnanceToParam(float resonance);
    // Pulse width: 0 -> 0, 0.1 -> 0.01, 0.5 -> 0.25, 0.9 -> 0.49, 1 -> 0.5.
    static float ParamToWidth(float v);

    // Gain, dB: 0 -> -60, 0.2 -> -20, 0.5 -> 0, 0.8 -> 6, 1 -> 24.
    static float ParamTodBGain(float v);
    // Inverse of ParamTodBGain, segment chosen by the gain in dB.
    static float dBGainToParam(float decibels);
    // Level, dB: 0 -> -100, 0.05 -> -80, 0.5 -> -12, 1 -> 12.
    static float ParamTodBVol(float v);

    // Frequency factor, symmetric about 0.5 (factor 1): 1 -> one semitone up (1.0594631),
    // 0 -> 0.9405369.
    static float ParamToFineTune(float v);
    // Rate factor for the oscillators' lowest range: 0.5 -> 1, 1 -> 32, 0 -> 1/32.
    static float ParamToFineTuneLfo(float v);
    // Bipolar modulation amount -1..+1, 0 at 0.5, with a dead band of about 0.045 around 0.5.
    static float ParamToNiveau(float v);
    // MIDI note: 127v rounded to the nearest note (0 -> 0, 1 -> 127).
    static long ParamToNote(float v);
    // Key-follow slope: detents 0.125 -> 0.5, 0.25 -> 1, 0.5 -> 2, 0.75 -> 3, 1 -> 4 (each
    // within 0.05), else 4v.
    static float ParamToPenteFreq(float v);
    // Tempo ratio code in 16 steps of 1/16: -8..-2 (tempo divided), then 1..9 (multiplied).
    static float ParamToSyncLfo(float v);
    // Frequency-shifter frequency, Hz, by range: 1: 2 x 2^(9v), 2 to 1024 Hz; 2..5: a signed
    // shift of (v - 0.5) x 10, 100, 1000, 10000; range 0 and any other range answer v.
    static float ParamToFreqbod(float v, long range);
};
