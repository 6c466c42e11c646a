#pragma once

// What the plug-in instance asks of its editor (the services of the instrument editor the
// plug-in core uses). The editor `ZalkEditor` implements it; until it exists an instance has no
// editor and every call into it is skipped. The editor is also the VST base's editor: the
// instance hands vstEditor() to AudioEffect::setEditor, which owns and deletes it.
//
// Threads: setParameter, sendNoteOn/Off and programChanged come on whatever thread caused them,
// the audio thread included, with the engine lock held: an implementation only stores what it
// gets and shows it at its next idle, and never calls back into the instance from them.

#include "platform/vst2/AEffEditor.h"

class CDuziraz;

class EditeurInstrument {
public:
    virtual ~EditeurInstrument() = default;

    /// The same object as the VST base sees it (owned by the effect once handed over).
    virtual AEffEditor* vstEditor() = 0;

    /// A parameter value coming from the instrument (every setParameter ends with it, any index).
    virtual void setParameter(int index, float value) = 0;
    /// A note played (velocity not 0) or released, for the on-screen keyboard.
    virtual void sendNoteOn(long note) = 0;
    virtual void sendNoteOff(long note) = 0;
    /// The preset selection changed (the toolbar rebuilds at its next idle).
    virtual void programChanged() = 0;
    /// A list of the preset tree changed (any thread that changed the tree).
    virtual void bankListChanged() = 0;
    /// The MIDI input channel 0..16 restored from a chunk.
    virtual void MidiChannelChanged(long channel) = 0;
    /// The host's mouse-wheel request; true when handled.
    virtual bool onWheel(float distance) = 0;
};

/// Makes the editor of a new instance; answers null when it could not be made (the instance is
/// then refused). Installed process-wide by the editor subsystem (or a test) with
/// CDuziraz::InstalleFabriqueEditeur; with none installed an instance has no editor.
using FabriqueEditeur = EditeurInstrument* (*)(CDuziraz& instance);
