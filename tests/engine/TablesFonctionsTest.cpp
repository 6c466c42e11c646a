// The eight function tables and the lookup rule of the exponential and tangent tables.
#include "engine/TablesFonctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class TablesFonctionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(tables.Construire(), 0); }
    TablesFonctions tables;
};

TEST_F(TablesFonctionsTest, EntriesFollowTheirFormulas) {
    struct Cas {
        const char* nom;
        const DescripteurTable& d;
        int64_t taille;
        float min, max;
        double (*f)(double);
    };
    const Cas cas[] = {
        {"512^x", tables.Puissance512, 8192, -3.0f, 3.0f, [](double x) { return std::pow(512.0, x); }},
        {"8^x", tables.Puissance8, 8192, -3.0f, 3.0f, [](double x) { return std::pow(8.0, x); }},
        {"64^x", tables.Puissance64, 8192, -3.0f, 3.0f, [](double x) { return std::pow(64.0, x); }},
        {"10^x", tables.Puissance10, 8192, -3.0f, 3.0f, [](double x) { return std::pow(10.0, x); }},
        {"16^x", tables.Puissance16, 8192, -3.0f, 3.0f, [](double x) { return std::pow(16.0, x); }},
        {"tan", tables.Tan, 8192, 0.0f, 1.5707964f, [](double x) { return std::tan(x); }},
        {"sin", tables.Sinus, 8192, 0.0f, 6.2831855f, [](double x) { return std::sin(x); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_NE(c.d.Table, nullptr);
        EXPECT_EQ(c.d.Taille, c.taille);
        EXPECT_EQ(c.d.Min, c.min);
        EXPECT_EQ(c.d.Max, c.max);
        for (int64_t i = 0; i < c.taille; ++i) {
            const double x = c.min + (static_cast<double>(c.max) - c.min) * static_cast<double>(i) / 8192.0;
            ASSERT_EQ(c.d.Table[i], static_cast<float>(c.f(x))) << i;
        }
    }
    // The sine table's wrap entry repeats entry 0; a quarter turn reads 1.
    EXPECT_EQ(tables.Sinus.Table[8192], tables.Sinus.Table[0]);
    EXPECT_FLOAT_EQ(tables.Sinus.Table[2048], 1.0f);
    EXPECT_FLOAT_EQ(tables.Puissance16.Table[0], 1.0f / 4096.0f);
}

TEST_F(TablesFonctionsTest, SemitoneTable) {
    const DescripteurTable& d = tables.DemiTons;
    ASSERT_EQ(d.Taille, 1017);
    EXPECT_EQ(d.Table[508], 1.0f);
    EXPECT_FLOAT_EQ(d.Table[520], 2.0f);
    EXPECT_FLOAT_EQ(d.Table[496], 0.5f);
    EXPECT_FLOAT_EQ(d.Table[509], 1.0594631f);
    EXPECT_FLOAT_EQ(d.Table[508 + 7 * 12], 128.0f);
}

TEST_F(TablesFonctionsTest, LookupAtTheBoundsReadsTheEndEntries) {
    LecteurTable l;
    l.Prepare(tables.Puissance16);
    EXPECT_EQ(l.Echelle, 1365.3334f);
    EXPECT_EQ(l.Decalage, 4096.0f);
    const float premiere = tables.Puissance16.Table[0];
    const float derniere = tables.Puissance16.Table[8191];
    EXPECT_FLOAT_EQ(premiere, std::pow(16.0f, -3.0f));
    EXPECT_FLOAT_EQ(derniere, static_cast<float>(std::pow(16.0, 3.0 - 6.0 / 8192.0)));
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {3.0f, 3.5f, 1e30f, inf}) {
        EXPECT_EQ(l.Lire(x), derniere) << x;
    }
    for (float x : {-3.0f, -3.5f, -1e30f, -inf}) {
        EXPECT_EQ(l.Lire(x), premiere) << x;
    }
    EXPECT_EQ(l.Lire(std::numeric_limits<float>::quiet_NaN()), premiere);
    EXPECT_EQ(l.Lire(0.0f), 1.0f);
}

TEST_F(TablesFonctionsTest, LookupInterpolatesBetweenEntries) {
    LecteurTable l;
    l.Prepare(tables.Puissance10);
    const float* t = tables.Puissance10.Table;
    // Entry 4096 + k sits at x = 6 k / 8192; halfway to the next one reads the mean.
    for (int k : {-4000, -1, 0, 1, 100, 4000}) {
        const float x = 6.0f * (static_cast<float>(k) + 0.5f) / 8192.0f;
        EXPECT_FLOAT_EQ(l.Lire(x), 0.5f * (t[4096 + k] + t[4097 + k])) << k;
    }
    // The tangent table: scale 8192 / (pi/2) and no offset.
    LecteurTable tan;
    tan.Prepare(tables.Tan);
    EXPECT_EQ(tan.Echelle, 5215.189f);
    EXPECT_EQ(tan.Decalage, 0.0f);
    EXPECT_NEAR(tan.Lire(0.7853982f), 1.0f, 1e-4f);
}

TEST_F(TablesFonctionsTest, LookupInTheLastCellStaysInsideTheTable) {
    // Positions from 8191 up to 8192 (arguments just below 3) have no right neighbour in the
    // table: they read the last entry, continuous with the rule for x >= 3.
    LecteurTable l;
    l.Prepare(tables.Puissance16);
    const float derniere = tables.Puissance16.Table[8191];
    const float pas = 6.0f / 8192.0f;
    for (float x : {3.0f - pas, 3.0f - 0.5f * pas, 3.0f - 0.01f * pas, std::nextafter(3.0f, 0.0f)}) {
        EXPECT_EQ(l.Lire(x), derniere) << x;
    }
    // The cell before it still interpolates.
    const float* t = tables.Puissance16.Table;
    EXPECT_FLOAT_EQ(l.Lire(3.0f - 1.5f * pas), 0.5f * (t[8190] + t[8191]));
    // Just above the lower bound the first cell interpolates from entry 0.
    EXPECT_NEAR(l.Lire(std::nextafter(-3.0f, 0.0f)), t[0], 1e-6f);
}

TEST(TablesFonctions, ReleaseTwiceFreesNothingTwice) {
    TablesFonctions tables;
    ASSERT_EQ(tables.Construire(), 0);
    ASSERT_EQ(tables.Construire(), 0); // rebuilding frees the previous tables first
    tables.Libere();
    tables.Libere();
    EXPECT_EQ(tables.Sinus.Table, nullptr);
    EXPECT_EQ(tables.Tan.Taille, 0);
}

} // namespace
