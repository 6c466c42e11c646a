/*
 * Adapts AudioEffect's virtual operations to the C record AEffect that the host holds. The
 * constructor fills the record with static thunks and stores `this` in its object field, so each
 * thunk recovers the effect through effectOf and forwards to the virtual method. The dispatcher
 * maps opcodes to those methods, passes texts through a local scratch buffer and brackets editor
 * calls with AEffEditor::HostCall. effClose both closes and deletes the effect, so the host must
 * not use the record after it.
 */
#include "platform/vst2/AudioEffect.h"

#include "platform/vst2/VstText.h"

#include <cstring>

bool oome = false;

namespace {
AudioEffect* effectOf(AEffect* e) {
    return static_cast<AudioEffect*>(e->object);
}
} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    // Zero the whole record, padding included: some hosts read `flags` as a pointer-sized field.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // The thunks below depend on this back pointer to find the C++ object.
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
    cEffect.processDoubleReplacing = processClassDoubleReplacing;
}

AudioEffect::~AudioEffect() {
    delete editor;
}

// Replacing the editor deletes the old one, while passing the current editor again keeps it;
// effFlagsHasEditor always follows whether an editor is set.
void AudioEffect::setEditor(AEffEditor* newEditor) {
    if (newEditor != editor) {
        delete editor;
        editor = newEditor;
    }
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state) {
        cEffect.flags |= flag;
    } else {
        cEffect.flags &= ~flag;
    }
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Without a host callback every host query answers 0.
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Texts go through a scratch buffer of ours, so that an override can never write past the
    // host's buffer: the dispatcher copies them out cut to the size the host allocates.
    char scratch[vst2::kTextScratchBytes] = {};
    // The last scratch byte is forced to a terminator, so an override that fills the whole buffer
    // without one still yields a bounded text.
    const auto answerText = [&](std::size_t hostBytes) {
        scratch[sizeof(scratch) - 1] = '\0';
        vst2::copyText(static_cast<char*>(ptr), scratch, hostBytes);
    };

    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 1;
    case effSetProgram:
        // Out-of-range numbers are ignored: with numPrograms 4, a value of 4 or -1 leaves the
        // current program unchanged.
        if (value >= 0 && value < numPrograms) {
            setProgram(static_cast<VstInt32>(value));
        }
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr != nullptr) {
            vst2::copyText(scratch, static_cast<const char*>(ptr), sizeof(scratch));
            setProgramName(scratch);
        }
        return 0;
    case effGetProgramName:
        if (ptr != nullptr) {
            getProgramName(scratch);
            answerText(vst2::kHostProgramNameBytes);
        }
        return 0;
    case effGetParamLabel:
        if (ptr != nullptr) {
            getParameterLabel(index, scratch);
            answerText(vst2::kHostParamTextBytes);
        }
        return 0;
    case effGetParamDisplay:
        if (ptr != nullptr) {
            getParameterDisplay(index, scratch);
            answerText(vst2::kHostParamTextBytes);
        }
        return 0;
    case effGetParamName:
        if (ptr != nullptr) {
            getParameterName(index, scratch);
            answerText(vst2::kHostParamTextBytes);
        }
        return 0;
    case effGetVu:
        // The meter level is scaled to the 0..32767 range and truncated: 0.5 gives 16383.
        return static_cast<VstIntPtr>(getVu() * 32767.0f);
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value != 0) {
            resume();
        } else {
            suspend();
        }
        return 0;
    case effEditGetRect:
        if (editor != nullptr && ptr != nullptr) {
            // HostCall brackets only the editor call; its end runs after the result has been
            // computed.
            const AEffEditor::HostCall call(editor);
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        }
        return 0;
    case effEditOpen: {
        // Built even with no editor, since HostCall does nothing on null.
        const AEffEditor::HostCall call(editor);
        return editor != nullptr && editor->open(ptr) ? 1 : 0;
    }
    case effEditClose:
        if (editor != nullptr) {
            const AEffEditor::HostCall call(editor);
            editor->close();
        }
        return 0;
    case effEditIdle:
        if (editor != nullptr) {
            const AEffEditor::HostCall call(editor);
            editor->idle();
        }
        return 0;
    case effEditTop:
        if (editor != nullptr) {
            const AEffEditor::HostCall call(editor);
            editor->top();
        }
        return 0;
    case effEditSleep:
        if (editor != nullptr) {
            const AEffEditor::HostCall call(editor);
            editor->sleep();
        }
        return 0;
    case effIdentify:
        return vstFourCC('N', 'v', 'E', 'f');
    case effGetChunk:
        return ptr != nullptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        // A null pointer is refused only when it claims bytes; a null chunk of size 0 still
        // reaches setChunk.
        if (ptr == nullptr && value > 0) {
            return 0;
        }
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

void AudioEffect::setParameter(VstInt32, float) {}
float AudioEffect::getParameter(VstInt32) {
    return 0.0f;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    // The effect applies the value first, then reports the change to the host as automation.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setProgram(VstInt32 program) {
    curProgram = program;
}
VstInt32 AudioEffect::getProgram() {
    return curProgram;
}
void AudioEffect::setProgramName(char*) {}
void AudioEffect::getProgramName(char* name) {
    name[0] = '\0';
}
void AudioEffect::getParameterLabel(VstInt32, char* label) {
    label[0] = '\0';
}
void AudioEffect::getParameterDisplay(VstInt32, char* text) {
    text[0] = '\0';
}
void AudioEffect::getParameterName(VstInt32, char* text) {
    text[0] = '\0';
}

VstInt32 AudioEffect::getChunk(void** data, bool) {
    *data = nullptr;
    return 0;
}

VstInt32 AudioEffect::setChunk(void*, VstInt32, bool) {
    return 0;
}

void AudioEffect::setSampleRate(float newSampleRate) {
    sampleRate = newSampleRate;
}
void AudioEffect::setBlockSize(VstInt32 newBlockSize) {
    blockSize = newBlockSize;
}
void AudioEffect::process(float**, float**, VstInt32) {}
void AudioEffect::processDoubleReplacing(double**, double**, VstInt32) {}

VstInt32 AudioEffect::getMasterVersion() {
    const auto version = static_cast<VstInt32>(callHost(audioMasterVersion));
    // A host that answers 0, or no host at all, counts as version 1.
    return version != 0 ? version : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() {
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() {
    callHost(audioMasterIdle);
}

// The record's functions. Hosts are C code: no exception may leave the dispatcher, so one that
// an operation throws is dropped and the request answers 0.
VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt) {
    AudioEffect* effect = effectOf(e);
    // The effect is deleted here after the close, even when close threw, and answers 1, so the
    // record and the effect are gone after this call.
    if (opcode == effClose) {
        try {
            effect->dispatcher(opcode, index, value, ptr, opt);
        } catch (...) {
        }
        delete effect;
        return 1;
    }
    try {
        // Any exception stops here, since the host cannot unwind through C; that request answers
        // 0.
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index) {
    // The parameter and process thunks are not wrapped in try, so an exception from these
    // overrides leaves them unhandled.
    return effectOf(e)->getParameter(index);
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value) {
    effectOf(e)->setParameter(index, value);
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    effectOf(e)->process(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    effectOf(e)->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 sampleFrames) {
    effectOf(e)->processDoubleReplacing(inputs, outputs, sampleFrames);
}
