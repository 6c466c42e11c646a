// Entry points of the test library that starts and stops JUCE's runtime the way the plug-in does
// (juceInit, followed by a window's preparation where a display exists, and juceTerminate), so
// that a test can load it, drive it and unload it.
#pragma once

extern "C" {

/// What the library sees of JUCE, asked from inside it.
struct FluxgridRuntimeState {
    int running;           // the GUI kit's runtime is running
    int display;           // an X display can be opened (the dialog look is then JUCE's default)
    int messageManager;    // JUCE's message manager exists
    int dialogLookDefault; // the default look is a CMapLookAndFeel (asked only while running)
    int tickBoxDrawn;      // a ticked 20-pixel toggle drawn with the default look has its tick box
                           // frame at (4, 6) and its fill at (7, 9) (drawn only while running)
};

using FluxgridRuntimeCall = void (*)();
using FluxgridRuntimeStateCall = FluxgridRuntimeState (*)();

void fluxgridTestJuceInit();
void fluxgridTestJuceTerminate();
FluxgridRuntimeState fluxgridTestJuceState();
}
