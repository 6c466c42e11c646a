// Host identity and host queries: names, capabilities, output pins, vendor-specific
// requests, the recognition of the host and the requests to it.
#include "plugin/CDuziraz.h"

#include "parameters/ParameterNames.h"
#include "parameters/ParameterTexts.h"
#include "platform/vst2/VstText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kVendeur = "Pelmora";
// canDo answers 1 only for an exact match with one of these strings; any other text, and a null
// one, gets -1.
constexpr const char* kCanDo[] = {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames", "1in2out"};

// Option of the 'PlmX' request: how many bytes a name answer may hold.
constexpr long kOptionNbrOptions = 0;
// Option 25 asks for a parameter's name in a 32-byte field, option -1 for the identification word,
// and option 0 for the option count held in kNbrOptionsPlmX.
constexpr long kOptionNomLong = 25;
constexpr long kOptionIdentification = -1;
constexpr VstIntPtr kNbrOptionsPlmX = 8;
constexpr std::size_t kTailleNomPlmX = 32;

// Widget tags whose edit gestures the host is not told of.
bool GesteInterne(VstInt32 index) {
    // For these tags beginEdit and endEdit return true without passing the gesture on to the host.
    return index == 9107 || index == 9111 || index == 9112 || index == 9113;
}

} // namespace

// The dispatcher lends a buffer of vst2::kTextScratchBytes for each parameter text.
void CDuziraz::getParameterName(VstInt32 index, char* text) {
    // The name comes from ParameterModel, bounded by the scratch size the dispatcher lends.
    ParameterModel::getParameterName(index, text, vst2::kTextScratchBytes);
}

void CDuziraz::getParameterLabel(VstInt32 index, char* label) {
    ParameterModel::getParameterLabel(index, label, vst2::kTextScratchBytes);
}

void CDuziraz::getParameterDisplay(VstInt32 index, char* text) {
    // Before a record exists, the display is an empty text rather than an unwritten buffer.
    if (record == nullptr) {
        vst2::copyText(text, "", vst2::kTextScratchBytes);
        return;
    }
    ParameterModel::getParameterDisplay(*record, index, text, vst2::kTextScratchBytes);
}

bool CDuziraz::getEffectName(char* name) {
    vst2::copyText(name, edition.nomEffet, vst2::kTextScratchBytes);
    return true;
}

bool CDuziraz::getProductString(char* text) {
    vst2::copyText(text, edition.nomEffet, vst2::kTextScratchBytes);
    return true;
}

bool CDuziraz::getVendorString(char* text) {
    // The vendor text is bounded by the host's vendor size, not by the parameter scratch size.
    vst2::copyText(text, kVendeur, vst2::kHostVendorBytes);
    return true;
}

VstInt32 CDuziraz::canDo(char* text) {
    if (text == nullptr) {
        return -1;
    }
    for (const char* c : kCanDo) {
        if (std::strcmp(text, c) == 0) {
            return 1;
        }
    }
    return -1;
}

bool CDuziraz::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    // Only indices 0 and 1 are pins, labelled "Vstx 1" and "Vstx 2", and both are active and
    // stereo.
    if (index < 0 || index >= 2 || properties == nullptr) {
        return false;
    }
    std::snprintf(properties->label, sizeof(properties->label), "Vstx %1d", static_cast<int>(index + 1));
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

VstPlugCategory CDuziraz::getPlugCategory() {
    // The category follows the edition's instrument flag, not the host.
    return edition.instrument ? kPlugCategSynth : kPlugCategEffect;
}

VstIntPtr CDuziraz::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // The editor's request is answered 1 only when value is kVendorWhee and the editor takes the
    // wheel amount in opt; the HostCall object lives across that call.
    if (editeur != nullptr && index == kVendorStCA) {
        const AEffEditor::HostCall call(editeur->vstEditor());
        return value == kVendorWhee && editeur->onWheel(opt) ? 1 : 0;
    }
    if (index != kVendorPlmX) {
        return 0;
    }
    // The option truncated toward zero; one that is no number, or out of range, asks nothing.
    if (!(std::fabs(opt) < 1.0e9f)) {
        return 0;
    }
    // Truncation toward zero turns 25.7 into 25, the name request, and -0.5 into 0, the option
    // count.
    const auto option = static_cast<long>(opt);
    if (option == kOptionNbrOptions) {
        return kNbrOptionsPlmX;
    }
    if (option == kOptionNomLong) {
        if (ptr == nullptr) {
            return 0;
        }
        // A bounded copy of 32 bytes: the rest filled with zeros, a 32-character name unterminated.
        const char* nom = ParamName(static_cast<int>(value));
        char* destination = static_cast<char*>(ptr);
        std::size_t n = 0;
        // A 5-character name gives 5 bytes of text, then 27 zeros.
        for (; n < kTailleNomPlmX && nom[n] != '\0'; ++n) {
            destination[n] = nom[n];
        }
        for (; n < kTailleNomPlmX; ++n) {
            destination[n] = '\0';
        }
        return 1;
    }
    if (option == kOptionIdentification) {
        return kMotIdentification;
    }
    return 0;
}

bool CDuziraz::beginEdit(VstInt32 index) {
    // Tags that are not internal go to the base class, which tells the host.
    return GesteInterne(index) ? true : AudioEffectX::beginEdit(index);
}

bool CDuziraz::endEdit(VstInt32 index) {
    return GesteInterne(index) ? true : AudioEffectX::endEdit(index);
}

bool CDuziraz::sizeWindow(VstInt32 width, VstInt32 height) {
    return AudioEffectX::sizeWindow(width, height);
}

bool CDuziraz::getHostVendorString(char* text) {
    return AudioEffectX::getHostVendorString(text);
}

// ---- Host recognition: every call asks the host again ----

bool CDuziraz::NomCompare(const char* nomHote, const char* attendu) {
    // The whole string must match, case included; a prefix or a longer vendor name does not count.
    return std::strcmp(nomHote, attendu) == 0;
}

bool CDuziraz::isRunningAudioUnit() {
    // The buffer starts zeroed, so a host that writes nothing reads as an empty name, which
    // matches no expected vendor.
    char vendeur[vst2::kHostVendorBytes] = {};
    AudioEffectX::getHostVendorString(vendeur);
    return NomCompare(vendeur, "PelmoraAudioUnit");
}

bool CDuziraz::isRunningFL() {
    char vendeur[vst2::kHostVendorBytes] = {};
    AudioEffectX::getHostVendorString(vendeur);
    return NomCompare(vendeur, "Image-Line");
}

bool CDuziraz::isRunningMAS() {
    char vendeur[vst2::kHostVendorBytes] = {};
    AudioEffectX::getHostVendorString(vendeur);
    return NomCompare(vendeur, "DigitalPerformer");
}

bool CDuziraz::isRunningRTAS() {
    char vendeur[vst2::kHostVendorBytes] = {};
    AudioEffectX::getHostVendorString(vendeur);
    return NomCompare(vendeur, "ProTools");
}

bool CDuziraz::isRunningDXI() {
    char vendeur[vst2::kHostVendorBytes] = {};
    AudioEffectX::getHostVendorString(vendeur);
    return NomCompare(vendeur, "FXpansion Audio");
}

bool CDuziraz::isRunningLogic() {
    char produit[vst2::kHostProductBytes] = {};
    AudioEffectX::getHostProductString(produit);
    // An empty product string counts as a match, as does any product whose first five characters
    // equal the fixed prefix.
    return produit[0] == '\0' || std::strncmp(produit, "Logic", 5) == 0;
}

bool CDuziraz::getViewPosition(long& x, long& y) {
    // The position is only what setViewPosition stored last; the call always reports success.
    x = vueX;
    y = vueY;
    return true;
}

bool CDuziraz::setViewPosition(long x, long y) {
    vueX = x;
    vueY = y;
    return true;
}
