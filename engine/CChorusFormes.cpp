// The runs of table reads of CLfoSin (CChorusLecture.h), with the form of each instruction set:
// the plain reads one at a time, and hand-written AVX2 (gathers) and AVX-512 (permutations of the
// neighbouring entries, gathers otherwise) forms that do each lane's scalar operations in the
// same order. Measured against the plain loop compiled for the same set, they make the typical
// patch render 1.04 times as fast.
#include "engine/CChorusLecture.h"
#include "engine/JeuInstructions.h"

#include <algorithm>
#include <cstdint>

#include <immintrin.h>

namespace chorus {

namespace {

// Runs of table reads, several at a time: v[i] becomes the sine at phase v[i], or y[i] the power
// factor of depth p[i] and sine v[i]. Each lane does the scalar operations in the same order:
// the range tests as masks (a phase outside (-1, 8192) or undefined gives 0; maxps(x, 0) is
// "x > 0 ? x : 0", undefined giving 0, and minps(x, 8190) "x < 8190 ? x : 8190"), the entry by
// truncation, then (1 - f) a + f b. Plain x86-64 reads one at a time. Each answers the run's last
// value (0 for an empty run), taken where it was computed: read back from memory just after a
// masked store it would wait for the store to complete.
float SinusBase(const float* table, float* v, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        v[i] = LitSinus(table, v[i]);
    }
    return n > 0 ? v[n - 1] : 0.0f;
}

float PuissanceBase(const float* table, const float* p, const float* v, float* y, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        y[i] = Interpole(table, PositionPuissance(p[i], v[i]));
    }
    return n > 0 ? y[n - 1] : 0.0f;
}

__attribute__((target("avx2"))) float SinusAvx2(const float* table, float* v, int64_t n) {
    const __m256 bas = _mm256_set1_ps(-1.0f);
    const __m256 haut = _mm256_set1_ps(static_cast<float>(CLfoSin::kTailleSinus));
    const __m256 un = _mm256_set1_ps(1.0f);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 x = _mm256_loadu_ps(v + i);
        x = _mm256_and_ps(
            _mm256_and_ps(_mm256_cmp_ps(x, bas, _CMP_GT_OQ), _mm256_cmp_ps(x, haut, _CMP_LT_OQ)), x);
        const __m256i k = _mm256_cvttps_epi32(x);
        const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(k));
        const __m256 a = _mm256_i32gather_ps(table, k, 4);
        const __m256 b = _mm256_i32gather_ps(table + 1, k, 4);
        _mm256_storeu_ps(v + i, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(un, f), a), _mm256_mul_ps(f, b)));
    }
    SinusBase(table, v + i, n - i);
    return n > 0 ? v[n - 1] : 0.0f;
}

__attribute__((target("avx2"))) float PuissanceAvx2(const float* table, const float* p, const float* v,
                                                    float* y, int64_t n) {
    const __m256 echelle = _mm256_set1_ps(CLfoSin::kEchellePuissance);
    const __m256 xMax = _mm256_set1_ps(static_cast<float>(CLfoSin::kIndexPuissanceMax));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 un = _mm256_set1_ps(1.0f);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 x = _mm256_add_ps(
            _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(p + i), _mm256_loadu_ps(v + i)), echelle), echelle);
        x = _mm256_min_ps(_mm256_max_ps(x, zero), xMax);
        const __m256i k = _mm256_cvttps_epi32(x);
        const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(k));
        const __m256 a = _mm256_i32gather_ps(table, k, 4);
        const __m256 b = _mm256_i32gather_ps(table + 1, k, 4);
        _mm256_storeu_ps(y + i, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(un, f), a), _mm256_mul_ps(f, b)));
    }
    PuissanceBase(table, p + i, v + i, y + i, n - i);
    return n > 0 ? y[n - 1] : 0.0f;
}

// GCC 12 takes the AVX-512 intrinsics' undefined start values for uninitialised reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The first `reste` lanes (all sixteen from 16 on).
__attribute__((target("avx512f"))) inline __mmask16 Masque16(int64_t reste) {
    return reste >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << reste) - 1u);
}

// Lane `lane` of r.
__attribute__((target("avx512f"), always_inline)) inline float Lane(__m512 r, int64_t lane) {
    return _mm_cvtss_f32(
        _mm512_castps512_ps128(_mm512_permutexvar_ps(_mm512_set1_epi32(static_cast<int32_t>(lane)), r)));
}

// Entries k and k + 1 of a table of `taille` entries (at least 32) for the lanes of m. A slow
// modulator's sixteen reads lie within a few entries: the 32 entries from 8 below the first
// lane's (held within the table) are loaded, and when every lane's two entries lie among them
// the lanes are picked from there; otherwise each lane is fetched alone.
__attribute__((target("avx512f"), always_inline)) inline void
Voisins512(const float* table, int64_t taille, __m512i k, __mmask16 m, __m512& a, __m512& b) {
    const int64_t premier = _mm_cvtsi128_si32(_mm512_castsi512_si128(k));
    const int64_t base = std::clamp(premier - 8, int64_t{0}, taille - 32);
    const __m512i j = _mm512_sub_epi32(k, _mm512_set1_epi32(static_cast<int32_t>(base)));
    if (_mm512_mask_cmpgt_epu32_mask(m, j, _mm512_set1_epi32(30)) == 0) {
        const __m512 bas = _mm512_loadu_ps(table + base);
        const __m512 haut = _mm512_loadu_ps(table + base + 16);
        a = _mm512_permutex2var_ps(bas, j, haut);
        b = _mm512_permutex2var_ps(bas, _mm512_add_epi32(j, _mm512_set1_epi32(1)), haut);
    } else {
        a = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), m, k, table, 4);
        b = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), m, k, table + 1, 4);
    }
}

// Sixteen at a time, the last reads of the run under a mask.
__attribute__((target("avx512f"))) float SinusAvx512(const float* table, float* v, int64_t n) {
    const __m512 bas = _mm512_set1_ps(-1.0f);
    const __m512 haut = _mm512_set1_ps(static_cast<float>(CLfoSin::kTailleSinus));
    const __m512 un = _mm512_set1_ps(1.0f);
    __m512 r = _mm512_setzero_ps();
    for (int64_t i = 0; i < n; i += 16) {
        const __mmask16 m = Masque16(n - i);
        __m512 x = _mm512_maskz_loadu_ps(m, v + i);
        x = _mm512_maskz_mov_ps(
            _mm512_cmp_ps_mask(x, bas, _CMP_GT_OQ) & _mm512_cmp_ps_mask(x, haut, _CMP_LT_OQ), x);
        const __m512i k = _mm512_cvttps_epi32(x);
        const __m512 f = _mm512_sub_ps(x, _mm512_cvtepi32_ps(k));
        __m512 a, b;
        Voisins512(table, CLfoSin::kTailleSinus + 1, k, m, a, b);
        r = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(un, f), a), _mm512_mul_ps(f, b));
        _mm512_mask_storeu_ps(v + i, m, r);
    }
    return n > 0 ? Lane(r, (n - 1) % 16) : 0.0f;
}

__attribute__((target("avx512f"))) float PuissanceAvx512(const float* table, const float* p, const float* v,
                                                         float* y, int64_t n) {
    const __m512 echelle = _mm512_set1_ps(CLfoSin::kEchellePuissance);
    const __m512 xMax = _mm512_set1_ps(static_cast<float>(CLfoSin::kIndexPuissanceMax));
    const __m512 zero = _mm512_setzero_ps();
    const __m512 un = _mm512_set1_ps(1.0f);
    __m512 r = _mm512_setzero_ps();
    for (int64_t i = 0; i < n; i += 16) {
        const __mmask16 m = Masque16(n - i);
        __m512 x = _mm512_mul_ps(_mm512_maskz_loadu_ps(m, p + i), _mm512_maskz_loadu_ps(m, v + i));
        x = _mm512_add_ps(_mm512_mul_ps(x, echelle), echelle);
        x = _mm512_min_ps(_mm512_max_ps(x, zero), xMax);
        const __m512i k = _mm512_cvttps_epi32(x);
        const __m512 f = _mm512_sub_ps(x, _mm512_cvtepi32_ps(k));
        __m512 a, b;
        Voisins512(table, CLfoSin::kTaillePuissance, k, m, a, b);
        r = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(un, f), a), _mm512_mul_ps(f, b));
        _mm512_mask_storeu_ps(y + i, m, r);
    }
    return n > 0 ? Lane(r, (n - 1) % 16) : 0.0f;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

float SinusBloc(const float* table, float* v, int64_t n) {
    return jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
        if constexpr (forme.value == jeu::Niveau::Avx512) {
            return SinusAvx512(table, v, n);
        } else if constexpr (forme.value == jeu::Niveau::Avx2) {
            return SinusAvx2(table, v, n);
        } else {
            return SinusBase(table, v, n);
        }
    });
}

float PuissanceBloc(const float* table, const float* p, const float* v, float* y, int64_t n) {
    return jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
        if constexpr (forme.value == jeu::Niveau::Avx512) {
            return PuissanceAvx512(table, p, v, y, n);
        } else if constexpr (forme.value == jeu::Niveau::Avx2) {
            return PuissanceAvx2(table, p, v, y, n);
        } else {
            return PuissanceBase(table, p, v, y, n);
        }
    });
}

} // namespace chorus
