// The cable simulation: the chain's layout, the step count per idle, the sag it settles into,
// the finger, dragging, the window swing, the rebuild's match and the guard against a chain
// that blows up.
#include "cables/Cable.h"
#include "cables/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Each test builds cables against a local Physics, which the cable reads by pointer on every step,
// and an optional key. It drives them through idle, step, setEndPos and move, then checks either
// exact coordinates or bit-for-bit equality with a second cable stepped by hand. Table-driven
// tests build a fresh cable per case, so no case inherits another's motion. With the 40 nodes the
// first test asserts, a 390-pixel span has 39 gaps of 10 pixels, which the expected coordinates
// below rely on.
constexpr int kN = Cable::kNodeCount;

// Counts disconnect calls, but in these tests only the key's address matters, through getKey.
struct FakeKey : CableKey {
    int disconnects = 0;
    void disconnect() override { ++disconnects; }
};

/// Every coordinate and velocity of the chain, for comparisons to the bit.
std::vector<double> state(const Cable& cable) {
    // Four values per node in the order x, y, vx, vy, so node i's x sits at index 4 * i, as the
    // dragging test reads it.
    std::vector<double> s;
    for (const CableNode& node : cable.getNodes()) {
        s.push_back(node.x);
        s.push_back(node.y);
        s.push_back(node.vx);
        s.push_back(node.vy);
    }
    return s;
}

/// The energy of the chain as a step sees it: kinetic plus twice the spring and gravitational
/// potential, since the two velocity passes of a step apply every force twice.
double energy(const Cable& cable, const Physics& physics) {
    double kinetic = 0.0;
    double potential = 0.0;
    for (int i = 0; i < kN; ++i) {
        const CableNode& node = cable.getNode(i);
        kinetic += 0.5 * node.mass * (node.vx * node.vx + node.vy * node.vy);
        // y grows downward (a hanging cable has y above its jacks' 100), so lower points have less
        // gravitational potential.
        potential -= node.mass * physics.gravity * node.y;
        if (i + 1 < kN) {
            const double dx = cable.getNode(i + 1).x - node.x;
            const double dy = cable.getNode(i + 1).y - node.y;
            potential += 0.5 * physics.springStrength * (dx * dx + dy * dy);
        }
    }
    return kinetic + 2.0 * potential;
}

TEST(CableTest, ChainOf390PixelsHasTenPixelSpacingAndTheDepthProfile) {
    Physics physics;
    FakeKey key;
    // 390 pixels over 39 gaps puts node i at x = 10 i.
    Cable cable(0, 0, 390, 0, &physics, &key);
    ASSERT_EQ(cable.getNodeCount(), 40);
    for (int i = 0; i < kN; ++i) {
        const CableNode& node = cable.getNode(i);
        EXPECT_EQ(node.x, 10.0 * i) << i;
        EXPECT_EQ(node.y, 0.0) << i;
        // The depth profile is mirror-symmetric about the middle.
        EXPECT_EQ(node.z, cable.getNode(kN - 1 - i).z) << i;
        EXPECT_EQ(node.mass, physics.nodeMass);
        // Only the two end nodes are pinned; every interior node may move.
        EXPECT_EQ(node.mobile, i != 0 && i != kN - 1) << i;
        EXPECT_EQ(node.prev, i > 0 ? &cable.getNode(i - 1) : nullptr);
        EXPECT_EQ(node.next, i + 1 < kN ? &cable.getNode(i + 1) : nullptr);
        if (i > 0 && i < kN / 2) {
            EXPECT_GT(node.z, cable.getNode(i - 1).z) << i;
        }
    }
    EXPECT_EQ(cable.getNode(0).z, 0.0);
    EXPECT_EQ(cable.getNode(kN - 1).z, 0.0);
    // The depth rises from 0 at both ends to about 50 at the two middle nodes, which share the
    // peak by symmetry.
    EXPECT_NEAR(cable.getNode(19).z, 50.0, 0.05);
    EXPECT_NEAR(cable.getNode(20).z, 50.0, 0.05);
    // The distance between the jacks, here the plain 390-pixel span.
    EXPECT_EQ(cable.getNodeDist(), 390.0);
    EXPECT_EQ(cable.getKey(), &key);
    EXPECT_FALSE(cable.isUnused());
    EXPECT_EQ(cable.getFlavor(), 0);
    EXPECT_FALSE(cable.isSelected());
    EXPECT_FALSE(cable.isFingerImmune());
    EXPECT_EQ(cable.getLastIdle(), 0);
}

TEST(CableTest, FirstIdleRunsAHundredStepsAndTheCableHangs) {
    Physics physics;
    Cable cable(100, 100, 490, 100, &physics, nullptr);
    // lastIdle starts at 0, so 2000 ms would be 200 steps at one per 10 ms; the cap of 100
    // applies.
    cable.idle(2000);
    EXPECT_EQ(cable.getLastIdle(), 2000);
    EXPECT_EQ(cable.getNode(0).x, 100.0);
    EXPECT_EQ(cable.getNode(0).y, 100.0);
    EXPECT_EQ(cable.getNode(kN - 1).x, 490.0);
    EXPECT_EQ(cable.getNode(kN - 1).y, 100.0);
    for (int i = 1; i < kN - 1; ++i) {
        // Every interior node has sagged below the line between the jacks.
        EXPECT_GT(cable.getNode(i).y, 100.0) << i;
    }
    EXPECT_GT(cable.getNode(20).y, 110.0);

    // 100 hand-made steps must reproduce the idle exactly, showing that idle adds nothing beyond
    // step calls.
    Cable reference(100, 100, 490, 100, &physics, nullptr);
    for (int s = 0; s < 100; ++s) {
        reference.step();
    }
    EXPECT_EQ(state(cable), state(reference));
}

// The steps each sequence of idles runs, counted against a cable stepped by hand: the same
// steps give the same chain to the bit.
TEST(CableTest, IdleRunsOneStepPer10MsBetweenOneAndAHundred) {
    struct Case {
        const char* name;
        std::vector<int32_t> idles;
        int steps;
    };
    // Traces: 1 ms is under one step yet runs the minimum of 1; each 5 ms gap also runs 1, giving
    // 100 + 1 + 1 = 102; 35 ms rounds down to 3, giving 103; a backward clock or a repeated time
    // still runs 1.
    const Case cases[] = {
        {"first idle at 1 ms", {1}, 1},          {"first idle at 2 s", {2000}, 100},
        {"5 ms apart", {2000, 2005, 2010}, 102}, {"35 ms apart", {2000, 2035}, 103},
        {"2 s apart", {2000, 4000}, 200},        {"clock went backwards", {2000, 1000}, 101},
        {"same time again", {2000, 2000}, 101},
    };
    Physics physics;
    // A finger near the chain puts its push into the comparison as well.
    physics.fingerX = 300;
    physics.fingerY = 150;
    for (const Case& c : cases) {
        // Uneven jack heights keep the chain from being symmetric, so a misplaced step would show
        // up.
        Cable cable(100, 100, 490, 120, &physics, nullptr);
        for (int32_t now : c.idles) {
            cable.idle(now);
        }
        Cable reference(100, 100, 490, 120, &physics, nullptr);
        for (int s = 0; s < c.steps; ++s) {
            reference.step();
        }
        EXPECT_EQ(state(cable), state(reference)) << c.name;
        // lastIdle takes the latest time passed, even when the clock went backwards.
        EXPECT_EQ(cable.getLastIdle(), c.idles.back()) << c.name;
    }
}

TEST(CableTest, DampedCableLosesEnergyAndSettlesIntoASagLowestInTheMiddle) {
    Physics physics;
    Cable cable(100, 100, 490, 100, &physics, nullptr);
    const double start = energy(cable, physics);
    double previous = start;
    for (int s = 0; s < 3000; ++s) {
        cable.step();
        const double now = energy(cable, physics);
        // Rounding aside, never more than before.
        ASSERT_LE(now, previous + 1e-12 * std::abs(previous)) << "step " << s;
        previous = now;
    }
    // Damping must have removed a clear amount, not just kept the energy level.
    EXPECT_LT(previous, start - 100.0);
    int lowest = 0;
    for (int i = 0; i < kN; ++i) {
        const CableNode& node = cable.getNode(i);
        EXPECT_LT(std::abs(node.vx), 1e-6) << i;
        EXPECT_LT(std::abs(node.vy), 1e-6) << i;
        // Once settled, the chain mirrors itself about the middle.
        EXPECT_NEAR(node.y, cable.getNode(kN - 1 - i).y, 1e-6) << i;
        // Larger y is lower, so this tracks the lowest point.
        if (node.y > cable.getNode(lowest).y) {
            lowest = i;
        }
    }
    // By symmetry, either middle node may come out lowest.
    EXPECT_TRUE(lowest == 19 || lowest == 20) << lowest;
    EXPECT_GT(cable.getNode(lowest).y, 115.0);
}

// A straight chain without gravity is at rest; one step with the finger moves exactly the
// points it reaches, compared to the bit with the same step without finger.
TEST(CableTest, FingerPushesThePointsWithinItsRadiusAndNoOthers) {
    struct Case {
        const char* name;
        double fingerX, fingerY;
        bool immune;
        int firstPushed, lastPushed; // points 100 + 10 i within 50 pixels
        int untouchedInside;         // a point inside the range the finger leaves alone, or -1
    };
    // Traces: point i lies at (100 + 10 i, 100). A finger at (200, 105) is sqrt((10 i − 100)² +
    // 25) away, under 50 for i = 6..14 but 50.2 for i = 5 and 15. A finger exactly on point 10
    // gives it no direction to be pushed. At y 151 the nearest point is 51 away. A first index of
    // 1 above a last index of 0 makes the pushed range empty.
    const Case cases[] = {
        {"finger below the chain", 200, 105, false, 6, 14, -1},
        {"finger exactly on point 10", 200, 100, false, 6, 14, 10},
        {"finger out of reach", 200, 151, false, 1, 0, -1},
        {"finger-immune cable", 200, 105, true, 1, 0, -1},
    };
    for (const Case& c : cases) {
        Physics physics;
        // With no gravity, a straight chain feels no force, so the reference stays at rest and any
        // motion comes from the finger.
        physics.gravity = 0;
        physics.fingerX = c.fingerX;
        physics.fingerY = c.fingerY;
        // Copy of the same settings with only the finger off, so the two cables differ in nothing
        // else.
        Physics noFinger = physics;
        noFinger.fingerActive = false;
        Cable cable(100, 100, 490, 100, &physics, nullptr);
        Cable reference(100, 100, 490, 100, &noFinger, nullptr);
        cable.setFingerImmunity(c.immune);
        cable.step();
        reference.step();
        for (int i = 0; i < kN; ++i) {
            const CableNode& node = cable.getNode(i);
            const CableNode& still = reference.getNode(i);
            EXPECT_EQ(still.vx, 0.0);
            EXPECT_EQ(still.vy, 0.0);
            if (i >= c.firstPushed && i <= c.lastPushed && i != c.untouchedInside) {
                // Pushed away from the finger.
                const double away = node.vx * (still.x - c.fingerX) + node.vy * (still.y - c.fingerY);
                EXPECT_GT(away, 0.0) << c.name << " point " << i;
            } else {
                EXPECT_EQ(node.x, still.x) << c.name << " point " << i;
                EXPECT_EQ(node.y, still.y) << c.name << " point " << i;
                EXPECT_EQ(node.vx, still.vx) << c.name << " point " << i;
                EXPECT_EQ(node.vy, still.vy) << c.name << " point " << i;
            }
        }
    }
}

// The finger acts on where a point is seen: with the perspective, a point whose own position is
// out of reach is pushed when its image is within reach, and the reverse.
TEST(CableTest, FingerActsOnThePerspectiveImageOfAPoint) {
    Physics physics;
    physics.gravity = 0;
    // Point 20 lies at (1200, 800); with depth ~50 its image is ~(1235, 825).
    physics.fingerX = 1280;
    physics.fingerY = 825;
    Cable flat(1000, 800, 1390, 800, &physics, nullptr);
    flat.step();
    // The point's own position is 80 pixels from the finger, out of reach.
    EXPECT_EQ(flat.getNode(20).vx, 0.0);

    // With perspective on, the image (about 45 pixels from the finger) comes within reach, and the
    // point is pushed up and to the left.
    physics.pers = 0.001;
    physics.persX = 500;
    physics.persY = 300;
    Cable seen(1000, 800, 1390, 800, &physics, nullptr);
    seen.step();
    EXPECT_LT(seen.getNode(20).vx, 0.0);
    EXPECT_LT(seen.getNode(20).vy, 0.0);
}

TEST(CableTest, DraggingTheEndStretchesTheChainInProportion) {
    Physics physics;
    Cable cable(100, 100, 490, 100, &physics, nullptr);
    cable.idle(2000);
    const std::vector<double> before = state(cable);
    // The end moves 39 pixels right; interior point i moves i / 39 of that, exactly i pixels, and
    // keeps its height and velocity.
    cable.setEndPos(529, 100);
    for (int i = 1; i < kN - 1; ++i) {
        EXPECT_EQ(cable.getNode(i).x, before[4 * i] + i) << i;
        EXPECT_EQ(cable.getNode(i).y, before[4 * i + 1]) << i;
        EXPECT_EQ(cable.getNode(i).vx, before[4 * i + 2]) << i;
        EXPECT_EQ(cable.getNode(i).vy, before[4 * i + 3]) << i;
    }
    EXPECT_EQ(cable.getNode(0).x, 100.0);
    EXPECT_EQ(cable.getNode(kN - 1).x, 529.0);
    // The jack distance follows the new end.
    EXPECT_EQ(cable.getNodeDist(), 429.0);

    // Moving the end 39 pixels down shifts point 13 down by 13 in the same proportion.
    cable.setEndPos(529, 139);
    EXPECT_EQ(cable.getNode(kN - 1).y, 139.0);
    EXPECT_EQ(cable.getNode(13).y, before[4 * 13 + 1] + 13);
    EXPECT_EQ(cable.getNodeDist(), std::sqrt(429.0 * 429.0 + 39.0 * 39.0));
}

TEST(CableTest, WindowSwingMovesTheMiddleMostAndLeavesTheEnds) {
    Physics physics;
    Cable cable(100, 100, 490, 100, &physics, nullptr);
    // Swing of (4, −8): the ends stay put, and each interior point moves by a weight times the
    // offset, the same weight in x and y.
    cable.move(4, -8);
    EXPECT_EQ(cable.getNode(0).x, 100.0);
    EXPECT_EQ(cable.getNode(kN - 1).x, 490.0);
    EXPECT_EQ(cable.getNode(0).y, 100.0);
    // The middle point takes the full offset, since the cable was not stepped and starts straight.
    EXPECT_EQ(cable.getNode(20).x, 100.0 + 200 + 4);
    EXPECT_EQ(cable.getNode(20).y, 100.0 - 8);
    for (int i = 1; i < kN - 1; ++i) {
        const double shift = cable.getNode(i).x - (100.0 + 10 * i);
        EXPECT_GT(shift, 3.0) << i;
        EXPECT_LE(shift, 4.0) << i;
        EXPECT_NEAR(cable.getNode(i).y - 100.0, -2 * shift, 1e-9) << i;
        // The weight grows from the first interior point up to the middle.
        if (i > 1 && i <= 20) {
            EXPECT_GT(shift, cable.getNode(i - 1).x - (100.0 + 10 * (i - 1))) << i;
        }
    }
}

TEST(CableTest, RebuildMatchTakesTheEndsInEitherOrderAndHandsTheCableOver) {
    Physics physics;
    FakeKey first, second;
    Cable cable(10, 20, 300, 40, &physics, &first);
    // Marks the cable as a candidate for the next rebuild.
    cable.unused();
    // One coordinate off by a pixel fails the match; the cable stays unused and keeps its old key.
    EXPECT_FALSE(cable.isUsed(10, 20, 300, 41, &second));
    EXPECT_TRUE(cable.isUnused());
    EXPECT_EQ(cable.getKey(), &first);
    // The ends match in reverse order; the cable is reused and takes the new key.
    EXPECT_TRUE(cable.isUsed(300, 40, 10, 20, &second));
    EXPECT_FALSE(cable.isUnused());
    EXPECT_EQ(cable.getKey(), &second);
    cable.unused();
    // A null key is accepted and replaces the old one.
    EXPECT_TRUE(cable.isUsed(10, 20, 300, 40, nullptr));
    EXPECT_EQ(cable.getKey(), nullptr);
}

TEST(CableTest, FlavorColoursTheCableByCode) {
    Physics physics;
    Cable cable(0, 0, 100, 0, &physics, nullptr);
    // Flavor 0 draws white; shade 255 is the full colour.
    EXPECT_EQ(cable.getStyle().getShade(255), kWhiteCColor);
    const CColor colours[] = {Cable::color_oscillator, Cable::color_filter, Cable::color_envelope,
                              Cable::color_vca, Cable::color_other};
    for (int code = 1; code <= 5; ++code) {
        cable.setFlavor(code);
        EXPECT_EQ(cable.getFlavor(), code);
        EXPECT_EQ(cable.getStyle().getShade(255), colours[code - 1]) << code;
    }
    // An unknown code is stored as given and drawn in the colour for other codes.
    cable.setFlavor(9);
    EXPECT_EQ(cable.getFlavor(), 9);
    EXPECT_EQ(cable.getStyle().getShade(255), Cable::color_other);
    EXPECT_EQ(Cable::color_oscillator, MakeCColor(255, 192, 160));
    EXPECT_EQ(Cable::color_filter, MakeCColor(224, 208, 160));
    EXPECT_EQ(Cable::color_envelope, MakeCColor(192, 224, 192));
    EXPECT_EQ(Cable::color_vca, MakeCColor(160, 192, 224));
    EXPECT_EQ(Cable::color_other, MakeCColor(224, 224, 224));
}

// A chain driven past what the integration can hold (a tiny mass, an absurd tension, a value
// that is not a number) is laid out straight and at rest instead of carrying infinities or NaN
// into the drawing; points without mass never move.
TEST(CableTest, ChainThatBlowsUpIsLaidOutStraight) {
    // Each case spoils one field of a fresh Physics through a plain function pointer.
    struct Case {
        const char* name;
        void (*spoil)(Physics&);
    };
    const Case cases[] = {
        {"tiny mass", [](Physics& p) { p.nodeMass = 1e-20; }},
        {"zero mass", [](Physics& p) { p.nodeMass = 0.0; }},
        {"huge tension", [](Physics& p) { p.springStrength = 1e6; }},
        {"tension not a number",
         [](Physics& p) { p.springStrength = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite gravity", [](Physics& p) { p.gravity = std::numeric_limits<double>::infinity(); }},
    };
    for (const Case& c : cases) {
        Physics physics;
        c.spoil(physics);
        // Straight from (100, 100) to (490, 139), 39 gaps give point i at (100 + 10 i, 100 + i).
        Cable cable(100, 100, 490, 139, &physics, nullptr);
        // Idles of 100, 1 and 49 steps, so the blow-up check runs after more than one idle.
        for (int32_t now : {2000, 2010, 2500}) {
            cable.idle(now);
        }
        for (int i = 0; i < kN; ++i) {
            const CableNode& node = cable.getNode(i);
            // DOUBLE_EQ allows a few units of rounding in the straight layout.
            EXPECT_DOUBLE_EQ(node.x, 100.0 + 10 * i) << c.name << " point " << i;
            EXPECT_DOUBLE_EQ(node.y, 100.0 + i) << c.name << " point " << i;
            EXPECT_EQ(node.vx, 0.0) << c.name;
            EXPECT_EQ(node.vy, 0.0) << c.name;
        }
    }
}

TEST(CableTest, JacksFarOutsideAnyWindowStayFinite) {
    Physics physics;
    // Jacks at the 32-bit extremes, about 4.3e9 pixels apart.
    Cable cable(-2147483647.0, 2147483647.0, 2147483647.0, -2147483647.0, &physics, nullptr);
    cable.idle(2000);
    cable.setEndPos(-2147483647, -2147483647);
    cable.move(4, 4);
    cable.idle(2100);
    for (const CableNode& node : cable.getNodes()) {
        // Only finiteness is required here; exact positions are not checked.
        EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y));
        EXPECT_TRUE(std::isfinite(node.vx) && std::isfinite(node.vy));
    }
}

} // namespace
