// The live Audio Units and editor views of the process, which together decide when JUCE's GUI
// runtime runs: the first of them starts it, and it stops when both lists are empty again.
// While it runs, the host's main run loop dispatches JUCE's messages (timers, repaints), as the
// run loop a Mac host shares with its plug-ins does.
#pragma once

#include "platform/au/AudioUnitAbi.h"

namespace liveobjects {

/// Joins `unit` to liveAudioUnits, starting the runtime when both lists were empty. `services`
/// are the host's (may be null), used for the run loop.
void joinAudioUnit(const void* unit, const AudioUnitHostServices* services);
/// Leaves liveAudioUnits, stopping the runtime when both lists are then empty.
void leaveAudioUnit(const void* unit);
void joinEditorView(const void* view);
void leaveEditorView(const void* view);

} // namespace liveobjects
