#pragma once

// JUCE's GUI runtime as the plug-in uses it: the first instance of the process starts it and the
// last one stops it, before the library can be unloaded. It is the GUI kit's counted runtime
// (kit::GuiRuntime), so that the plug-in, the editor's frames and the dialogs share one JUCE.
//
// Starting it also makes what the plug-in's JUCE windows share: "Verdana" as JUCE's fallback font
// and the dialog look CMapLookAndFeel. The dialog look becomes JUCE's default, and the tooltip
// window is made, only when the first JUCE window is about to show (the GUI kit's window setup,
// run with a display): JUCE's default look lives in its Desktop, and making the Desktop runs a
// child process, which a host that never opens an editor must not see. Calls nest; the outermost
// juceTerminate removes them again.
//
// Call both on the thread that makes and destroys the instance. JUCE's message thread is the
// editor's thread while an editor is open (kit::GuiThreadScope); the last juceTerminate, with no
// editor left, makes its own thread the message thread to take the windows down.

/// Takes one reference on JUCE's GUI runtime, starting it and making the fallback font and the
/// dialog look when it is the first; the default look and the tooltip window wait for a window.
void juceInit();

/// Drops one reference. The last closes the tooltip window and every JUCE top-level window still
/// open, removes the dialog look and lets the runtime stop (JUCE stops when the GUI kit holds it
/// no more either). A call without a juceInit before it does nothing.
void juceTerminate();

/// Runs JUCE's pending messages three times, 2 ms apart, so that the window system is done with a
/// window just deleted before the next one goes. Does nothing while JUCE is stopped.
void jucePostDeletePeerHandling();
