// getTimeMillis: the editor's millisecond clock, monotonic, counted from an arbitrary start.
// Knobs (double click, spring-back), popups (hover delay), lamps (hold), the cable simulation
// (time steps, rebuild pacing), the editor's redraw pacing and the toolbar's MIDI lamp read it.
// Tests replace it with setTimeMillisSource and step it by hand instead of sleeping.
#pragma once

#include <cstdint>

/// Milliseconds of the monotonic clock (or of the installed test source).
int64_t getTimeMillis();

/// A replacement clock for tests; nullptr restores the monotonic clock.
using TimeMillisSource = int64_t (*)();
void setTimeMillisSource(TimeMillisSource source);
