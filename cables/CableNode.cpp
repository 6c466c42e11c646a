// The integration of one mass point.
//
// Forces on a mobile point p with velocity v (y grows downward):
//   F = k (prev - p) + k (next - p) - c v + (0, g m) + finger
// where the finger pushes away from the pointer f with s = (1 - d / R) S, d = |p' - f|:
//   finger = (p' - f) s / d     for 1e-25 < d^2 < R^2, nothing otherwise,
// and p' = p + (p - centre) z pers is where the point is seen under the perspective, so the
// finger acts on what the user sees. A step adds v += F / m dt twice (moveA; both passes read the
// positions of the step's start, the second the velocity of the first) and then moves
// p += dt v (moveB): a semi-implicit Euler step with a doubled velocity update.
//
// Every increment is added with 1e-50 on top and the 1e-50 taken off the sum again, so a value
// decaying toward zero ends exactly at zero instead of lingering among the denormal numbers,
// which are slow on most processors.
#include "cables/CableNode.h"

#include "cables/Physics.h"

#include <cmath>

namespace {

constexpr double kDenormalGuard = 1e-50;
constexpr double kTinyMass = 1e-25;
constexpr double kTinyDistanceSquared = 1e-25;

inline double addGuarded(double value, double increment) {
    return (value + (increment + kDenormalGuard)) - kDenormalGuard;
}

} // namespace

CableNode::CableNode(double x, double y, double z, double mass)
    : x(x), y(y), z(z), mass(mass), inverseMass(mass > kTinyMass ? 1.0 / mass : 0.0) {}

void CableNode::moveA(const Physics& physics, bool fingerImmune) {
    if (!mobile) {
        return;
    }
    double fx = 0.0;
    double fy = 0.0;
    if (prev) {
        fx += physics.springStrength * (prev->x - x);
        fy += physics.springStrength * (prev->y - y);
    }
    if (next) {
        fx += physics.springStrength * (next->x - x);
        fy += physics.springStrength * (next->y - y);
    }
    fx -= physics.damping * vx;
    fy -= physics.damping * vy;
    fy += physics.gravity * mass;
    if (physics.fingerActive && !fingerImmune) {
        const double seenX = x + (x - physics.persX) * z * physics.pers;
        const double seenY = y + (y - physics.persY) * z * physics.pers;
        const double ddx = seenX - physics.fingerX;
        const double ddy = seenY - physics.fingerY;
        const double d2 = ddx * ddx + ddy * ddy;
        if (physics.fingerRadius * physics.fingerRadius > d2 && d2 > kTinyDistanceSquared) {
            const double d = std::sqrt(d2);
            const double s = (1.0 - d / physics.fingerRadius) * physics.fingerStrength;
            fx += ddx * s / d;
            fy += ddy * s / d;
        }
    }
    vx = addGuarded(vx, fx * inverseMass * physics.deltaTime);
    vy = addGuarded(vy, fy * inverseMass * physics.deltaTime);
}

void CableNode::moveB(const Physics& physics) {
    x = addGuarded(x, physics.deltaTime * vx);
    y = addGuarded(y, physics.deltaTime * vy);
}
