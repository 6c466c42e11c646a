// sTableMidi: layout, note frequencies, step tables and half-band kernels.
#include "engine/TableMidi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

// Byte offset of a section from the start of the table, measured on the object itself.
std::ptrdiff_t Offset(const void* section) {
    return static_cast<const char*>(section) - reinterpret_cast<const char*>(&sTableMidi);
}

TEST(TableMidi, SectionsLieBackToBackAtTheirOffsets) {
    EXPECT_EQ(sizeof(sTableMidi), 656944u);
    EXPECT_EQ(Offset(sTableMidi.FrequenceNote), 0);
    EXPECT_EQ(Offset(sTableMidi.EchelonA), 128 * 4);
    EXPECT_EQ(Offset(sTableMidi.EchelonB), (128 + 32768) * 4);
    EXPECT_EQ(Offset(sTableMidi.EchelonC), (128 + 32768 + 65536) * 4);
    EXPECT_EQ(Offset(sTableMidi.NoyauDemiBande1), (128 + 32768 + 65536 + 65536) * 4);
    EXPECT_EQ(Offset(sTableMidi.NoyauDemiBande2), (128 + 32768 + 65536 + 65536) * 4 + 68 * 8);
    // The step tables are also found by their element offsets from the start.
    const float* debut = reinterpret_cast<const float*>(&sTableMidi);
    EXPECT_EQ(debut + 128, sTableMidi.EchelonA);
    EXPECT_EQ(debut + 128 + 32768 + 65536, sTableMidi.EchelonC);
}

TEST(TableMidi, NoteFrequencies) {
    for (int n = 0; n < 21; ++n) {
        EXPECT_EQ(sTableMidi.FrequenceNote[n], 0.0f) << n;
    }
    EXPECT_EQ(sTableMidi.FrequenceNote[21], 27.5f);
    EXPECT_EQ(sTableMidi.FrequenceNote[69], 440.0f);
    EXPECT_EQ(sTableMidi.FrequenceNote[81], 880.0f);
    EXPECT_EQ(sTableMidi.FrequenceNote[60], 261.63f);
    EXPECT_EQ(sTableMidi.FrequenceNote[127], 12543.85f);
    for (int n = 21; n < 128; ++n) {
        const double exact = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        EXPECT_NEAR(sTableMidi.FrequenceNote[n], exact, 0.005 + exact * 1e-7) << n;
    }
}

struct Echelon {
    const char* nom;
    const float* table;
    int64_t taille, utile, centre, os;
    double coupure; // fraction of the Nyquist frequency
};

const Echelon kEchelons[] = {
    {"A", sTableMidi.EchelonA, kTailleEchelonA, kUtileEchelonA, kCentreEchelonA, kSurechEchelonA, 0.89},
    {"B", sTableMidi.EchelonB, kTailleEchelonB, kUtileEchelonB, kCentreEchelonB, kSurechEchelonB, 0.97},
    {"C", sTableMidi.EchelonC, kTailleEchelonC, kUtileEchelonC, kCentreEchelonC, kSurechEchelonC, 0.94},
};

TEST(TableMidi, StepTablesStartAtZeroCrossHalfAtTheirCentreAndSettleAtOne) {
    for (const Echelon& e : kEchelons) {
        SCOPED_TRACE(e.nom);
        EXPECT_EQ(e.centre * 2, e.utile);
        EXPECT_EQ(e.table[0], 0.0f);
        EXPECT_NEAR(e.table[e.centre], 0.5, 1e-6);
        EXPECT_NEAR(e.table[e.utile - 1], 1.0, 1e-6);
        // The first and last samples of the step stay within 1e-4 of 0 and of 1.
        for (int64_t i = 0; i < e.os; ++i) {
            EXPECT_NEAR(e.table[i], 0.0, 1e-4) << i;
            EXPECT_NEAR(e.table[e.utile - 1 - i], 1.0, 1e-4) << i;
        }
        // Ringing on both sides, like the step of an ideal low-pass (Gibbs: about 9 %).
        float minimum = 1.0f, maximum = 0.0f;
        for (int64_t i = 0; i < e.utile; ++i) {
            minimum = std::min(minimum, e.table[i]);
            maximum = std::max(maximum, e.table[i]);
        }
        EXPECT_LT(minimum, -0.05f);
        EXPECT_GT(minimum, -0.1f);
        EXPECT_NEAR(maximum - 1.0f, -minimum, 1e-4);
        // Odd symmetry about the centre: T[Z + d] + T[Z - d] = 1.
        for (int64_t d = 1; d < e.centre; d += 97) {
            EXPECT_NEAR(e.table[e.centre + d] + e.table[e.centre - d], 1.0, 1e-6) << d;
        }
        // The zero padding up to the next section.
        for (int64_t i = e.utile; i < e.taille; ++i) {
            ASSERT_EQ(e.table[i], 0.0f) << i;
        }
    }
}

// Gain of the step's impulse (its derivative) at `f` in cycles per sample.
double GainImpulsion(const Echelon& e, double f) {
    std::complex<double> somme = 0.0;
    for (int64_t i = 0; i + 1 < e.utile; ++i) {
        const double g = static_cast<double>(e.table[i + 1]) - e.table[i];
        somme += g * std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(i) / e.os);
    }
    return std::abs(somme);
}

TEST(TableMidi, StepTablesAreLowPassWithTheirCutOff) {
    for (const Echelon& e : kEchelons) {
        SCOPED_TRACE(e.nom);
        const double nyquist = 0.5;
        EXPECT_NEAR(GainImpulsion(e, 0.0), 1.0, 1e-6);
        EXPECT_NEAR(GainImpulsion(e, 0.5 * nyquist), 1.0, 1e-3);
        // Half amplitude at the cut-off.
        EXPECT_NEAR(GainImpulsion(e, e.coupure * nyquist), 0.5, 0.01);
        // Stop band: below -70 dB from 1.3 times the Nyquist frequency to 4 times.
        for (double f = 1.3 * nyquist; f < 4.0 * nyquist; f += 0.01 * nyquist) {
            EXPECT_LT(GainImpulsion(e, f), 3.16e-4) << f;
        }
    }
}

TEST(TableMidi, HalfBandKernelsAreSymmetricWithTheirTapSum) {
    const double* h1 = sTableMidi.NoyauDemiBande1;
    const double* h2 = sTableMidi.NoyauDemiBande2;
    EXPECT_EQ(h1[0], -0.000404385841527682);
    EXPECT_EQ(h1[31], 0.185831745443371);
    EXPECT_EQ(h1[32], 0.404464895440028);
    double somme = 0.0, paire = 0.0, impaire = 0.0;
    for (int i = 0; i < kTailleNoyauDemiBande; ++i) {
        EXPECT_EQ(h1[i], h1[kTailleNoyauDemiBande - 1 - i]) << i;
        EXPECT_EQ(h2[i], h1[i]) << i;
        somme += h1[i];
        (i % 2 == 0 ? paire : impaire) += h1[i];
    }
    EXPECT_NEAR(somme, 1.0063234527635552, 1e-14);
    EXPECT_NEAR(paire, 0.5031617263817776, 1e-14);
    EXPECT_NEAR(impaire, 0.5031617263817776, 1e-14);
    EXPECT_EQ(h1[66], 0.0);
    EXPECT_EQ(h1[67], 0.0);
}

} // namespace
