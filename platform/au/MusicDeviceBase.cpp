/*
 * Routes the music-device component selectors to MusicDeviceBase's virtual MIDI and note calls.
 * Each call takes its arguments from the pointer-sized slots in p.params and answers
 * badComponentSelector when fewer slots arrive than it reads; any other selector goes on to
 * AUBase::Dispatch.
 */
#include "platform/au/MusicDeviceBase.h"

namespace au {

ComponentResult MusicDeviceBase::Dispatch(const ComponentParameters& p) {
    const std::intptr_t* a = p.params;
    switch (p.what) {
    case kMusicDeviceMIDIEventSelect:
        if (p.paramCount < 4) {
            return badComponentSelector;
        }
        return MIDIEvent(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]), static_cast<UInt32>(a[2]),
                         static_cast<UInt32>(a[3]));
    case kMusicDevicePrepareInstrumentSelect:
        return p.paramCount < 1 ? badComponentSelector : PrepareInstrument(static_cast<UInt32>(a[0]));
    case kMusicDeviceReleaseInstrumentSelect:
        return p.paramCount < 1 ? badComponentSelector : ReleaseInstrument(static_cast<UInt32>(a[0]));
    case kMusicDeviceStartNoteSelect:
        // The note parameters in a[4] are dereferenced, so a null slot is refused; the note-id
        // slot a[2] is passed on as it is, null included.
        if (p.paramCount < 5 || a[4] == 0) {
            return badComponentSelector;
        }
        return StartNote(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]),
                         slotPointer<NoteInstanceID>(a[2]), static_cast<UInt32>(a[3]),
                         *slotPointer<const MusicDeviceNoteParams>(a[4]));
    case kMusicDeviceStopNoteSelect:
        if (p.paramCount < 3) {
            return badComponentSelector;
        }
        return StopNote(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]), static_cast<UInt32>(a[2]));
    default:
        return AUBase::Dispatch(p);
    }
}

} // namespace au
