// The VST factory of a bundle: the instrument ZalkFluxgrid2.vst, or with FLUXGRID_EDITION_EFFET
// its effect edition "Fluxgrid Efx.vst". The exported entry (platform/vst2/VstPluginMain.cpp)
// calls it. Both editions carry the editor.
#include "editor/ZalkEditor.h"
#include "plugin/CDuziraz.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    CDuziraz::InstalleFabriqueEditeur(ZalkEditor::create);
#ifdef FLUXGRID_EDITION_EFFET
    return CDuziraz::Cree(audioMaster, kEditionEffet);
#else
    return CDuziraz::Cree(audioMaster, kEditionInstrument);
#endif
}
