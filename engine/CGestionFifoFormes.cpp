// Runs of spline reads of CGestionFifo (CGestionFifoLecture.h), with hand-written forms for AVX2
// (four reads at a time, the weights in vectors of four doubles) and AVX-512 (eight), each lane
// with the scalar operations in the same order. Measured against the plain reads compiled for
// the same instruction set, they make the typical patch render 1.26 times as fast.
#include "engine/CGestionFifoLecture.h"
#include "engine/JeuInstructions.h"

#include <cstdint>

#include <immintrin.h>

namespace fifo {

namespace {

// The same four reads at a time, each lane with the scalar operations in the same order; answers
// how many reads it made (n rounded down to a multiple of 4).
__attribute__((target("avx2"))) int64_t SplineBlocAvx2(const float* dernier, int64_t taille, float echParMs,
                                                       const float* t, float* y, int64_t n,
                                                       int64_t decalage) {
    const __m128 vEchParMs = _mm_set1_ps(echParMs);
    const __m128 dMax = _mm_set1_ps(static_cast<float>(taille - 1 - kVoisinsSpline));
    const __m128 zero = _mm_setzero_ps();
    const __m128i ecartMax = _mm_setzero_si128();
    const __m128i ecartMin = _mm_set1_epi32(static_cast<int32_t>(1 + kVoisinsSpline - taille));
    const __m256d un = _mm256_set1_pd(1.0);
    const __m256d moinsDemi = _mm256_set1_pd(-0.5);
    const __m256d unEtDemi = _mm256_set1_pd(1.5);
    const __m128i quatre = _mm_set1_epi32(4);
    __m128i position =
        _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(decalage)), _mm_setr_epi32(0, 1, 2, 3));
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 d = _mm_mul_ps(_mm_loadu_ps(t + i), vEchParMs);
        d = _mm_and_ps(_mm_cmpgt_ps(d, zero), d); // not above 0 (or undefined): 0
        d = _mm_min_ps(d, dMax);
        const __m128i k = _mm_cvttps_epi32(d);
        const __m128 f = _mm_sub_ps(d, _mm_cvtepi32_ps(k));
        const __m128i ecart = _mm_max_epi32(_mm_min_epi32(_mm_sub_epi32(position, k), ecartMax), ecartMin);
        position = _mm_add_epi32(position, quatre);

        // Each lane's four samples from x[-3] to x[0] in one load (x[-3] lies within the buffer:
        // the most recent sample sits at N or later), then turned into one vector per age.
        alignas(16) int32_t e[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(e), ecart);
        __m128 a = _mm_loadu_ps(dernier + e[0] - 3);
        __m128 b = _mm_loadu_ps(dernier + e[1] - 3);
        __m128 c = _mm_loadu_ps(dernier + e[2] - 3);
        __m128 x0f = _mm_loadu_ps(dernier + e[3] - 3);
        _MM_TRANSPOSE4_PS(a, b, c, x0f);
        const __m256d x0 = _mm256_cvtps_pd(x0f);
        const __m256d x1 = _mm256_cvtps_pd(c);
        const __m256d x2 = _mm256_cvtps_pd(b);
        const __m256d fd = _mm256_cvtps_pd(f);
        const __m256d f2 = _mm256_cvtps_pd(_mm_mul_ps(f, f));
        const __m256d moins = _mm256_sub_pd(un, fd);
        const __m256d plus = _mm256_add_pd(un, fd);
        const __m256d w0 = _mm256_mul_pd(_mm256_mul_pd(moinsDemi, moins), moins);
        const __m256d w1 =
            _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(moinsDemi, plus), plus), _mm256_mul_pd(unEtDemi, f2));
        const __m256d w2 = _mm256_mul_pd(moinsDemi, f2);
        __m128 s = _mm256_cvtpd_ps(_mm256_mul_pd(x0, w0));
        s = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(s), _mm256_mul_pd(x1, w1)));
        s = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(s), _mm256_mul_pd(x2, w2)));
        _mm_storeu_ps(y + i, s);
    }
    return i;
}

// GCC 12 takes the AVX-512 intrinsics' undefined start values for uninitialised reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Four samples from a, four from b.
__attribute__((target("avx2"), always_inline)) inline __m256 Deux(const float* a, const float* b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

// Eight reads at a time (AVX-512): the same operations per lane as SplineBlocAvx2, the weights
// in vectors of eight doubles. The run's last reads are made under a mask: the lanes beyond it
// read at delay 0, inside the line, and are not stored. Makes all n reads.
__attribute__((target("avx512f"))) int64_t SplineBlocAvx512(const float* dernier, int64_t taille,
                                                            float echParMs, const float* t, float* y,
                                                            int64_t n, int64_t decalage) {
    const __m256 vEchParMs = _mm256_set1_ps(echParMs);
    const __m256 dMax = _mm256_set1_ps(static_cast<float>(taille - 1 - kVoisinsSpline));
    const __m256 zero = _mm256_setzero_ps();
    const __m256i ecartMax = _mm256_setzero_si256();
    const __m256i ecartMin = _mm256_set1_epi32(static_cast<int32_t>(1 + kVoisinsSpline - taille));
    const __m512d un = _mm512_set1_pd(1.0);
    const __m512d moinsDemi = _mm512_set1_pd(-0.5);
    const __m512d unEtDemi = _mm512_set1_pd(1.5);
    const __m256i huit = _mm256_set1_epi32(8);
    __m256i position = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(decalage)),
                                        _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int64_t i = 0;
    for (; i < n; i += 8) {
        const bool entier = n - i >= 8;
        const auto m = static_cast<__mmask8>(entier ? 0xFF : (1u << (n - i)) - 1u);
        __m256 d = _mm256_mul_ps(entier ? Deux(t + i, t + i + 4)
                                        : _mm512_castps512_ps256(_mm512_maskz_loadu_ps(m, t + i)),
                                 vEchParMs);
        d = _mm256_and_ps(_mm256_cmp_ps(d, zero, _CMP_GT_OQ), d); // not above 0 (or undefined): 0
        d = _mm256_min_ps(d, dMax);
        const __m256i k = _mm256_cvttps_epi32(d);
        const __m256 f = _mm256_sub_ps(d, _mm256_cvtepi32_ps(k));
        const __m256i ecart =
            _mm256_max_epi32(_mm256_min_epi32(_mm256_sub_epi32(position, k), ecartMax), ecartMin);
        position = _mm256_add_epi32(position, huit);

        // Each lane's four samples from x[-3] to x[0] in one load, lanes j and j + 4 side by side,
        // then turned into one vector per age.
        alignas(32) int32_t e[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(e), ecart);
        const __m256 r0 = Deux(dernier + e[0] - 3, dernier + e[4] - 3);
        const __m256 r1 = Deux(dernier + e[1] - 3, dernier + e[5] - 3);
        const __m256 r2 = Deux(dernier + e[2] - 3, dernier + e[6] - 3);
        const __m256 r3 = Deux(dernier + e[3] - 3, dernier + e[7] - 3);
        const __m256 bas01 = _mm256_unpacklo_ps(r0, r1);
        const __m256 haut01 = _mm256_unpackhi_ps(r0, r1);
        const __m256 bas23 = _mm256_unpacklo_ps(r2, r3);
        const __m256 haut23 = _mm256_unpackhi_ps(r2, r3);
        const __m512d x0 = _mm512_cvtps_pd(_mm256_shuffle_ps(haut01, haut23, 0xEE));
        const __m512d x1 = _mm512_cvtps_pd(_mm256_shuffle_ps(haut01, haut23, 0x44));
        const __m512d x2 = _mm512_cvtps_pd(_mm256_shuffle_ps(bas01, bas23, 0xEE));
        const __m512d fd = _mm512_cvtps_pd(f);
        const __m512d f2 = _mm512_cvtps_pd(_mm256_mul_ps(f, f));
        const __m512d moins = _mm512_sub_pd(un, fd);
        const __m512d plus = _mm512_add_pd(un, fd);
        const __m512d w0 = _mm512_mul_pd(_mm512_mul_pd(moinsDemi, moins), moins);
        const __m512d w1 =
            _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(moinsDemi, plus), plus), _mm512_mul_pd(unEtDemi, f2));
        const __m512d w2 = _mm512_mul_pd(moinsDemi, f2);
        __m256 s = _mm512_cvtpd_ps(_mm512_mul_pd(x0, w0));
        s = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_cvtps_pd(s), _mm512_mul_pd(x1, w1)));
        s = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_cvtps_pd(s), _mm512_mul_pd(x2, w2)));
        if (entier) {
            _mm256_storeu_ps(y + i, s);
        } else {
            _mm512_mask_storeu_ps(y + i, m, _mm512_castps256_ps512(s));
        }
    }
    return n;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

int64_t SplineBlocVecteurs(const float* dernier, int64_t taille, float echParMs, const float* t, float* y,
                           int64_t n, int64_t decalage) {
    return jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
        if constexpr (forme.value == jeu::Niveau::Avx512) {
            return SplineBlocAvx512(dernier, taille, echParMs, t, y, n, decalage);
        } else if constexpr (forme.value == jeu::Niveau::Avx2) {
            return SplineBlocAvx2(dernier, taille, echParMs, t, y, n, decalage);
        } else {
            return int64_t{0};
        }
    });
}

} // namespace fifo
