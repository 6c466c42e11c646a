// The exported entry of a VST 2.4 plug-in library. Linux hosts look up "VSTPluginMain" (some
// older ones "main"); "main_macho" is the name the Audio Unit wrapper looks up first. Every
// plug-in library links this file as an object (not from an archive, whose symbols the bundle's
// link hides) and exports only these names (vst2-plugin.version).
#include "platform/vst2/AudioEffect.h"

#define FLUXGRID_VST_EXPORT extern "C" __attribute__((visibility("default")))

/// Creates an effect for the host's callback and answers its record, or null when there is no
/// callback, the host answers 0 to audioMasterVersion or the plug-in makes no effect. An
/// exception from the plug-in's construction answers null: it must not reach the host.
FLUXGRID_VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
        return nullptr;
    }
    try {
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

FLUXGRID_VST_EXPORT AEffect* main_macho(audioMasterCallback audioMaster) {
    return VSTPluginMain(audioMaster);
}
