// The VST factory of a bundle: the instrument ZalkFluxgrid2.vst, or with FLUXGRID_EDITION_EFFET
// its effect edition "Fluxgrid Efx.vst". The exported entry (platform/vst2/VstPluginMain.cpp)
// calls it.
#include "plugin/CDuziraz.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
#ifdef FLUXGRID_EDITION_EFFET
    return CDuziraz::Cree(audioMaster, kEditionEffet);
#else
    return CDuziraz::Cree(audioMaster, kEditionInstrument);
#endif
}
