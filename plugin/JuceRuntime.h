#pragma once

// JUCE's GUI runtime as the plug-in uses it: the first instance of the process starts it and the
// last one stops it, before the library can be unloaded. It is the GUI kit's counted runtime
// (kit::GuiRuntime), so that the plug-in, the editor's frames and the dialogs share one JUCE.
//
// Starting it also makes what the plug-in's JUCE windows share: "Verdana" as JUCE's fallback font,
// the dialog look CMapLookAndFeel and, only when an X display can be opened (JUCE's windows
// cannot work without one), a tooltip window and the dialog look as JUCE's default look (JUCE's
// default look lives in its Desktop, which is not made without a display: making it runs a child
// process). Calls nest; the outermost juceTerminate removes them again.
//
// Call both on the host's GUI thread, which then is JUCE's message thread.

/// Takes one reference on JUCE's GUI runtime, starting it and making the fallback font, the dialog
/// look and, with a display, the tooltip window and the default look when it is the first.
void juceInit();

/// Drops one reference. The last closes the tooltip window and every JUCE top-level window still
/// open, removes the dialog look and lets the runtime stop (JUCE stops when the GUI kit holds it
/// no more either). A call without a juceInit before it does nothing.
void juceTerminate();

/// Runs JUCE's message loop three times for 2 ms, so that the window system is done with a
/// window just deleted before the next one goes. Does nothing while JUCE is stopped.
void jucePostDeletePeerHandling();
