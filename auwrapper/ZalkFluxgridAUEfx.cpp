// ZalkFluxgridAUEfx: the product's Audio Unit, which presents the effect edition
// "Fluxgrid Efx.vst", and the two entries its library exports.
#include "auwrapper/EditorView.h"
#include "auwrapper/VstAU.h"

#define FLUXGRID_AU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class ZalkFluxgridAUEfx : public VstAU {
public:
    using VstAU::VstAU;

    /// Hosts that ask for the version before initialising get the effect loaded by it.
    OSStatus Version() override {
        Initialize();
        return 0x00020603;
    }
    mac::CFString* getViewFactoryClassName() override {
        return new mac::CFString(kZalkFluxgridEfxUICreationClass.name);
    }
    const char* getVstBundleName() override { return "Fluxgrid Efx.vst"; }
    OSType getComponentSubType() override { return fourCharCode("xfg2"); }
    OSType getComponentManufacturer() override { return fourCharCode("Pelm"); }
};

// Lists the view factory classes with the host process's class runtime, as loading a bundle
// does on a Mac.
void registerClasses(const AudioUnitHostServices* services) {
    if (services != nullptr && services->registerClass != nullptr) {
        for (const mac::ObjcClass* cls :
             {&kAudioUnitUICreationClass, &kVst2AUUICreationClass, &kZalkFluxgridEfxUICreationClass}) {
            services->registerClass(services->context, cls);
        }
    }
}

} // namespace

/// The component: open makes the unit for the instance; every other call goes to the unit.
FLUXGRID_AU_EXPORT ComponentResult ZalkFluxgridAUEfxEntry(ComponentParameters* params, void* storage) {
    if (params != nullptr && params->what == kComponentOpenSelect) {
        auto* instance =
            params->paramCount >= 1 ? au::slotPointer<ComponentInstanceRecord>(params->params[0]) : nullptr;
        if (instance == nullptr) {
            return badComponentSelector;
        }
        registerClasses(instance->services);
        auto* unit = new ZalkFluxgridAUEfx(instance);
        unit->PostConstructor();
        SetComponentInstanceStorage(instance, static_cast<au::ComponentBase*>(unit));
        return noErr;
    }
    return au::ComponentBase::ComponentEntryDispatch(params, static_cast<au::ComponentBase*>(storage));
}

/// The Carbon view entry: there is no Carbon view.
FLUXGRID_AU_EXPORT ComponentResult ZalkFluxgridAUEfxViewEntry(ComponentParameters*, void*) {
    return 0;
}
