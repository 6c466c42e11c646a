// The instruction sets the engine's fast routines are compiled for, and the one place that picks
// among their forms.
//
// LEVELS
//   Base    plain x86-64 (SSE2): vectors of 16 bytes (two doubles, four floats)
//   Avx2    AVX2: vectors of 32 bytes
//   Avx512  AVX-512 F: vectors of 64 bytes
//   The processor's level is detected once (NiveauMachine). A form of level n runs where the
//   level in use is n or above: every choice compares with >= (ParNiveau is the only one).
//
// FORMS
//   A routine with several forms is written once, as a body that takes its level as a
//   compile-time constant (Constante<N>: vector widths with Flottants<N> and Doubles<N>, or an
//   `if constexpr` where a level has a form of its own). ParNiveau compiles that body once per
//   level, each copy inside a function with the level's target attribute, and calls the copy of
//   the level in use. The body must be inlined into those functions (a lambda marked
//   __attribute__((always_inline)), and always-inline helpers), or it would be compiled for the
//   base level. The engine is compiled without contraction of products and sums, so every form
//   gives the same bits where its body does the same operations element by element.
//
// PARTS
//   A form is one function, its body inlined whole, and the compilers' optimisations take a time
//   that grows faster than a function's size. A form that runs many kinds of passes (one per
//   count of vectors, per variant of a step) runs each through APart<N>: the pass compiled for
//   level N in a function of its own, never inlined into the form, at the cost of one call per
//   pass. kNiveauDe<V> is the level whose registers are as wide as the vector type V.
//
// UNROLLING
//   JEU_DEROULE(n) before a loop unrolls it n times, as `#pragma GCC unroll n` (GCC and clang).
//   The builds instrumented for the tests (AddressSanitizer, ThreadSanitizer, the fuzzing build)
//   keep those loops as written: they put a check, and a branch, on every memory access, and
//   every unrolled copy of a body, in every level's form, multiplies those; the compilers' time
//   grows much faster than the code (twelve minutes for the amplifier's sixteen-lane passes with
//   clang). Unrolled or not, a loop does the same operations in the same order: the same bits.
//
// TESTS
//   A test imposes a level with NiveauImpose (scoped); it must skip a level the machine lacks
//   (Disponible), never run it as another. The level imposed lives with the other test switches
//   (ReglagesEssai.h).
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define JEU_INSTRUMENTE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define JEU_INSTRUMENTE 1
#endif
#endif
#if defined(JEU_INSTRUMENTE)
#define JEU_DEROULE(n)
#else
#define JEU_PRAGMA(texte) _Pragma(#texte)
#define JEU_DEROULE(n) JEU_PRAGMA(GCC unroll n)
#endif

namespace jeu {

enum class Niveau : int64_t { Base = 0, Avx2 = 1, Avx512 = 2 };

inline constexpr Niveau kNiveaux[] = {Niveau::Base, Niveau::Avx2, Niveau::Avx512};

// The level as a compile-time constant: what a body of ParNiveau receives.
template <Niveau N> using Constante = std::integral_constant<Niveau, N>;

// "base", "avx2" or "avx512".
const char* Nom(Niveau n);

// The best level of this processor, detected once.
Niveau NiveauMachine();

// The level in use: the machine's, or the one a test imposed.
Niveau NiveauCourant();

// True when this processor runs level n.
inline bool Disponible(Niveau n) {
    return n <= NiveauMachine();
}

// Test seam: imposes level n on every routine while it lives, then puts back the level before.
// n must be available (Disponible); imposing a level the machine lacks stops the program.
class NiveauImpose {
public:
    explicit NiveauImpose(Niveau n);
    ~NiveauImpose();
    NiveauImpose(const NiveauImpose&) = delete;
    NiveauImpose& operator=(const NiveauImpose&) = delete;

private:
    int64_t Avant;
};

// Vectors of one level: Flottants<N> of floats, Doubles<N> of doubles, Entiers<N> of 32-bit
// integers, each as wide as the level's registers.
template <Niveau N> inline constexpr int64_t kOctets = N == Niveau::Avx512 ? 64 : N == Niveau::Avx2 ? 32 : 16;
namespace detail {
// (A vector size taken from a template argument holds only in a typedef of a class template.)
template <class T, int64_t kTaille> struct Vecteur {
    typedef T Type __attribute__((vector_size(kTaille)));
};
} // namespace detail
template <Niveau N> using Flottants = typename detail::Vecteur<float, kOctets<N>>::Type;
template <Niveau N> using Doubles = typename detail::Vecteur<double, kOctets<N>>::Type;
template <Niveau N> using Entiers = typename detail::Vecteur<int32_t, kOctets<N>>::Type;

namespace detail {

template <class F> decltype(auto) FormeBase(F& corps) {
    return corps(Constante<Niveau::Base>{});
}
template <class F> __attribute__((target("avx2"))) decltype(auto) FormeAvx2(F& corps) {
    return corps(Constante<Niveau::Avx2>{});
}
template <class F> __attribute__((target("avx512f"))) decltype(auto) FormeAvx512(F& corps) {
    return corps(Constante<Niveau::Avx512>{});
}

template <class F> [[gnu::noinline]] void PartBase(F& corps) {
    corps();
}
template <class F> __attribute__((target("avx2"), noinline)) void PartAvx2(F& corps) {
    corps();
}
template <class F> __attribute__((target("avx512f"), noinline)) void PartAvx512(F& corps) {
    corps();
}

} // namespace detail

template <class V>
inline constexpr Niveau kNiveauDe = sizeof(V) == 64   ? Niveau::Avx512
                                    : sizeof(V) == 32 ? Niveau::Avx2
                                                      : Niveau::Base;

// Runs corps() compiled for N in a function of its own (corps: a lambda marked always_inline).
template <Niveau N, class F> void APart(F&& corps) {
    if constexpr (N == Niveau::Avx512) {
        detail::PartAvx512(corps);
    } else if constexpr (N == Niveau::Avx2) {
        detail::PartAvx2(corps);
    } else {
        detail::PartBase(corps);
    }
}

// Runs corps(Constante<N>{}) compiled for N, the level in use held at kMax (a routine whose
// widest form is AVX2 says so: its AVX2 form then serves AVX-512 processors too). Answers what
// corps answers.
template <Niveau kMax = Niveau::Avx512, class F> decltype(auto) ParNiveau(F&& corps) {
    const Niveau n = NiveauCourant();
    if constexpr (kMax >= Niveau::Avx512) {
        if (n >= Niveau::Avx512) {
            return detail::FormeAvx512(corps);
        }
    }
    if constexpr (kMax >= Niveau::Avx2) {
        if (n >= Niveau::Avx2) {
            return detail::FormeAvx2(corps);
        }
    }
    return detail::FormeBase(corps);
}

} // namespace jeu
