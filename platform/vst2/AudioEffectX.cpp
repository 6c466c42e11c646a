/*
 * Answers the host's VST 2.x requests and wraps the 2.x host services for AudioEffectX. The
 * dispatcher maps each 2.x opcode to a virtual hook and hands anything else to
 * AudioEffect::dispatcher. Texts pass through a zeroed scratch buffer of vst2::kTextScratchBytes,
 * which goes to the hook, and each answer is copied back with the host's field size as the limit.
 * Pin records are read and written back only in their defined part. The default hooks mostly
 * answer 0, false or -1, and the host services turn the callHost answer into a bool or pointer.
 */
#include "platform/vst2/AudioEffectX.h"

#include "platform/vst2/VstText.h"

#include <cstddef>
#include <cstring>

namespace {
/// The vendor string of this system's Audio Unit wrapper, as it answers audioMasterGetVendorString.
constexpr const char* kAudioUnitWrapperVendor = "PelmoraAudioUnit";
} // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {
    // The vendor string is asked for only when there is a host, and the match is exact: any other
    // text leaves hostIsAudioUnit false.
    if (audioMaster != nullptr) {
        char vendor[vst2::kHostVendorBytes] = {};
        getHostVendorString(vendor);
        hostIsAudioUnit = std::strcmp(vendor, kAudioUnitWrapperVendor) == 0;
    }
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Zeroed, so a hook that writes nothing still leaves a terminated scratch text.
    char scratch[vst2::kTextScratchBytes] = {};
    const auto answerText = [&](bool answer, std::size_t hostBytes) -> VstIntPtr {
        // The forced terminator keeps the copy inside the scratch even when the hook filled every
        // byte; the copy is then limited to hostBytes, the host's field size for that request.
        scratch[sizeof(scratch) - 1] = '\0';
        vst2::copyText(static_cast<char*>(ptr), scratch, hostBytes);
        return answer ? 1 : 0;
    };
    // Gives the hook a bounded, writable copy of the host's text instead of the host's memory. A
    // null ptr stays null, which string2parameter reads as the question whether the parameter can
    // take text.
    const auto hostText = [&]() -> char* {
        if (ptr == nullptr) {
            return nullptr;
        }
        vst2::copyText(scratch, static_cast<const char*>(ptr), sizeof(scratch));
        return scratch;
    };

    switch (opcode) {
    case effProcessEvents:
        // A null event list answers 0 without calling processEvents.
        return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return string2parameter(index, hostText()) ? 1 : 0;
    case effGetProgramNameIndexed:
        if (ptr == nullptr) {
            return 0;
        }
        // The program number comes in index and the category in value, so the arguments are
        // swapped to fit the hook's (category, index) order.
        return answerText(getProgramNameIndexed(static_cast<VstInt32>(value), index, scratch),
                          vst2::kHostProgramNameBytes);
    case effCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
        return answerPin(false, index, ptr);
    case effGetOutputProperties:
        return answerPin(true, index, ptr);
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return ptr != nullptr ? answerText(getEffectName(scratch), vst2::kHostEffectNameBytes) : 0;
    case effGetVendorString:
        return ptr != nullptr ? answerText(getVendorString(scratch), vst2::kHostVendorBytes) : 0;
    case effGetProductString:
        return ptr != nullptr ? answerText(getProductString(scratch), vst2::kHostProductBytes) : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo: {
        char* text = hostText();
        return text != nullptr ? canDo(text) : 0;
    }
    case effGetTailSize:
        return getTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor != nullptr) {
            // opt carries the modifier bits as a float; anything outside a byte is no modifier.
            const unsigned char modifiers = opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
            VstKeyCode keyCode{index, static_cast<unsigned char>(value), modifiers};
            const AEffEditor::HostCall call(editor);
            const bool taken = editor->hostKey(keyCode, opcode == effEditKeyDown);
            return taken ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode: {
        // The guard is built even without an editor; the && skips setKnobMode when editor is null.
        const AEffEditor::HostCall call(editor);
        return editor != nullptr && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    }
    case effGetMidiProgramName:
        return ptr != nullptr ? getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)) : 0;
    case effGetCurrentMidiProgram:
        // Unlike its neighbours, this passes ptr on without a null check; the base hook answers
        // -1.
        return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
        return ptr != nullptr ? getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)) : 0;
    case effHasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName:
        return ptr != nullptr && getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    case effSetTotalSampleToProcess:
        // The base hook echoes the host's value back.
        return setTotalSampleToProcess(static_cast<VstInt32>(value));
    default:
        // The 1.x requests and every opcode not listed above.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

namespace {

// Ends a label the plug-in wrote without a terminator inside its field. A label the plug-in left
// as the host gave it stays byte for byte the host's.
template <std::size_t N> void endWrittenLabel(char (&label)[N], const char (&given)[N]) {
    // Example for a 64-byte label: if the host gave 64 'A' bytes and the plug-in left them, they
    // go back unchanged. If the plug-in wrote 64 other non-zero bytes, byte 63 becomes 0.
    if (std::memcmp(label, given, N) != 0 && std::memchr(label, '\0', N) == nullptr) {
        label[N - 1] = '\0';
    }
}

} // namespace

// A pin record is the host's; some hosts allocate only its defined part (label, flags,
// arrangement, short label), so only that part is read and written back, with each label the
// plug-in wrote terminated inside its field.
VstIntPtr AudioEffectX::answerPin(bool output, VstInt32 index, void* ptr) {
    if (ptr == nullptr) {
        return 0;
    }
    // label 64 + flags 4 + arrangementType 4 + shortLabel 8 gives 80 bytes; the 48 future bytes
    // are never read or written.
    constexpr std::size_t definedBytes = offsetof(VstPinProperties, future);
    // Zero-initialised, so the future part the hook sees is zero rather than host memory.
    VstPinProperties given{};
    std::memcpy(&given, ptr, definedBytes);
    VstPinProperties pin = given;
    const bool known = output ? getOutputProperties(index, &pin) : getInputProperties(index, &pin);
    if (!known) {
        // An unknown pin leaves the host's record untouched.
        return 0;
    }
    endWrittenLabel(pin.label, given.label);
    endWrittenLabel(pin.shortLabel, given.shortLabel);
    std::memcpy(ptr, &pin, definedBytes);
    return 1;
}

VstInt32 AudioEffectX::processEvents(VstEvents*) {
    return 0;
}
bool AudioEffectX::canParameterBeAutomated(VstInt32) {
    return true;
}
bool AudioEffectX::string2parameter(VstInt32, char*) {
    return false;
}
bool AudioEffectX::getProgramNameIndexed(VstInt32, VstInt32, char*) {
    return false;
}
bool AudioEffectX::copyProgram(VstInt32) {
    return false;
}
bool AudioEffectX::getInputProperties(VstInt32, VstPinProperties*) {
    return false;
}
bool AudioEffectX::getOutputProperties(VstInt32, VstPinProperties*) {
    return false;
}

VstPlugCategory AudioEffectX::getPlugCategory() {
    // Only the effFlagsIsSynth bit decides; every other plug-in answers unknown.
    return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::setBypass(bool) {
    return false;
}
bool AudioEffectX::getEffectName(char*) {
    return false;
}
bool AudioEffectX::getVendorString(char*) {
    return false;
}
bool AudioEffectX::getProductString(char*) {
    return false;
}
VstInt32 AudioEffectX::getVendorVersion() {
    return 0;
}
VstIntPtr AudioEffectX::vendorSpecific(VstInt32, VstIntPtr, void*, float) {
    return 0;
}
VstInt32 AudioEffectX::canDo(char*) {
    return 0;
}
VstInt32 AudioEffectX::getTailSize() {
    return 0;
}
VstInt32 AudioEffectX::getVstVersion() {
    // kVstVersion, 2400.
    return kVstVersion;
}
VstInt32 AudioEffectX::getMidiProgramName(VstInt32, MidiProgramName*) {
    return 0;
}
VstInt32 AudioEffectX::getCurrentMidiProgram(VstInt32, MidiProgramName*) {
    return -1;
}
VstInt32 AudioEffectX::getMidiProgramCategory(VstInt32, MidiProgramCategory*) {
    return 0;
}
bool AudioEffectX::hasMidiProgramsChanged(VstInt32) {
    return false;
}
bool AudioEffectX::getMidiKeyName(VstInt32, MidiKeyName*) {
    return false;
}
bool AudioEffectX::setProcessPrecision(VstInt32) {
    return false;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    // callHost answers 0 without a host, so the result is null then, as it is when the host gives
    // no record.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::beginEdit(VstInt32 index) {
    return callHost(audioMasterBeginEdit, index) != 0;
}
bool AudioEffectX::endEdit(VstInt32 index) {
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay() {
    return callHost(audioMasterUpdateDisplay) != 0;
}
bool AudioEffectX::ioChanged() {
    return callHost(audioMasterIOChanged) != 0;
}
void AudioEffectX::wantEvents(VstInt32 filter) {
    // The filter goes in value; its default 1 asks for MIDI events.
    callHost(audioMasterWantMidi, 0, filter);
}

// The host writes into a buffer of ours, larger than any host writes; the caller gets the text
// cut to the size it provides.
bool AudioEffectX::askHostString(VstInt32 opcode, char* text, std::size_t textBytes) {
    // Sized larger than any host text, per the comment above; zeroed so that a host that writes
    // nothing yields an empty text.
    char reply[vst2::kHostStringReplyBytes] = {};
    const bool answered = callHost(opcode, 0, 0, reply) != 0;
    // Terminated at its last byte so copyText always reads a bounded text, even if the host filled
    // the whole buffer.
    reply[sizeof(reply) - 1] = '\0';
    // The text is copied whether or not the host answered non-zero; only the return value tells
    // the two apart.
    vst2::copyText(text, reply, textBytes);
    return answered;
}

bool AudioEffectX::getHostVendorString(char* text) {
    return askHostString(audioMasterGetVendorString, text, vst2::kHostVendorBytes);
}

bool AudioEffectX::getHostProductString(char* text) {
    return askHostString(audioMasterGetProductString, text, vst2::kHostProductBytes);
}
