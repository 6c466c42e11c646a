// The VST 2.4 binary interface between a host and a plug-in: the records both sides read and
// write, the opcodes of the plug-in's dispatcher and of the host's callback, and their flags and
// limits. Every layout here is a wire format fixed by the hosts in the field: field order, types
// and sizes must not change (tests/platform/vst2/AbiTest.cpp checks them against an independent
// description of the same interface).
//
// Names follow the ones every VST 2.4 host and plug-in uses, so that code written against the
// interface reads the same here. Layouts assume the LP64 Linux ABI (natural alignment, 8-byte
// pointers).
#pragma once

#include <cstdint>

using VstInt16 = std::int16_t;
using VstInt32 = std::int32_t;
using VstInt64 = std::int64_t;
using VstIntPtr = std::intptr_t; // pointer-sized: dispatcher results and values

/// The version of the interface this layer implements (answered to effGetVstVersion).
inline constexpr VstInt32 kVstVersion = 2400;

/// Four-character code packed with the first character in the most significant byte.
constexpr VstInt32 vstFourCC(char a, char b, char c, char d) {
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

/// AEffect::magic of every valid effect record: 'VstP'.
inline constexpr VstInt32 kEffectMagic = vstFourCC('V', 's', 't', 'P');

struct AEffect;

/// The host's callback: (effect, host opcode, index, value, pointer, option) -> answer.
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
/// The plug-in's dispatcher: (effect, effect opcode, index, value, pointer, option) -> answer.
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
/// Audio callback: (effect, input channels, output channels, frames).
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

/// The effect record: what the entry point answers and the host drives. 192 bytes.
struct AEffect {
    VstInt32 magic;                       ///< kEffectMagic
    AEffectDispatcherProc dispatcher;     ///< every request other than audio and parameters
    AEffectProcessProc process;           ///< accumulating processing (adds into the outputs)
    AEffectSetParameterProc setParameter; ///< parameter value, normalised 0..1
    AEffectGetParameterProc getParameter; ///< parameter value, normalised 0..1
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;                      ///< VstAEffectFlags
    VstIntPtr resvd1;                    ///< reserved for the host, 0
    VstIntPtr resvd2;                    ///< reserved for the host, 0
    VstInt32 initialDelay;               ///< latency in samples
    VstInt32 realQualities;              ///< unused, 0
    VstInt32 offQualities;               ///< unused, 0
    float ioRatio;                       ///< unused, 1
    void* object;                        ///< the plug-in's own object (AudioEffect*)
    void* user;                          ///< free for the host
    VstInt32 uniqueID;                   ///< the plug-in's registered id
    VstInt32 version;                    ///< the plug-in's own version
    AEffectProcessProc processReplacing; ///< replacing processing (overwrites the outputs)
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56]; ///< reserved, zero
};

/// AEffect::flags.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1, // obsolete
    effFlagsHasVu = 1 << 2,   // obsolete
    effFlagsCanMono = 1 << 3, // obsolete
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,   // obsolete
    effFlagsExtHasBuffer = 1 << 11, // obsolete
    effFlagsCanDoubleReplacing = 1 << 12,
};

/// Requests the host sends to the plug-in's dispatcher (VST 1.x/2.0 part).
enum AEffectOpcodes : VstInt32 {
    effOpen = 0,            ///< after creation
    effClose = 1,           ///< closes and deletes the effect
    effSetProgram = 2,      ///< value: program number
    effGetProgram = 3,      ///< answer: current program
    effSetProgramName = 4,  ///< ptr: text
    effGetProgramName = 5,  ///< ptr: host text of kVstMaxProgNameLen + 1 bytes
    effGetParamLabel = 6,   ///< index; ptr: host text (unit)
    effGetParamDisplay = 7, ///< index; ptr: host text (value as text)
    effGetParamName = 8,    ///< index; ptr: host text
    effGetVu = 9,           // obsolete: answer VU * 32767
    effSetSampleRate = 10,  ///< opt: rate in Hz
    effSetBlockSize = 11,   ///< value: largest block in samples
    effMainsChanged = 12,   ///< value: 0 suspend, 1 resume
    effEditGetRect = 13,    ///< ptr: ERect** receiving the editor's rectangle
    effEditOpen = 14,       ///< ptr: the host's parent window
    effEditClose = 15,
    effEditDraw = 16,  // obsolete
    effEditMouse = 17, // obsolete
    effEditKey = 18,   // obsolete
    effEditIdle = 19,
    effEditTop = 20,   // obsolete: the editor came to the front
    effEditSleep = 21, // obsolete
    effIdentify = 22,  // obsolete
    effGetChunk = 23,  ///< index: 0 bank, 1 program; ptr: void** receiving the data; answer: size
    effSetChunk = 24,  ///< index: 0 bank, 1 program; value: size; ptr: the data
    effNumOpcodes
};

/// Requests the host sends to the plug-in's dispatcher (VST 2.x extensions).
enum AEffectXOpcodes : VstInt32 {
    effProcessEvents = effNumOpcodes, ///< 25; ptr: VstEvents*
    effCanBeAutomated = 26,           ///< index
    effString2Parameter = 27,         ///< index; ptr: text
    effGetNumProgramCategories = 28,  // obsolete
    effGetProgramNameIndexed = 29,    ///< index: program; value: category; ptr: host text
    effCopyProgram = 30,              // obsolete: index: destination program
    effConnectInput = 31,             // obsolete
    effConnectOutput = 32,            // obsolete
    effGetInputProperties = 33,       ///< index; ptr: VstPinProperties*
    effGetOutputProperties = 34,      ///< index; ptr: VstPinProperties*
    effGetPlugCategory = 35,          ///< answer: VstPlugCategory
    effGetCurrentPosition = 36,       // obsolete
    effGetDestinationBuffer = 37,     // obsolete
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43, // obsolete
    effSetBypass = 44,                 ///< value: on/off
    effGetEffectName = 45,             ///< ptr: host text of kVstMaxEffectNameLen bytes
    effGetErrorText = 46,              // obsolete
    effGetVendorString = 47,           ///< ptr: host text of kVstMaxVendorStrLen bytes
    effGetProductString = 48,          ///< ptr: host text of kVstMaxProductStrLen bytes
    effGetVendorVersion = 49,
    effVendorSpecific = 50, ///< index, value, ptr, opt: the vendor's own
    effCanDo = 51,          ///< ptr: text; answer 1 yes, -1 no, 0 don't know
    effGetTailSize = 52,
    effIdle = 53,                   // obsolete
    effGetIcon = 54,                // obsolete
    effSetViewPosition = 55,        // obsolete
    effGetParameterProperties = 56, ///< index; ptr: VstParameterProperties*
    effKeysRequired = 57,           // obsolete
    effGetVstVersion = 58,
    effEditKeyDown = 59,            ///< index: character; value: virtual key; opt: modifiers
    effEditKeyUp = 60,              ///< as effEditKeyDown
    effSetEditKnobMode = 61,        ///< value: knob mode
    effGetMidiProgramName = 62,     ///< index: channel; ptr: MidiProgramName*
    effGetCurrentMidiProgram = 63,  ///< index: channel; ptr: MidiProgramName*
    effGetMidiProgramCategory = 64, ///< index: channel; ptr: MidiProgramCategory*
    effHasMidiProgramsChanged = 65, ///< index: channel
    effGetMidiKeyName = 66,         ///< index: channel; ptr: MidiKeyName*
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

/// Requests the plug-in sends to the host's callback (VST 1.x part).
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0, ///< index: parameter; opt: value
    audioMasterVersion = 1,  ///< answer: the host's VST version, 0 for none
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4, // obsolete
};

/// Requests the plug-in sends to the host's callback (VST 2.x extensions).
enum AudioMasterOpcodesX : VstInt32 {
    audioMasterWantMidi = 6,                     // obsolete: value 1 asks for MIDI events
    audioMasterGetTime = 7,                      ///< value: request flags; answer: VstTimeInfo*
    audioMasterProcessEvents = 8,                ///< ptr: VstEvents* sent to the host
    audioMasterSetTime = 9,                      // obsolete
    audioMasterTempoAt = 10,                     // obsolete
    audioMasterGetNumAutomatableParameters = 11, // obsolete
    audioMasterGetParameterQuantization = 12,    // obsolete
    audioMasterIOChanged = 13,                   ///< inputs, outputs or delay changed
    audioMasterNeedIdle = 14,                    // obsolete
    audioMasterSizeWindow = 15,                  ///< index: width; value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,         // obsolete
    audioMasterGetNextPlug = 21,             // obsolete
    audioMasterWillReplaceOrAccumulate = 22, // obsolete
    audioMasterGetCurrentProcessLevel = 23,  ///< answer: VstProcessLevels
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,         // obsolete
    audioMasterGetOutputSpeakerArrangement = 31, // obsolete
    audioMasterGetVendorString = 32,             ///< ptr: text of kVstMaxVendorStrLen bytes
    audioMasterGetProductString = 33,            ///< ptr: text of kVstMaxProductStrLen bytes
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36, // obsolete
    audioMasterCanDo = 37,   ///< ptr: text; answer 1 yes, 0 no
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,  // obsolete
    audioMasterCloseWindow = 40, // obsolete
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42, ///< programs or parameters changed
    audioMasterBeginEdit = 43,     ///< index: parameter
    audioMasterEndEdit = 44,       ///< index: parameter
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,                   // obsolete
    audioMasterGetChunkFile = 48,               // obsolete
    audioMasterGetInputSpeakerArrangement = 49, // obsolete
};

/// Lengths of texts exchanged through the dispatcher, in characters (the terminator comes on top
/// where the comment says so).
enum VstStringConstants : VstInt32 {
    kVstMaxProgNameLen = 24,   ///< program names, + 1 terminator
    kVstMaxParamStrLen = 8,    ///< parameter name, label and display, + 1 terminator
    kVstMaxVendorStrLen = 64,  ///< vendor strings, terminator included
    kVstMaxProductStrLen = 64, ///< product strings, terminator included
    kVstMaxEffectNameLen = 32, ///< effect names, terminator included
};

enum Vst2StringConstants : VstInt32 {
    kVstMaxNameLen = 64,      ///< names in the MIDI program records
    kVstMaxLabelLen = 64,     ///< VstPinProperties::label
    kVstMaxShortLabelLen = 8, ///< VstPinProperties::shortLabel
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100,
};

/// The common head of every event of a VstEvents list. 32 bytes.
struct VstEvent {
    VstInt32 type;        ///< VstEventTypes
    VstInt32 byteSize;    ///< size of the event's record in bytes
    VstInt32 deltaFrames; ///< sample offset in the coming block
    VstInt32 flags;
    char data[16];
};

enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
    kVstAudioType = 2,     // obsolete
    kVstVideoType = 3,     // obsolete
    kVstParameterType = 4, // obsolete
    kVstTriggerType = 5,   // obsolete
    kVstSysExType = 6,
};

/// A list of events handed with effProcessEvents (and audioMasterProcessEvents). The host
/// allocates room for as many pointers as it has events; two are declared.
struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved; ///< 0
    VstEvent* events[2];
};

/// A MIDI message of up to three bytes. 32 bytes.
struct VstMidiEvent {
    VstInt32 type;        ///< kVstMidiType
    VstInt32 byteSize;    ///< sizeof(VstMidiEvent)
    VstInt32 deltaFrames; ///< sample offset in the coming block
    VstInt32 flags;       ///< VstMidiEventFlags
    VstInt32 noteLength;  ///< in samples, 0 when unknown
    VstInt32 noteOffset;  ///< in samples
    char midiData[4];     ///< status, data 1, data 2, 0
    char detune;          ///< -64..63 cents
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

enum VstMidiEventFlags : VstInt32 {
    kVstMidiEventIsRealtime = 1 << 0,
};

/// A system-exclusive message. 48 bytes.
struct VstMidiSysexEvent {
    VstInt32 type;     ///< kVstSysExType
    VstInt32 byteSize; ///< sizeof(VstMidiSysexEvent)
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes; ///< length of sysexDump
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

/// Musical time and transport, answered by audioMasterGetTime. 88 bytes.
struct VstTimeInfo {
    double samplePos;     ///< position of the block's first sample, in samples
    double sampleRate;    ///< Hz
    double nanoSeconds;   ///< system time
    double ppqPos;        ///< musical position in quarter notes
    double tempo;         ///< beats per minute
    double barStartPos;   ///< quarter-note position of the last bar start
    double cycleStartPos; ///< loop start, quarter notes
    double cycleEndPos;   ///< loop end, quarter notes
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags; ///< VstTimeInfoFlags
};

/// VstTimeInfo::flags; the *Valid bits are also the request flags of audioMasterGetTime.
enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

/// An input or output pin as the plug-in describes it. 128 bytes; hosts allocate it.
struct VstPinProperties {
    char label[kVstMaxLabelLen];
    VstInt32 flags; ///< VstPinPropertiesFlags
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstPinPropertiesFlags : VstInt32 {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
    kPlugCategMaxCount
};

enum VstProcessLevels : VstInt32 {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser,
    kVstProcessLevelRealtime,
    kVstProcessLevelPrefetch,
    kVstProcessLevelOffline,
};

enum VstProcessPrecision : VstInt32 {
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64,
};

/// The editor's rectangle in pixels, answered to effEditGetRect.
struct ERect {
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

/// A key the host passes to the editor (effEditKeyDown, effEditKeyUp). 8 bytes.
struct VstKeyCode {
    VstInt32 character;     ///< ASCII character, 0 for a virtual key
    unsigned char virt;     ///< VstVirtualKey
    unsigned char modifier; ///< VstModifierKey bits
};

enum VstVirtualKey : unsigned char {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS,
};

enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

/// A MIDI program (patch) name as the host asks for it per channel.
struct MidiProgramName {
    VstInt32 thisProgramIndex;
    char name[kVstMaxNameLen];
    char midiProgram;
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

struct MidiProgramCategory {
    VstInt32 thisCategoryIndex;
    char name[kVstMaxNameLen];
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

struct MidiKeyName {
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[kVstMaxNameLen];
    VstInt32 reserved;
    VstInt32 flags;
};

static_assert(sizeof(AEffect) == 192);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(sizeof(VstEvents) == 32);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstKeyCode) == 8);
