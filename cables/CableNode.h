// CableNode: one mass point of a patch cable's chain, joined by springs to its neighbours.
//
// A step of the chain runs moveA twice on every point (forces into velocity, from the positions
// at the start of the step) and then moveB on every point (velocity into position).
#pragma once

struct Physics;

class CableNode {
public:
    /// A mobile point at (x, y), depth z toward the viewer, at rest.
    CableNode(double x, double y, double z, double mass);

    void setPrec(CableNode* node) { prev = node; }
    void setNext(CableNode* node) { next = node; }
    /// false pins the point: it no longer moves by itself.
    void setMobile(bool isMobile) { mobile = isMobile; }
    /// Places the point at (x, y).
    void constrainedMove(double newX, double newY) {
        x = newX;
        y = newY;
    }
    /// Shifts the point by (dx, dy).
    void move(double dx, double dy) {
        x += dx;
        y += dy;
    }

    /// Adds one velocity increment from the spring, damping, gravity and finger forces; a pinned
    /// point is left alone. The finger does not push the point of a cable immune to it (the
    /// cable being dragged).
    void moveA(const Physics& physics, bool fingerImmune);
    /// Advances the position by one time step of the velocity.
    void moveB(const Physics& physics);

    /// Position in content coordinates.
    double x;
    double y;
    /// Depth toward the viewer, fixed at construction: 0 at the cable's ends, 50 in its middle.
    double z;
    double vx = 0.0;
    double vy = 0.0;
    double mass;
    /// 1 / mass, or 0 for a mass not above 1e-25 (such a point never accelerates).
    double inverseMass;
    bool mobile = true;
    CableNode* prev = nullptr;
    CableNode* next = nullptr;
};
