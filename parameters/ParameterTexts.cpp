#include "parameters/ParameterTexts.h"

#include "parameters/ParameterConversions.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "parameters/Troncature.h"

#include <array>
#include <cmath>
#include <cstdio>

// Which text each index shows, and which values it reads, is the parameter table's (its text,
// source and textSwitch columns); here are the texts themselves.

namespace ParameterModel {
namespace {

using C = ParameterConversions;
using F = ValueText;

// A choice list: the first bound that the value (widened to double) lies below picks the
// name; a value above every bound takes the last name.
struct ListeChoix {
    int nbr; // names; there is one bound fewer
    std::array<double, 9> bornes;
    std::array<const char*, 10> noms;
};

// The lists of the choice texts, in the order of their kinds from ValueText::TypeFiltre on.
constexpr int kNbrListes = static_cast<int>(F::GammeAccord) - static_cast<int>(F::TypeFiltre) + 1;

constexpr std::array<ListeChoix, kNbrListes> kListes = {{
    {7,
     {1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7},
     {"LowPass 12dB", "BandPass 12dB", "Notch", "HighPass 12dB", "LowShelf 12dB", "HighShelf 12dB",
      "Bell 12dB"}},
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
    {3, {1.0 / 3, 2.0 / 3}, {"separate", "parallel", "series"}},
    {2, {0.5}, {"short", "long"}},
    {2, {0.5}, {"octave-fifth", "semi-tones"}},
}};
static_assert(static_cast<int>(F::TypeChorus) == static_cast<int>(F::TypeFiltre) + 1 &&
              static_cast<int>(F::GammeBode) == static_cast<int>(F::TypeFiltre) + 4);

// The list of a choice text kind (TypeFiltre .. GammeAccord).
const ListeChoix& ListeDe(ValueText texte) {
    return kListes[static_cast<std::size_t>(static_cast<int>(texte) - static_cast<int>(F::TypeFiltre))];
}

// The bounds of the switches that pick a unit or a scale, compared as the choice lists are.
constexpr std::array<double, 2> kBornesSyncLfo = {1.0 / 3, 2.0 / 3}; // low range, normal, tempo
constexpr double kBorneInterrupteur = 0.5;
constexpr double kBorneFamilleFiltre = 0.25; // from here the filter is a ladder filter

// Position of v among ascending bounds: the number of bounds that v is not below.
int Position(const double* bornes, int nbr, float v) {
    int i = 0;
    while (i < nbr && !(static_cast<double>(v) < bornes[i])) {
        ++i;
    }
    return i;
}

// The value of a stored index, read from its slot; not-a-number reads as 0.
float Valeur(const PatchRecord& record, int index) {
    const float v = LireSlot(record, SlotOfIndex(index));
    return std::isnan(v) ? 0.0f : v;
}

void EcritChoix(const ListeChoix& l, float v, char* text, std::size_t size) {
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

void EcritTexte(ValueText texte, float v, float s, char* text, std::size_t size) {
    const bool sBas = static_cast<double>(s) < kBorneInterrupteur;
    switch (texte) {
    case F::Vide:
        break;
    case F::MilliSec:
        EcritMs(C::ParamToMilliSec(v), text, size);
        break;
    case F::NoteHold:
        if (v == 1.0f) {
            std::snprintf(text, size, "Note Hold");
        } else {
            EcritMs(C::ParamToMilliSecRelease(v), text, size);
        }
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
        if (sBas) {
            EcritTempo(v, false, text, size);
        } else {
            EcritHz(C::ParamToLowFreq(v), text, size);
        }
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
        if (sBas) {
            EcritTempo(v, true, text, size);
        } else {
            EcritMs(C::ParamToMilliSecDelai(v), text, size);
        }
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
        const ListeChoix& gammes = ListeDe(F::GammeBode);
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
    case F::TypeChorus:
    case F::TypePhaser:
    case F::PasSuivant:
    case F::GammeBode:
    case F::GammeOsc:
    case F::ModeRetard:
    case F::ModeSuiveur:
    case F::GammeAccord:
        EcritChoix(ListeDe(texte), v, text, size);
        break;
    case F::TypeFiltre:
        if (static_cast<double>(s) >= kBorneFamilleFiltre) {
            std::snprintf(text, size, "Zalk Vcf");
        } else {
            EcritChoix(ListeDe(F::TypeFiltre), v, text, size);
        }
        break;
    }
}

} // namespace

void ParamToValue(const PatchRecord& record, int index, char* text, std::size_t size) {
    if (size == 0) {
        return;
    }
    text[0] = '\0';
    if (index < 0 || index >= kNbrIndices) {
        return;
    }
    const ParameterInfo& p = *FindParameter(index);
    if (p.text == F::Vide) {
        return;
    }
    const float v = Valeur(record, p.source < 0 ? index : p.source);
    const float s = p.textSwitch < 0 ? 0.0f : Valeur(record, p.textSwitch);
    EcritTexte(p.text, v, s, text, size);
}

void getParameterDisplay(const PatchRecord& record, int index, char* text, std::size_t size) {
    std::snprintf(text, size, "%.4f", static_cast<double>(GetParameter(record, index)));
}

} // namespace ParameterModel
