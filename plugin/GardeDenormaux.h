#pragma once

// Denormal numbers flushed to zero for the time of one audio callback.
//
// The engine's recursive states (filters, envelopes in release, delay and chorus lines, the
// oscillators' triangle filters) decay toward zero once a note ends. On the way they pass through
// the denormal range, where every operation on them costs the processor tens of cycles more: an
// instance that went silent used to cost several times what it cost before its first note.
// Flush-to-zero (results) and denormals-are-zero (operands) take those values as zero. Every value
// they change lies below 1.2e-38, far under anything audible, so the sound stays the same.
//
// The host's own setting is read when the guard is made and put back when it goes: the host's
// code after the callback computes as it expects.

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

class GardeDenormaux {
public:
    GardeDenormaux() {
#if defined(__SSE__) || defined(__x86_64__)
        hote = _mm_getcsr();
        _mm_setcsr(hote | kFtzDaz);
#elif defined(__aarch64__)
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(hote));
        __asm__ __volatile__("msr fpcr, %0" : : "r"(hote | kFz));
#endif
    }
    ~GardeDenormaux() {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(hote);
#elif defined(__aarch64__)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(hote));
#endif
    }
    GardeDenormaux(const GardeDenormaux&) = delete;
    GardeDenormaux& operator=(const GardeDenormaux&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned int kFtzDaz = 0x8040u; // MXCSR bits 15 (flush to zero) and 6 (DAZ)
    unsigned int hote = 0;
#elif defined(__aarch64__)
    static constexpr std::uint64_t kFz = std::uint64_t{1} << 24; // FPCR.FZ
    std::uint64_t hote = 0;
#endif
};
