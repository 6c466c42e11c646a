// The Cocoa view protocol of Audio Units: a host reads a unit's kAudioUnitProperty_CocoaUI, makes
// an object of the named factory class (through the process's class runtime) and asks it for a
// view of the unit.
#pragma once

#include "platform/au/AudioUnitAbi.h"

namespace au {

/// Objects of classes that conform to mac::kProtocolAUCocoaUIBase.
class AUCocoaUIBase : public mac::NSObject {
public:
    virtual unsigned interfaceVersion() = 0;
    /// A new view of `unit` (owned by the caller), or null.
    virtual mac::NSView* uiViewForAudioUnit(AudioUnit unit, mac::NSSize preferredSize) = 0;
};

} // namespace au
