// Build-time generator of the engine's constant table sTableMidi (layout in engine/TableMidi.h).
//
// Usage: fluxgrid_tablegen <output.cpp>
// Writes one C++ source that defines `const TableMidi sTableMidi` with every value as an exact
// hexadecimal floating literal, so that the compiled table holds bit for bit what is computed
// here. Everything is computed in double precision from formulas (note frequencies, step tables)
// or mirrored from the tap list below (half-band kernel); trailing zero padding is left to
// aggregate initialisation.
//
// Step tables. A band-limited unit step is the running integral of a band-limited impulse. With
// the cut-off fc given as a fraction of the Nyquist frequency, the ideal impulse is
// fc sinc(fc u), u in samples, whose zero crossings lie every 1/fc samples. It is windowed by a
// Blackman window spanning the table (sidelobes near -58 dB), sampled at the tick midpoints
// t = k + 1/2 (u = (t - centre) / os) and summed:
//     T[i] = sum_{k < i} g(k + 1/2) / sum_{k < n} g(k + 1/2).
// Hence T[0] = 0 exactly, T[centre] = 1/2 (g is symmetric about the centre), and the running
// sum reaches 1 at the end of the window, where g vanishes: the last used entry is 1 up to the
// window's last sliver.
#include "engine/TableMidi.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Taps h[0..32] of the 66-tap half-band kernel; h[65 - i] = h[i].
constexpr double kDemiNoyau[33] = {
    -0.000404385841527682, -0.000726230961160342, 4.83662115820775e-05, 0.00185822333490595,
    0.00247612221839208,   0.000295580321019466,  -0.0021763898660213,  -0.00086460752295453,
    0.00299427574780429,   0.00298724661574068,   -0.00242004509072902, -0.00513120670083245,
    0.000826966198767658,  0.00728081524803676,   0.00237858278217639,  -0.00844812024045896,
    -0.00701133049168691,  0.00780981077931836,   0.0126821654423405,   -0.00440606640828357,
    -0.0184736139604669,   -0.00255584166515306,  0.0230506029365308,   0.0137314876882914,
    -0.0245846448923371,   -0.0298017110595947,   0.0204749146196215,   0.0523946745359997,
    -0.00572614119920118,  -0.0882307071001242,   -0.0374637061816171,  0.185831745443371,
    0.404464895440028,
};
static_assert(2 * std::size(kDemiNoyau) == kTailleNoyauDemiBande);

std::vector<float> FrequencesNotes() {
    std::vector<float> f(kNbrNotesMidi, 0.0f);
    for (int64_t n = kPremiereNoteFrequence; n < kNbrNotesMidi; ++n) {
        const double hz = 440.0 * std::pow(2.0, static_cast<double>(n - 69) / 12.0);
        f[static_cast<size_t>(n)] = static_cast<float>(std::round(hz * 100.0) / 100.0);
    }
    return f;
}

// Band-limited unit step of `utile` entries, `os` ticks per sample, cut-off `fc` of Nyquist.
std::vector<float> Echelon(int64_t utile, int64_t os, double fc) {
    const double pi = std::numbers::pi;
    const double centre = static_cast<double>(utile) / 2.0;
    std::vector<double> impulsion(static_cast<size_t>(utile));
    for (int64_t k = 0; k < utile; ++k) {
        const double t = static_cast<double>(k) + 0.5;
        const double u = (t - centre) / static_cast<double>(os);
        const double x = fc * u;
        const double sinc = x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
        const double w = t / static_cast<double>(utile);
        const double blackman = 0.42 - 0.5 * std::cos(2.0 * pi * w) + 0.08 * std::cos(4.0 * pi * w);
        impulsion[static_cast<size_t>(k)] = fc * sinc * blackman;
    }
    double total = 0.0;
    for (double g : impulsion) {
        total += g;
    }
    std::vector<float> table(static_cast<size_t>(utile));
    double somme = 0.0;
    for (int64_t i = 0; i < utile; ++i) {
        table[static_cast<size_t>(i)] = static_cast<float>(somme / total);
        somme += impulsion[static_cast<size_t>(i)];
    }
    return table;
}

std::vector<double> Noyau() {
    std::vector<double> h(static_cast<size_t>(kTailleNoyauDemiBande));
    for (size_t i = 0; i < std::size(kDemiNoyau); ++i) {
        h[i] = kDemiNoyau[i];
        h[h.size() - 1 - i] = kDemiNoyau[i];
    }
    return h;
}

class Ecrivain {
public:
    explicit Ecrivain(std::FILE* f) : f_(f) {}

    // One aggregate member: "{ v, v, ... },", eight values a line.
    template <typename T> void Section(const char* nom, const std::vector<T>& valeurs) {
        std::fprintf(f_, "    // %s\n    {", nom);
        for (size_t i = 0; i < valeurs.size(); ++i) {
            std::fputs(i % 8 == 0 ? "\n        " : " ", f_);
            // %a prints the exact binary value; floats widen to double without loss.
            std::fprintf(f_, "%a%s,", static_cast<double>(valeurs[i]), sizeof(T) == sizeof(float) ? "f" : "");
        }
        std::fputs("\n    },\n", f_);
    }

private:
    std::FILE* f_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    const std::string sortie = argv[1];
    const std::string temporaire = sortie + ".tmp";
    std::FILE* f = std::fopen(temporaire.c_str(), "w");
    if (f == nullptr) {
        std::perror(temporaire.c_str());
        return 1;
    }

    std::fputs("// Generated by engine/tables/GenerateurTableMidi.cpp at build time. Do not edit.\n"
               "#include \"engine/TableMidi.h\"\n\n"
               "const TableMidi sTableMidi = {\n",
               f);
    Ecrivain e(f);
    e.Section("FrequenceNote", FrequencesNotes());
    e.Section("EchelonA (os 512, cut-off 0.89)", Echelon(kUtileEchelonA, kSurechEchelonA, 0.89));
    e.Section("EchelonB (os 1024, cut-off 0.97)", Echelon(kUtileEchelonB, kSurechEchelonB, 0.97));
    e.Section("EchelonC (os 2048, cut-off 0.94)", Echelon(kUtileEchelonC, kSurechEchelonC, 0.94));
    const std::vector<double> h = Noyau();
    e.Section("NoyauDemiBande1 (two zeros follow)", h);
    e.Section("NoyauDemiBande2", h);
    std::fputs("};\n", f);

    const bool ecrit = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !ecrit || std::rename(temporaire.c_str(), sortie.c_str()) != 0) {
        std::perror(sortie.c_str());
        std::remove(temporaire.c_str());
        return 1;
    }
    return 0;
}
