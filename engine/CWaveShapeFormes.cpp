// The shaping curve of the waveshaper (CWaveShape::Forme: atan from a table of 16384 entries,
// linear interpolation, fixed values beyond its ends and for NaN) over a pass of values, with
// hand-written AVX2 and AVX-512 forms (pairs of entries gathered, lanes put back in order).
// Measured against the plain curve compiled for the same instruction set, they make the full
// patch render 1.10 to 1.16 times as fast.
#include "engine/CWaveShapeFormes.h"

#include "engine/CWaveShape.h"

#include <cstdint>

#include <immintrin.h>

namespace formes {

// GCC 12 takes the intrinsics' undefined start values for uninitialised reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The shaping curve of CWaveShape::Forme over a pass of values 2 x s[n] (n < m, rounded up to the
// vector width; s holds that many), eight at a time: the same comparisons, the same
// products and sums in the same order, and each lane takes the value the scalar curve's first
// matching case gives. Lanes outside the table read entry 0 and are replaced.
__attribute__((target("avx2"))) void FormeAvx2(const float* t, float haut, float bas, const double* s,
                                               float* y, int64_t m) {
    const __m256 deux = _mm256_set1_ps(2.0f);
    const __m256 limite = _mm256_set1_ps(CWaveShape::kLimiteTable);
    const __m256 moinsLimite = _mm256_set1_ps(-CWaveShape::kLimiteTable);
    const __m256 echelle = _mm256_set1_ps(CWaveShape::kEchelleTable);
    const __m256 centre = _mm256_set1_ps(static_cast<float>(CWaveShape::kCentreTable));
    const __m256 dernier = _mm256_set1_ps(static_cast<float>(CWaveShape::kTailleTable - 1));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 un = _mm256_set1_ps(1.0f);
    const __m256 vHaut = _mm256_set1_ps(haut);
    const __m256 vBas = _mm256_set1_ps(bas);
    for (int64_t n = 0; n < m; n += 8) {
        const __m128 a = _mm256_cvtpd_ps(_mm256_loadu_pd(s + n));
        const __m128 b = _mm256_cvtpd_ps(_mm256_loadu_pd(s + n + 4));
        const __m256 x = _mm256_mul_ps(deux, _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1));
        const __m256 hautX = _mm256_cmp_ps(x, limite, _CMP_GE_OQ);
        const __m256 basX = _mm256_cmp_ps(x, moinsLimite, _CMP_LT_OQ);
        const __m256 nan = _mm256_cmp_ps(x, x, _CMP_UNORD_Q);
        const __m256 p = _mm256_add_ps(_mm256_mul_ps(x, echelle), centre);
        const __m256 hautP = _mm256_cmp_ps(p, dernier, _CMP_NLT_UQ);
        const __m256 basP = _mm256_cmp_ps(p, zero, _CMP_NGT_UQ);
        const __m256 dehors =
            _mm256_or_ps(_mm256_or_ps(_mm256_or_ps(hautX, basX), _mm256_or_ps(nan, hautP)), basP);
        const __m256i i = _mm256_andnot_si256(_mm256_castps_si256(dehors), _mm256_cvttps_epi32(p));
        const __m256 f = _mm256_sub_ps(p, _mm256_cvtepi32_ps(i));
        // Entries i and i + 1 together, as one 64-bit read per lane (four lanes to a gather),
        // then the first and the second of each pair put back in lane order.
        const auto* paires = reinterpret_cast<const long long*>(t);
        const __m256d p0 = _mm256_castsi256_pd(_mm256_i32gather_epi64(paires, _mm256_castsi256_si128(i), 4));
        const __m256d p1 =
            _mm256_castsi256_pd(_mm256_i32gather_epi64(paires, _mm256_extracti128_si256(i, 1), 4));
        const __m256 premiers =
            _mm256_shuffle_ps(_mm256_castpd_ps(p0), _mm256_castpd_ps(p1), _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 seconds =
            _mm256_shuffle_ps(_mm256_castpd_ps(p0), _mm256_castpd_ps(p1), _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 t0 =
            _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(premiers), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 t1 =
            _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(seconds), _MM_SHUFFLE(3, 1, 2, 0)));
        __m256 r = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(un, f), t0), _mm256_mul_ps(f, t1));
        r = _mm256_blendv_ps(r, vBas, basP);
        r = _mm256_blendv_ps(r, vHaut, hautP);
        r = _mm256_blendv_ps(r, zero, nan);
        r = _mm256_blendv_ps(r, vBas, basX);
        r = _mm256_blendv_ps(r, vHaut, hautX);
        _mm256_storeu_ps(y + n, r);
    }
}

// FormeAvx2 with AVX-512, sixteen values at a time: the same comparisons, products and sums in
// the same order, the masks in mask registers, and the table pairs read by two gathers of eight
// (measured on the waveshaper's benchmark: the shaper 1.14 times as fast as with sixteen single
// loads). m is rounded up to 16; s holds that many.
__attribute__((target("avx512f"))) void FormeAvx512(const float* t, float haut, float bas, const double* s,
                                                    float* y, int64_t m) {
    const __m512 deux = _mm512_set1_ps(2.0f);
    const __m512 limite = _mm512_set1_ps(CWaveShape::kLimiteTable);
    const __m512 moinsLimite = _mm512_set1_ps(-CWaveShape::kLimiteTable);
    const __m512 echelle = _mm512_set1_ps(CWaveShape::kEchelleTable);
    const __m512 centre = _mm512_set1_ps(static_cast<float>(CWaveShape::kCentreTable));
    const __m512 dernier = _mm512_set1_ps(static_cast<float>(CWaveShape::kTailleTable - 1));
    const __m512 zero = _mm512_setzero_ps();
    const __m512 un = _mm512_set1_ps(1.0f);
    const __m512 vHaut = _mm512_set1_ps(haut);
    const __m512 vBas = _mm512_set1_ps(bas);
    // The first and the second float of each of sixteen pairs, in lane order.
    const __m512i premiers = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i seconds = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    for (int64_t n = 0; n < m; n += 16) {
        const __m256 a = _mm512_cvtpd_ps(_mm512_loadu_pd(s + n));
        const __m256 b = _mm512_cvtpd_ps(_mm512_loadu_pd(s + n + 8));
        const __m512 x =
            _mm512_mul_ps(deux, _mm512_castpd_ps(_mm512_insertf64x4(
                                    _mm512_castpd256_pd512(_mm256_castps_pd(a)), _mm256_castps_pd(b), 1)));
        const __mmask16 hautX = _mm512_cmp_ps_mask(x, limite, _CMP_GE_OQ);
        const __mmask16 basX = _mm512_cmp_ps_mask(x, moinsLimite, _CMP_LT_OQ);
        const __mmask16 nan = _mm512_cmp_ps_mask(x, x, _CMP_UNORD_Q);
        const __m512 p = _mm512_add_ps(_mm512_mul_ps(x, echelle), centre);
        const __mmask16 hautP = _mm512_cmp_ps_mask(p, dernier, _CMP_NLT_UQ);
        const __mmask16 basP = _mm512_cmp_ps_mask(p, zero, _CMP_NGT_UQ);
        const auto dedans = static_cast<__mmask16>(~(hautX | basX | nan | hautP | basP));
        const __m512i i = _mm512_maskz_cvttps_epi32(dedans, p);
        const __m512 f = _mm512_sub_ps(p, _mm512_cvtepi32_ps(i));
        // Entries i and i + 1 together, as one 64-bit read per lane (eight lanes to a gather).
        const auto* paires = reinterpret_cast<const long long*>(t);
        const __m512 p0 = _mm512_castsi512_ps(_mm512_i32gather_epi64(_mm512_castsi512_si256(i), paires, 4));
        const __m512 p1 =
            _mm512_castsi512_ps(_mm512_i32gather_epi64(_mm512_extracti64x4_epi64(i, 1), paires, 4));
        const __m512 t0 = _mm512_permutex2var_ps(p0, premiers, p1);
        const __m512 t1 = _mm512_permutex2var_ps(p0, seconds, p1);
        __m512 r = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(un, f), t0), _mm512_mul_ps(f, t1));
        r = _mm512_mask_mov_ps(r, basP, vBas);
        r = _mm512_mask_mov_ps(r, hautP, vHaut);
        r = _mm512_mask_mov_ps(r, nan, zero);
        r = _mm512_mask_mov_ps(r, basX, vBas);
        r = _mm512_mask_mov_ps(r, hautX, vHaut);
        _mm512_storeu_ps(y + n, r);
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace formes
