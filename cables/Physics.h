// Physics: the parameter block of the cable simulation, one per cable view and shared by all of
// its cables. Units are pixels of the editor's content and seconds of simulated time; one
// simulation step stands for 10 ms of the editor's clock.
#pragma once

struct Physics {
    /// Downward acceleration (y grows downward, so cables sag).
    double gravity = 100.0;
    /// Velocity damping factor (force per unit of velocity).
    double damping = 0.04;
    /// Spring constant between neighbouring points: the editor's cable tension.
    double springStrength = 10.0;
    /// Time step in seconds.
    double deltaTime = 0.01;
    /// Mass given to every new point.
    double nodeMass = 0.01;
    /// Whether the finger (the invisible push that follows the mouse) acts on cables.
    bool fingerActive = true;
    /// Finger position in content coordinates; away from everything until the mouse moves.
    double fingerX = -40.0;
    double fingerY = -40.0;
    /// Finger force at its centre; it fades to nothing at fingerRadius pixels.
    double fingerStrength = 30.0;
    double fingerRadius = 50.0;
    /// Perspective factor and centre: a point at depth z is seen at p + (p - centre) z pers.
    /// The view sets them at every drawing; until then the perspective is the identity.
    double pers = 0.0;
    double persX = 0.0;
    double persY = 0.0;
    /// Whether cables are drawn with their shaded top line.
    bool renderingQuality = true;

    void setSpringStrength(double strength) { springStrength = strength; }
    void setFingerActive(bool active) { fingerActive = active; }
    void setFingerX(double x) { fingerX = x; }
    void setFingerY(double y) { fingerY = y; }
    void setPers(double factor) { pers = factor; }
    void setPersX(double x) { persX = x; }
    void setPersY(double y) { persY = y; }
    void setRenderingQuality(bool quality) { renderingQuality = quality; }
};
