#include "parameters/ParameterTexts.h"

#include "parameters/ParameterConversions.h"
#include "parameters/ParameterModel.h"
#include "parameters/Troncature.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ParameterModel {
namespace {

using C = ParameterConversions;

// How a value is shown. v is the value of the parameter (or of its source), s the value of the
// switch that picks the unit or the scale.
enum class Format : std::uint8_t {
    Vide,           // the empty text
    MilliSec,       // "%.2f ms" of ParamToMilliSec(v)
    NoteHold,       // "Note Hold" at exactly 1.0, else as Release
    Release,        // "%.2f ms" of ParamToMilliSecRelease(v)
    Brut2,          // "%.2f" of v
    Brut4,          // "%.4f" of v
    Brut2Blanc,     // "%.2f " of v
    dBVol,          // "%.2f dB" of ParamTodBVol(v)
    Niveau,         // "%.4f" of ParamToNiveau(v)
    Freq,           // "%.2f Hz" of ParamToFreq(v)
    Resonnance,     // "%.2f" of ParamToResonnance(v)
    dBGain,         // "%.2f dB" of ParamTodBGain(v)
    Width,          // "%.2f" of ParamToWidth(v)
    FineTune,       // "%.4f" of ParamToFineTune(v)
    Coarse,         // "%+d semi-tones" of trunc(24v in double) - 12
    Pan,            // "R:%.2f  L:%.2f" of v and 1 - v
    LfoRate,        // by the tempo-sync switch: low range, normal range or tempo ratio
    Delai,          // "%.2f ms" of ParamToMilliSecDelai(v)
    SeqRate,        // by the tempo-sync switch: tempo ratio or "%.2f Hz" of ParamToLowFreq(v)
    SustainSeq,     // "%.2f ms" of a quarter of ParamToMilliSecDelaiSte(v)
    PitchBend,      // "%.2f" of 2v - 1
    PasSeq,         // "%d semi-tones" of trunc(24v + 0.5) - 12
    TempsDelay,     // by the tempo-sync switch: tempo ratio or "%.2f ms" of ParamToMilliSecDelai(v)
    DelaiChor,      // "%.2f ms" of ParamToMilliSecDelaiChor(v)
    LowFreqChor,    // "%.2f Hz" of ParamToLowFreqChor(v)
    LowFreqChorSte, // "%.2f Hz" of a tenth of ParamToLowFreqChor(v)
    Suiveur,        // "%.2f ms" of ParamToMilliSecSuiveur(v), a tenth of it in the short mode
    RateSH,         // "%.2f Hz" of ten times ParamToLowFreq(v)
    FreqRing,       // "%.2f Hz" of ParamToFreqRing(v)
    Freqbod,        // "%.2f Hz" of ParamToFreqbod(v, range picked by the switch)
    BendRange,      // semitones or octaves, trunc(47v in double) + 1
    Pente,          // "%.4f" of ParamToPenteFreq(v)
    FreqGange,      // octaves and fifths, or semitones, by the chord-range switch
    Choix,          // a name from a choice list
    TypeFiltre,     // "Zalk Vcf" when the family selector is 0.25 or more, else the choice list
};

// A choice list: the first bound that the value (widened to double) lies below picks the
// name; a value above every bound takes the last name.
struct ListeChoix {
    int nbr; // names; there is one bound fewer
    std::array<double, 9> bornes;
    std::array<const char*, 10> noms;
};

enum Liste : std::uint8_t {
    kAucune,
    kTypeChorus,
    kTypePhaser,
    kPasSuivant,
    kGammeBode,
    kGammeOsc,
    kFiltres,
    kModeRetard,
    kModeSuiveur,
    kGammeAccord,
    kNbrListes
};

constexpr std::array<ListeChoix, kNbrListes> kListes = {{
    {0, {}, {}},
    {3, {1.0 / 3, 2.0 / 3}, {"Simple", "Middle", "Complex"}},
    {2, {0.5}, {"6-stages", "12-stages"}},
    {10,
     {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
     {"Stop", "Step 1", "Step 2", "Step 3", "Step 4", "Step 5", "Step 6", "Step 7", "Step 8", "Random"}},
    {5, {0.2, 0.4, 0.6, 0.8}, {"1", "2", "3", "4", "5"}},
    {6,
     {1.0 / 6, 1.0 / 3, 0.5, 2.0 / 3, 5.0 / 6},
     {"Low: 10 octaves below", "2 octaves below", "1 octave below", "Tuned", "1 octave above",
      "2 octaves above"}},
    {7,
     {1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7},
     {"LowPass 12dB", "BandPass 12dB", "Notch", "HighPass 12dB", "LowShelf 12dB", "HighShelf 12dB",
      "Bell 12dB"}},
    {3, {1.0 / 3, 2.0 / 3}, {"separate", "parallel", "series"}},
    {2, {0.5}, {"short", "long"}},
    {2, {0.5}, {"octave-fifth", "semi-tones"}},
}};

// The bounds of the switches that pick a unit or a scale, compared as the choice lists are.
constexpr std::array<double, 2> kBornesSyncLfo = {1.0 / 3, 2.0 / 3}; // low range, normal, tempo
constexpr double kBorneInterrupteur = 0.5;
constexpr double kBorneFamilleFiltre = 0.25; // from here the filter is a ladder filter

// Position of v among ascending bounds: the number of bounds that v is not below.
int Position(const double* bornes, int nbr, float v) {
    int i = 0;
    while (i < nbr && !(static_cast<double>(v) < bornes[i]))
        ++i;
    return i;
}

struct Regle {
    Format format = Format::Vide;
    Liste liste = kAucune;
    std::int16_t source = -1;       // the index whose value is shown; -1: the index itself
    std::int16_t interrupteur = -1; // the switch read with it, -1 for none
};

// A run of indices premier, premier + pas, .. dernier sharing a rule; the source and the switch
// advance with each step by their own steps, and the whole run may repeat at a fixed distance.
struct Plage {
    int premier, dernier, pas;
    Format format;
    Liste liste = kAucune;
    int source = -1, pasSource = 0;
    int interrupteur = -1, pasInterrupteur = 0;
    int repetitions = 1, ecart = 0, ecartSource = 0, ecartInterrupteur = 0;

    constexpr Plage Avec(Liste l) const {
        Plage p = *this;
        p.liste = l;
        return p;
    }
    constexpr Plage Source(int premiere, int pasSrc = 0) const {
        Plage p = *this;
        p.source = premiere;
        p.pasSource = pasSrc;
        return p;
    }
    constexpr Plage Inter(int premier_, int pasInter = 0) const {
        Plage p = *this;
        p.interrupteur = premier_;
        p.pasInterrupteur = pasInter;
        return p;
    }
    constexpr Plage Repete(int fois, int distance, int distanceSource = 0, int distanceInter = 0) const {
        Plage p = *this;
        p.repetitions = fois;
        p.ecart = distance;
        p.ecartSource = distanceSource;
        p.ecartInterrupteur = distanceInter;
        return p;
    }
};

constexpr Plage P(int premier, int dernier, Format f, int pas = 1) {
    return {premier, dernier, pas, f};
}
constexpr Plage U(int index, Format f) {
    return {index, index, 1, f};
}

using F = Format;

// The text rule of every index that has one.
constexpr Plage kPlages[] = {
    // times
    P(0, 2, F::MilliSec),
    P(8, 10, F::MilliSec),
    P(16, 36, F::MilliSec, 4),
    P(17, 37, F::MilliSec, 4),
    U(160, F::MilliSec),
    P(227, 233, F::MilliSec, 6),
    P(237, 240, F::MilliSec),
    P(303, 305, F::MilliSec, 2),
    P(3, 11, F::NoteHold, 8),
    P(18, 38, F::Release, 4),
    P(226, 232, F::Delai, 6),
    P(707, 708, F::Delai),
    U(241, F::SustainSeq),
    U(282, F::DelaiChor),
    P(294, 300, F::Suiveur, 2).Inter(758, 1),
    P(273, 274, F::TempsDelay).Inter(384),
    // plain values
    P(4, 5, F::Brut2),
    P(12, 13, F::Brut2),
    P(19, 39, F::Brut2, 4),
    P(177, 188, F::Brut2),
    U(244, F::Brut2),
    U(281, F::Brut2),
    U(285, F::Brut2),
    U(289, F::Brut2),
    U(293, F::Brut2),
    U(307, F::Brut2),
    U(311, F::Brut2),
    U(315, F::Brut2),
    U(316, F::Brut2),
    U(345, F::Brut4),
    U(292, F::Brut2Blanc),
    U(243, F::PitchBend),
    // levels
    P(6, 14, F::dBVol, 8),
    U(189, F::dBVol),
    P(190, 205, F::dBVol),
    P(275, 280, F::dBVol),
    P(286, 287, F::dBVol),
    U(291, F::dBVol),
    P(295, 301, F::dBVol, 2),
    P(42, 56, F::dBGain, 7),
    P(163, 176, F::dBGain),
    P(319, 328, F::dBGain, 3),
    U(342, F::dBGain),
    // bipolar modulation amounts
    P(7, 15, F::Niveau, 8),
    P(43, 46, F::Niveau).Repete(3, 7),
    P(65, 71, F::Niveau).Repete(9, 11),
    P(206, 221, F::Niveau),
    P(228, 229, F::Niveau).Repete(2, 6),
    U(242, F::Niveau),
    P(308, 309, F::Niveau),
    P(312, 314, F::Niveau),
    U(317, F::Niveau),
    P(330, 341, F::Niveau),
    // frequencies and rates
    P(40, 54, F::Freq, 7),
    P(222, 223, F::Freq),
    U(288, F::Freq),
    P(318, 327, F::Freq, 3),
    P(41, 55, F::Resonnance, 7),
    P(320, 329, F::Resonnance, 3),
    P(224, 230, F::LfoRate, 6).Inter(385, 1),
    U(236, F::SeqRate).Inter(388),
    U(283, F::LowFreqChor),
    U(290, F::LowFreqChor),
    U(284, F::LowFreqChorSte),
    P(302, 304, F::RateSH, 2),
    U(306, F::FreqRing),
    U(310, F::Freqbod).Inter(389),
    // oscillators and tuning
    P(61, 149, F::Width, 11),
    P(225, 231, F::Width, 6),
    P(62, 150, F::FineTune, 11),
    U(343, F::FineTune),
    P(64, 152, F::Coarse, 11),
    P(249, 272, F::PasSeq),
    U(344, F::BendRange),
    P(469, 490, F::Pente, 7),
    P(161, 162, F::Pan),
    // choices
    U(348, F::Choix).Avec(kTypeChorus),
    U(349, F::Choix).Avec(kTypePhaser),
    P(360, 367, F::Choix).Avec(kPasSuivant),
    U(389, F::Choix).Avec(kGammeBode),
    P(391, 399, F::Choix).Avec(kGammeOsc),
    P(409, 411, F::TypeFiltre).Avec(kFiltres).Inter(453, 4),
    U(709, F::Choix).Avec(kModeRetard),
    P(758, 761, F::Choix).Avec(kModeSuiveur),
    // ganged controls of oscillators 1-2-3, 4-5-6, 7-8-9: the first oscillator of the group
    U(932, F::FreqGange).Source(63).Inter(498).Repete(3, 42, 33, 9),
    U(933, F::Choix).Avec(kGammeAccord).Source(498).Repete(3, 42, 9),
    U(934, F::Width).Source(61).Repete(3, 42, 33),
    P(940, 942, F::Niveau).Source(65, 1).Repete(3, 42, 33),
    P(943, 944, F::Niveau).Source(70, 1).Repete(3, 42, 33),
};

// Spreads the runs over the index space; fails to compile when two runs claim one index.
constexpr std::array<Regle, kNbrIndices> ConstruitRegles() {
    std::array<Regle, kNbrIndices> regles{};
    for (const Plage& p : kPlages)
        for (int r = 0; r < p.repetitions; ++r)
            for (int index = p.premier; index <= p.dernier; index += p.pas) {
                const int k = (index - p.premier) / p.pas;
                const std::size_t i = static_cast<std::size_t>(index + r * p.ecart);
                if (i >= regles.size() || regles[i].format != Format::Vide)
                    throw "each index has at most one text rule";
                regles[i].format = p.format;
                regles[i].liste = p.liste;
                regles[i].source = static_cast<std::int16_t>(
                    p.source < 0 ? -1 : p.source + k * p.pasSource + r * p.ecartSource);
                regles[i].interrupteur = static_cast<std::int16_t>(
                    p.interrupteur < 0 ? -1
                                       : p.interrupteur + k * p.pasInterrupteur + r * p.ecartInterrupteur);
            }
    return regles;
}

constexpr std::array<Regle, kNbrIndices> kRegles = ConstruitRegles();

// The value of a stored index, read from its slot; not-a-number reads as 0.
float Valeur(const PatchRecord& record, int index) {
    const float v = LireSlot(record, SlotOfIndex(index));
    return std::isnan(v) ? 0.0f : v;
}

void EcritChoix(Liste liste, float v, char* text, std::size_t size) {
    const ListeChoix& l = kListes[liste];
    std::snprintf(text, size, "%s",
                  l.noms[static_cast<std::size_t>(Position(l.bornes.data(), l.nbr - 1, v))]);
}

// Tempo ratio: n is the code -8..-2 or 1..9. A rate divides the tempo for a negative code; a
// delay time is the reverse (a negative code multiplies the tempo).
void EcritTempo(float v, bool delai, char* text, std::size_t size) {
    const int n = static_cast<int>(C::ParamToSyncLfo(v));
    const bool divise = (n < 0) != delai;
    std::snprintf(text, size, divise ? "Tempo/%d" : "Tempo*%d", n < 0 ? -n : n);
}

void EcritMs(float ms, char* text, std::size_t size) {
    std::snprintf(text, size, "%.2f ms", static_cast<double>(ms));
}
void EcritHz(float hz, char* text, std::size_t size) {
    std::snprintf(text, size, "%.2f Hz", static_cast<double>(hz));
}
void EcritDb(float db, char* text, std::size_t size) {
    std::snprintf(text, size, "%.2f dB", static_cast<double>(db));
}
void Ecrit(const char* format, float x, char* text, std::size_t size) {
    std::snprintf(text, size, format, static_cast<double>(x));
}

void EcritBendRange(float v, char* text, std::size_t size) {
    const long n = TronqueEntier(47.0 * static_cast<double>(v)) + 1;
    switch (n) {
    case 1:
        std::snprintf(text, size, "%ld semi-tone", n);
        break;
    case 12:
        std::snprintf(text, size, "1 octave");
        break;
    case 24:
        std::snprintf(text, size, "2 octaves");
        break;
    case 36:
        std::snprintf(text, size, "3 octaves");
        break;
    case 48:
        std::snprintf(text, size, "4 octaves");
        break;
    default:
        std::snprintf(text, size, "%ld semi-tones", n);
        break;
    }
}

// Ganged frequency f with the chord-range switch q: below 0.5, octave and fifth steps (k
// twenty-fourths of the travel, an odd k adds a fifth); else semitones.
void EcritFreqGange(float f, float q, char* text, std::size_t size) {
    if (static_cast<double>(q) < kBorneInterrupteur) {
        const long k = TronqueEntier(24.0f * f);
        const long n = static_cast<long>(std::floor(static_cast<double>(k) / 2.0)) - 6;
        std::snprintf(text, size, k % 2 != 0 ? "%+ld octaves + fifth" : "%+ld octaves", n);
    } else {
        std::snprintf(text, size, "%+ld semi-tones", TronqueEntier(24.0 * static_cast<double>(f)) - 12);
    }
}

void EcritTexte(const Regle& r, float v, float s, char* text, std::size_t size) {
    const bool sBas = static_cast<double>(s) < kBorneInterrupteur;
    switch (r.format) {
    case F::Vide:
        break;
    case F::MilliSec:
        EcritMs(C::ParamToMilliSec(v), text, size);
        break;
    case F::NoteHold:
        if (v == 1.0f)
            std::snprintf(text, size, "Note Hold");
        else
            EcritMs(C::ParamToMilliSecRelease(v), text, size);
        break;
    case F::Release:
        EcritMs(C::ParamToMilliSecRelease(v), text, size);
        break;
    case F::Brut2:
        Ecrit("%.2f", v, text, size);
        break;
    case F::Brut4:
        Ecrit("%.4f", v, text, size);
        break;
    case F::Brut2Blanc:
        Ecrit("%.2f ", v, text, size);
        break;
    case F::dBVol:
        EcritDb(C::ParamTodBVol(v), text, size);
        break;
    case F::Niveau:
        Ecrit("%.4f", C::ParamToNiveau(v), text, size);
        break;
    case F::Freq:
        EcritHz(C::ParamToFreq(v), text, size);
        break;
    case F::Resonnance:
        Ecrit("%.2f", C::ParamToResonnance(v), text, size);
        break;
    case F::dBGain:
        EcritDb(C::ParamTodBGain(v), text, size);
        break;
    case F::Width:
        Ecrit("%.2f", C::ParamToWidth(v), text, size);
        break;
    case F::FineTune:
        Ecrit("%.4f", C::ParamToFineTune(v), text, size);
        break;
    case F::Coarse:
        std::snprintf(text, size, "%+ld semi-tones", TronqueEntier(24.0 * static_cast<double>(v)) - 12);
        break;
    case F::Pan:
        std::snprintf(text, size, "R:%.2f  L:%.2f", static_cast<double>(v), static_cast<double>(1.0f - v));
        break;
    case F::LfoRate:
        switch (Position(kBornesSyncLfo.data(), static_cast<int>(kBornesSyncLfo.size()), s)) {
        case 0:
            std::snprintf(text, size, "%.4f Hz", static_cast<double>(C::ParamToLowFreq(v) * 0.05f));
            break;
        case 1:
            EcritHz(C::ParamToLowFreq(v), text, size);
            break;
        default:
            EcritTempo(v, false, text, size);
            break;
        }
        break;
    case F::Delai:
        EcritMs(C::ParamToMilliSecDelai(v), text, size);
        break;
    case F::SeqRate:
        if (sBas)
            EcritTempo(v, false, text, size);
        else
            EcritHz(C::ParamToLowFreq(v), text, size);
        break;
    case F::SustainSeq:
        EcritMs(C::ParamToMilliSecDelaiSte(v) * 0.25f, text, size);
        break;
    case F::PitchBend:
        Ecrit("%.2f", 2.0f * v - 1.0f, text, size);
        break;
    case F::PasSeq:
        std::snprintf(text, size, "%ld semi-tones", TronqueEntier(24.0f * v + 0.5f) - 12);
        break;
    case F::TempsDelay:
        if (sBas)
            EcritTempo(v, true, text, size);
        else
            EcritMs(C::ParamToMilliSecDelai(v), text, size);
        break;
    case F::DelaiChor:
        EcritMs(C::ParamToMilliSecDelaiChor(v), text, size);
        break;
    case F::LowFreqChor:
        EcritHz(C::ParamToLowFreqChor(v), text, size);
        break;
    case F::LowFreqChorSte:
        EcritHz(C::ParamToLowFreqChor(v) * 0.1f, text, size);
        break;
    case F::Suiveur:
        EcritMs(C::ParamToMilliSecSuiveur(v) * (sBas ? 0.1f : 1.0f), text, size);
        break;
    case F::RateSH:
        EcritHz(C::ParamToLowFreq(v) * 10.0f, text, size);
        break;
    case F::FreqRing:
        EcritHz(C::ParamToFreqRing(v), text, size);
        break;
    case F::Freqbod: {
        const ListeChoix& gammes = kListes[kGammeBode];
        const long gamme = 1 + Position(gammes.bornes.data(), gammes.nbr - 1, s);
        EcritHz(C::ParamToFreqbod(v, gamme), text, size);
        break;
    }
    case F::BendRange:
        EcritBendRange(v, text, size);
        break;
    case F::Pente:
        Ecrit("%.4f", C::ParamToPenteFreq(v), text, size);
        break;
    case F::FreqGange:
        EcritFreqGange(v, s, text, size);
        break;
    case F::Choix:
        EcritChoix(r.liste, v, text, size);
        break;
    case F::TypeFiltre:
        if (static_cast<double>(s) >= kBorneFamilleFiltre)
            std::snprintf(text, size, "Zalk Vcf");
        else
            EcritChoix(r.liste, v, text, size);
        break;
    }
}

} // namespace

void ParamToValue(const PatchRecord& record, int index, char* text, std::size_t size) {
    if (size == 0)
        return;
    text[0] = '\0';
    if (index < 0 || index >= kNbrIndices)
        return;
    const Regle& r = kRegles[static_cast<std::size_t>(index)];
    if (r.format == Format::Vide)
        return;
    const float v = Valeur(record, r.source < 0 ? index : r.source);
    const float s = r.interrupteur < 0 ? 0.0f : Valeur(record, r.interrupteur);
    EcritTexte(r, v, s, text, size);
}

void getParameterDisplay(const PatchRecord& record, int index, char* text, std::size_t size) {
    std::snprintf(text, size, "%.4f", static_cast<double>(GetParameter(record, index)));
}

} // namespace ParameterModel
