// CChorus: three exponentially modulated spline taps per side with a slow stereo offset; CLfoSin,
// the table sine modulator behind them.
#include "engine/CChorus.h"

#include "engine/SommesBloc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <numbers>

#include <immintrin.h>

namespace {

constexpr float kFrequenceInitiale = 0.1f; // Hz, CLfoSin after Init
constexpr float kFrequenceRepos = 0.015f;  // Hz, the chorus's modulators after Init
constexpr float kDelaiInitialMs = 5.0f;
constexpr float kProfondeurInitiale = 0.5f;
constexpr float kEtalementInitial = 0.1f;
constexpr float kTempsLissage = 0.03f * 0.0001f; // s: settings follow almost at once
constexpr float kRatioModulateur2 = 0.707106f;
constexpr float kRatioModulateur3 = 0.5f; // of modulator 2's rate
constexpr float kEtalementParProf = 0.25f;
constexpr float kDecalageParEtalement = 50.0f; // ms
constexpr double kDbVersGain = 0.05;           // 10^(dB / 20)

float* AlloueTable(int64_t taille) {
    if (CLfoSin::sRefuseAllocation != nullptr && CLfoSin::sRefuseAllocation())
        return nullptr;
    return new (std::nothrow) float[static_cast<size_t>(taille)];
}

// The table read at x (0 <= x, its entry and the next inside): linear interpolation.
inline float Interpole(const float* table, float x) {
    const auto i = static_cast<int64_t>(x);
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}

// The sine table at a phase in entries (see CLfoSin::LectureSinus).
inline float LitSinus(const float* table, float phase) {
    // A phase just below 0 wrapped up by 8192 can round to 8192 itself, whose right neighbour the
    // table lacks; it reads entry 0 (the same value). Phases outside (-1, 8192) cannot occur.
    if (!(phase > -1.0f && phase < static_cast<float>(CLfoSin::kTailleSinus)))
        phase = 0.0f;
    // Within (-1, 0) the entry is 0 and the fraction the (negative) phase itself.
    const auto i = static_cast<int64_t>(phase);
    const float f = phase - static_cast<float>(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}

// The power table's position for depth p and sine v, held within 0..8190 (undefined: 0).
inline float PositionPuissance(float p, float v) {
    float x = p * v * CLfoSin::kEchellePuissance + CLfoSin::kEchellePuissance;
    constexpr auto xMax = static_cast<float>(CLfoSin::kIndexPuissanceMax);
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > xMax)
        x = xMax;
    return x;
}

// Runs of table reads, several at a time: v[i] becomes the sine at phase v[i], or y[i] the power
// factor of depth p[i] and sine v[i]. Each lane does the scalar operations in the same order:
// the range tests as masks (a phase outside (-1, 8192) or undefined gives 0; maxps(x, 0) is
// "x > 0 ? x : 0", undefined giving 0, and minps(x, 8190) "x < 8190 ? x : 8190"), the entry by
// truncation, then (1 - f) a + f b. Plain x86-64 reads one at a time. Each answers the run's last
// value (0 for an empty run), taken where it was computed: read back from memory just after a
// masked store it would wait for the store to complete.
float SinusBase(const float* table, float* v, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        v[i] = LitSinus(table, v[i]);
    return n > 0 ? v[n - 1] : 0.0f;
}

float PuissanceBase(const float* table, const float* p, const float* v, float* y, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        y[i] = Interpole(table, PositionPuissance(p[i], v[i]));
    return n > 0 ? y[n - 1] : 0.0f;
}

__attribute__((target("avx2"))) float SinusAvx2(const float* table, float* v, int64_t n) {
    const __m256 bas = _mm256_set1_ps(-1.0f);
    const __m256 haut = _mm256_set1_ps(static_cast<float>(CLfoSin::kTailleSinus));
    const __m256 un = _mm256_set1_ps(1.0f);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 x = _mm256_loadu_ps(v + i);
        x = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(x, bas, _CMP_GT_OQ), _mm256_cmp_ps(x, haut, _CMP_LT_OQ)), x);
        const __m256i k = _mm256_cvttps_epi32(x);
        const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(k));
        const __m256 a = _mm256_i32gather_ps(table, k, 4);
        const __m256 b = _mm256_i32gather_ps(table + 1, k, 4);
        _mm256_storeu_ps(v + i, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(un, f), a), _mm256_mul_ps(f, b)));
    }
    SinusBase(table, v + i, n - i);
    return n > 0 ? v[n - 1] : 0.0f;
}

__attribute__((target("avx2"))) float PuissanceAvx2(const float* table, const float* p, const float* v, float* y,
                                                   int64_t n) {
    const __m256 echelle = _mm256_set1_ps(CLfoSin::kEchellePuissance);
    const __m256 xMax = _mm256_set1_ps(static_cast<float>(CLfoSin::kIndexPuissanceMax));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 un = _mm256_set1_ps(1.0f);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 x = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(p + i), _mm256_loadu_ps(v + i)), echelle),
                                 echelle);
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
    return _mm_cvtss_f32(_mm512_castps512_ps128(_mm512_permutexvar_ps(_mm512_set1_epi32(static_cast<int32_t>(lane)), r)));
}

// Entries k and k + 1 of a table of `taille` entries (at least 32) for the lanes of m. A slow
// modulator's sixteen reads lie within a few entries: the 32 entries from 8 below the first
// lane's (held within the table) are loaded, and when every lane's two entries lie among them
// the lanes are picked from there; otherwise each lane is fetched alone.
__attribute__((target("avx512f"), always_inline)) inline void Voisins512(const float* table, int64_t taille,
                                                                          __m512i k, __mmask16 m, __m512& a,
                                                                          __m512& b) {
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
        x = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(x, bas, _CMP_GT_OQ) & _mm512_cmp_ps_mask(x, haut, _CMP_LT_OQ), x);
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

// ---- CLfoSin ----

int64_t CLfoSin::Init(const ParamLfoSin& param, int64_t /*code*/) {
    Fin();
    NbrEch = param.NbrEch;
    ChgtFreq(param.FreqEch);
    Frequence = kFrequenceInitiale;
    PhaseCourante = 0.0f;
    Valeur = 0.0f;
    Sinus = AlloueTable(kTailleSinus + 1);
    TablePuissance = AlloueTable(kTaillePuissance);
    if (!Pret()) {
        Fin();
        return 1;
    }
    const double pas = 2.0 * std::numbers::pi / static_cast<double>(kTailleSinus);
    for (int64_t k = 0; k < kTailleSinus; ++k)
        Sinus[k] = static_cast<float>(std::sin(pas * static_cast<double>(k)));
    Sinus[kTailleSinus] = Sinus[0];
    const double max = static_cast<double>(kIndexPuissanceMax);
    for (int64_t k = 0; k < kTaillePuissance; ++k)
        TablePuissance[k] = static_cast<float>(std::pow(4.0, (2.0 * static_cast<double>(k) - max) / max));
    return 0;
}

void CLfoSin::Fin() {
    delete[] Sinus;
    Sinus = nullptr;
    delete[] TablePuissance;
    TablePuissance = nullptr;
}

void CLfoSin::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    Pas = static_cast<float>(NbrEch) / freqEch;
}

int64_t CLfoSin::Parametrage(const ParamLfoSin& param, int64_t sousCommande) {
    if (sousCommande == kCodeFrequence)
        Frequence = (param.Frequence >= kFrequenceMin) ? param.Frequence : kFrequenceMin;
    return 0;
}

float CLfoSin::Replie(float phase, bool deuxSens) {
    constexpr auto n = static_cast<float>(kTailleSinus);
    if (!std::isfinite(phase))
        return 0.0f;
    // Beyond two table lengths the loops below would take long or, where subtracting n no longer
    // changes a float, forever; fmod gives what they would reach, exactly.
    if (std::fabs(phase) >= 2.0f * n)
        phase = std::fmod(phase, n);
    while (phase > n - 1.0f)
        phase -= n;
    if (deuxSens)
        while (phase < 0.0f)
            phase += n;
    return phase;
}

float CLfoSin::LectureSinus(float phase) const {
    return LitSinus(Sinus, phase);
}

float CLfoSin::GestionLfo() {
    if (!Pret())
        return 0.0f;
    PhaseCourante = Replie(PhaseCourante + static_cast<float>(kTailleSinus) * Pas * Frequence, false);
    Valeur = LectureSinus(PhaseCourante);
    return Valeur;
}

void CLfoSin::GestionLfoBloc(float* v, int64_t n) {
    CLfoSin* m = this;
    GestionLfoBlocs(&m, &v, 1, n);
}

void CLfoSin::GestionLfoBlocs(CLfoSin* const* m, float* const* v, int64_t compte, int64_t n) {
    // The phases first (each step depends on the one before; the modulators' steps side by side,
    // one lane each), then the sine at each. Replie leaves a phase within (-2 x 8192, 8191] as it
    // is: only phases outside are passed to it, lane by lane. Lanes without a modulator (or
    // without tables) step by 0 from 0 and are not kept.
    constexpr int64_t kLanes = 4;
    constexpr int64_t kPasse = 64;
    constexpr auto haut = static_cast<float>(kTailleSinus - 1);
    constexpr auto bas = -2.0f * static_cast<float>(kTailleSinus);
    alignas(16) float phase[kLanes] = {};
    alignas(16) float pas[kLanes] = {};
    const int64_t lanes = std::min(compte, kLanes);
    for (int64_t j = 0; j < lanes; ++j) {
        if (m[j]->Pret()) {
            phase[j] = m[j]->PhaseCourante;
            pas[j] = static_cast<float>(kTailleSinus) * m[j]->Pas * m[j]->Frequence;
        } else {
            std::fill(v[j], v[j] + n, 0.0f);
        }
    }
    const __m128 vHaut = _mm_set1_ps(haut);
    const __m128 vBas = _mm_set1_ps(bas);
    const __m128 vPas = _mm_load_ps(pas);
    __m128 p = _mm_load_ps(phase);
    alignas(16) float passe[kPasse][kLanes];
    for (int64_t debut = 0; debut < n; debut += kPasse) {
        const int64_t k = std::min(kPasse, n - debut);
        for (int64_t i = 0; i < k; ++i) {
            p = _mm_add_ps(p, vPas);
            if (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(p, vHaut), _mm_cmpgt_ps(p, vBas))) != 0xF) [[unlikely]] {
                _mm_store_ps(phase, p);
                for (float& x : phase)
                    if (!(x <= haut && x > bas))
                        x = Replie(x, false);
                p = _mm_load_ps(phase);
            }
            _mm_store_ps(passe[i], p);
        }
        for (int64_t j = 0; j < lanes; ++j)
            if (m[j]->Pret())
                for (int64_t i = 0; i < k; ++i)
                    v[j][debut + i] = passe[i][j];
    }
    _mm_store_ps(phase, p);
    const int64_t niveau = sommes::Niveau();
    for (int64_t j = 0; j < lanes; ++j) {
        CLfoSin& l = *m[j];
        if (!l.Pret())
            continue;
        l.PhaseCourante = phase[j];
        float dernier;
        if (niveau == sommes::kNiveauAvx512)
            dernier = SinusAvx512(l.Sinus, v[j], n);
        else if (niveau == sommes::kNiveauAvx2)
            dernier = SinusAvx2(l.Sinus, v[j], n);
        else
            dernier = SinusBase(l.Sinus, v[j], n);
        if (n > 0)
            l.Valeur = dernier;
    }
    if (compte > kLanes)
        GestionLfoBlocs(m + kLanes, v + kLanes, compte - kLanes, n);
}

float CLfoSin::Puissance(float profondeur, float v) const {
    if (TablePuissance == nullptr)
        return 1.0f;
    // Within the table for any depth: below 0 (a depth under -1, or undefined) reads entry 0,
    // beyond the last used entry reads 4.
    return Interpole(TablePuissance, PositionPuissance(profondeur, v));
}

float CLfoSin::PuissanceBloc(const float* profondeur, const float* v, float* y, int64_t n) const {
    if (n <= 0)
        return 1.0f;
    if (TablePuissance == nullptr) {
        std::fill(y, y + n, 1.0f);
        return 1.0f;
    }
    const int64_t niveau = sommes::Niveau();
    if (niveau == sommes::kNiveauAvx512)
        return PuissanceAvx512(TablePuissance, profondeur, v, y, n);
    if (niveau == sommes::kNiveauAvx2)
        return PuissanceAvx2(TablePuissance, profondeur, v, y, n);
    return PuissanceBase(TablePuissance, profondeur, v, y, n);
}

// ---- CChorus ----

namespace {

float Lissage(float freqEch) {
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(freqEch * kTempsLissage)));
}

// One tap's times of a run, tG[i] = delai[i] f[i] + dG[i] and tD[i] = delai[i] f[i] + dD[i],
// added to the ranges of each side. Four at a time: the ranges are kept per lane, with the
// delays as Plage::Ajoute takes them (maxps(t, 0) is "t > 0 ? t : 0", minps(u, m) "u < m ? u :
// m"), and then joined: minimum and maximum come out the same whatever the order.
void TempsPrise(const float* delai, const float* f, const float* dG, const float* dD, float* tG, float* tD,
                int64_t n, CGestionFifo::Plage& plageG, CGestionFifo::Plage& plageD) {
    const __m128 zero = _mm_setzero_ps();
    __m128 minG = _mm_set1_ps(plageG.Min);
    __m128 maxG = _mm_set1_ps(plageG.Max);
    __m128 minD = _mm_set1_ps(plageD.Min);
    __m128 maxD = _mm_set1_ps(plageD.Max);
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 produit = _mm_mul_ps(_mm_loadu_ps(delai + i), _mm_loadu_ps(f + i));
        const __m128 g = _mm_add_ps(produit, _mm_loadu_ps(dG + i));
        const __m128 d = _mm_add_ps(produit, _mm_loadu_ps(dD + i));
        _mm_storeu_ps(tG + i, g);
        _mm_storeu_ps(tD + i, d);
        const __m128 uG = _mm_max_ps(g, zero);
        const __m128 uD = _mm_max_ps(d, zero);
        minG = _mm_min_ps(uG, minG);
        maxG = _mm_max_ps(uG, maxG);
        minD = _mm_min_ps(uD, minD);
        maxD = _mm_max_ps(uD, maxD);
    }
    alignas(16) float l[4][4];
    _mm_store_ps(l[0], minG);
    _mm_store_ps(l[1], maxG);
    _mm_store_ps(l[2], minD);
    _mm_store_ps(l[3], maxD);
    for (int64_t j = 0; j < 4; ++j) {
        plageG.Min = std::min(plageG.Min, l[0][j]);
        plageG.Max = std::max(plageG.Max, l[1][j]);
        plageD.Min = std::min(plageD.Min, l[2][j]);
        plageD.Max = std::max(plageD.Max, l[3][j]);
    }
    for (; i < n; ++i) {
        tG[i] = delai[i] * f[i] + dG[i];
        tD[i] = delai[i] * f[i] + dD[i];
        plageG.Ajoute(tG[i]);
        plageD.Ajoute(tD[i]);
    }
}

// The taps of each side added up in order (tap 1, + tap 2, + tap 3), times the wet level, added
// to the outputs; four samples at a time, the left side's stored before the right side's are
// read (as sample by sample, should both outputs be one).
// Tap p of the sides at lusG + p pas and lusD + p pas.
void Somme(const float* lusG, const float* lusD, int64_t pas, int64_t prises, const float* wet, float* sortieG,
           float* sortieD, int64_t n) {
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 g = _mm_loadu_ps(lusG + i);
        __m128 d = _mm_loadu_ps(lusD + i);
        for (int64_t p = 1; p < prises; ++p) {
            g = _mm_add_ps(g, _mm_loadu_ps(lusG + p * pas + i));
            d = _mm_add_ps(d, _mm_loadu_ps(lusD + p * pas + i));
        }
        const __m128 v = _mm_loadu_ps(wet + i);
        _mm_storeu_ps(sortieG + i, _mm_add_ps(_mm_loadu_ps(sortieG + i), _mm_mul_ps(g, v)));
        _mm_storeu_ps(sortieD + i, _mm_add_ps(_mm_loadu_ps(sortieD + i), _mm_mul_ps(d, v)));
    }
    for (; i < n; ++i) {
        float g = lusG[i];
        float d = lusD[i];
        for (int64_t p = 1; p < prises; ++p) {
            g += lusG[p * pas + i];
            d += lusD[p * pas + i];
        }
        sortieG[i] += g * wet[i];
        sortieD[i] += d * wet[i];
    }
}

} // namespace

int64_t CChorus::Init(const ParamChorus& param) {
    FreqEch = param.FreqEch;
    NbrEchSynthese = param.NbrEchSynthese;
    WetCible = 1.0f;
    WetCourant = 1.0f;
    CoefLissage = Lissage(FreqEch);
    DelaiCourant = kDelaiInitialMs;
    DelaiCible = 0.0f;
    ProfondeurCourante = kProfondeurInitiale;
    ProfondeurCible = 0.0f;
    Etalement = kEtalementInitial;
    Type = 0;
    for (float& f : Facteurs)
        f = 0.0f;
    DecalageG = 0.0f;
    DecalageD = 0.0f;
    Pret = 0;

    ParamLignes.Mode = CGestionFifo::kModeSpline;
    ParamModulateurs.FreqEch = FreqEch;
    ParamModulateurs.NbrEch = 1;
    ParamModulateurs.Frequence = kFrequenceRepos;
    bool echec = Ligne.Init(FreqEch, kTempsMaxMs) != 0;
    for (CLfoSin& m : Modulateurs)
        echec = echec || m.Init(ParamModulateurs, 0) != 0;
    if (echec) {
        Fin();
        return 1;
    }
    Ligne.Parametrage(ParamLignes, CGestionFifo::kCodeMode);
    for (CLfoSin& m : Modulateurs)
        m.Parametrage(ParamModulateurs, CLfoSin::kCodeFrequence);
    Pret = 1;
    return 0;
}

void CChorus::Fin() {
    Ligne.Fin();
    for (CLfoSin& m : Modulateurs)
        m.Fin();
    Pret = 0;
}

void CChorus::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefLissage = Lissage(freqEch);
    Ligne.ChgtFreq(freqEch);
    for (CLfoSin& m : Modulateurs)
        m.ChgtFreq(freqEch);
}

int64_t CChorus::Parametrage(const ParamChorus& param, int64_t sousCommande) {
    if (sousCommande != kCodeReglages)
        return 0;
    WetCible = static_cast<float>(std::pow(10.0, static_cast<double>(param.Wet) * kDbVersGain));
    Type = param.Type;
    DelaiCible = param.Sweep;
    // Held within 0..1: the factor 4^(depth x sine) then stays within the power table.
    ProfondeurCible = param.Profondeur > 1.0f ? 1.0f : (param.Profondeur > 0.0f ? param.Profondeur : 0.0f);

    const float rate2 = param.RateEffet * kRatioModulateur2;
    const float rates[kNbrModulateurs] = {param.RateEffet, rate2, rate2 * kRatioModulateur3,
                                          param.RateStereo};
    for (int64_t k = 0; k < kNbrModulateurs; ++k) {
        ParamModulateurs.Frequence = rates[k];
        Modulateurs[k].Parametrage(ParamModulateurs, CLfoSin::kCodeFrequence);
    }
    Etalement = kEtalementParProf * param.ProfStereo;
    return 0;
}

void CChorus::Traitement(const float* entree, float* sortieG, float* sortieD, int64_t n) {
    if (Pret == 0)
        return;
    for (int64_t debut = 0; debut < n; debut += kTranche)
        Tranche(entree + debut, sortieG + debut, sortieD + debut, std::min(kTranche, n - debut));
}

// Up to kTranche samples: first the settings of every sample (the glides, the modulators and the
// tap times each sample reads with), then the input into the line and the taps read over the
// whole run; or, when a tap reaches back beyond what the line still holds after the run's
// writes, sample by sample, writing and reading in turn.
void CChorus::Tranche(const float* entree, float* sortieG, float* sortieD, int64_t n) {
    const int64_t prises = Type == 0 ? 1 : (Type == 1 ? 2 : 3);
    float x[kTranche];
    float wet[kTranche];
    float profondeur[kTranche];
    float delai[kTranche];
    // The input first: it may be one of the outputs.
    std::copy(entree, entree + n, x);
    if (WetCourant == WetCible && ProfondeurCourante == ProfondeurCible && DelaiCourant == DelaiCible) {
        // Arrived: a glide step leaves each value as it is.
        std::fill(wet, wet + n, WetCourant);
        std::fill(profondeur, profondeur + n, ProfondeurCourante);
        std::fill(delai, delai + n, DelaiCourant);
    } else {
        for (int64_t i = 0; i < n; ++i) {
            WetCourant -= (WetCourant - WetCible) * CoefLissage;
            ProfondeurCourante -= (ProfondeurCourante - ProfondeurCible) * CoefLissage;
            DelaiCourant -= (DelaiCourant - DelaiCible) * CoefLissage;
            wet[i] = WetCourant;
            profondeur[i] = ProfondeurCourante;
            delai[i] = DelaiCourant;
        }
    }

    // Sample i reads with the offsets and factors of the end of sample i - 1. Modulators 2 and 3
    // stand still while the type reads fewer taps.
    float decalageG[kTranche + 1];
    float decalageD[kTranche + 1];
    float sinus[kNbrModulateurs][kTranche];
    {
        CLfoSin* m[kNbrModulateurs] = {&Modulateurs[3], &Modulateurs[0], &Modulateurs[1], &Modulateurs[2]};
        float* v[kNbrModulateurs] = {sinus[3], sinus[0], sinus[1], sinus[2]};
        CLfoSin::GestionLfoBlocs(m, v, 1 + prises, n);
    }
    const float w = kDecalageParEtalement * Etalement;
    decalageG[0] = DecalageG;
    decalageD[0] = DecalageD;
    for (int64_t i = 0; i < n; ++i) {
        decalageG[i + 1] = w + sinus[3][i] * w;
        decalageD[i + 1] = w - sinus[3][i] * w;
    }
    DecalageG = decalageG[n];
    DecalageD = decalageD[n];
    float tempsG[3][kTranche];
    float tempsD[3][kTranche];
    CGestionFifo::Plage plageG, plageD;
    for (int64_t p = 0; p < prises; ++p) {
        float facteurs[kTranche + 1];
        facteurs[0] = Facteurs[p];
        Facteurs[p] = Modulateurs[p].PuissanceBloc(profondeur, sinus[p], facteurs + 1, n);
        TempsPrise(delai, facteurs, decalageG, decalageD, tempsG[p], tempsD[p], n, plageG, plageD);
    }

    float lusG[3][kTranche];
    float lusD[3][kTranche];
    if (Ligne.SplineBlocPossible(plageG, n, 1 - n) && Ligne.SplineBlocPossible(plageD, n, 1 - n)) {
        Ligne.EntreeFifoBloc(x, n);
        for (int64_t p = 0; p < prises; ++p) {
            Ligne.SortieFifoSplineBloc(tempsG[p], lusG[p], n, 1 - n);
            Ligne.SortieFifoSplineBloc(tempsD[p], lusD[p], n, 1 - n);
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            Ligne.EntreeFifo(x[i]);
            for (int64_t p = 0; p < prises; ++p) {
                lusG[p][i] = Ligne.SortieFifoSpline(tempsG[p][i]);
                lusD[p][i] = Ligne.SortieFifoSpline(tempsD[p][i]);
            }
        }
    }
    Somme(lusG[0], lusD[0], kTranche, prises, wet, sortieG, sortieD, n);
}

void CChorus::ReStart() {
    Ligne.ReInitFifo();
    WetCourant = 1.0f;
    DelaiCourant = kDelaiInitialMs;
    ProfondeurCourante = kProfondeurInitiale;
}
