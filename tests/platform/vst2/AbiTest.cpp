// Binary compatibility of our VST 2.4 records and opcodes with real hosts: every offset, size and
// value is compared with the independent description of the interface in Debian's fst-dev
// (/usr/include/pluginterfaces/fst/fst.h). This file is the only place that header is included;
// it is wrapped in a namespace so that both descriptions can be compared side by side.
//
// fst.h marks the fields and values it has not established as "unknown" (its FST_UNKNOWN and
// *_UNKNOWN macros). Those are compared where fst.h gives them a place that must match anyway,
// and left out where fst.h's guess is known to differ from what hosts do; each such case is
// named below.
#include "platform/vst2/VstAbi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {
constexpr VstInt32 ourVstVersion = kVstVersion; // fst.h defines kVstVersion as a macro
} // namespace

#define FST_DONT_DEPRECATE_UNKNOWN 1
namespace fst {
#include <pluginterfaces/fst/fst.h>
} // namespace fst

namespace {

struct ValueCase {
    const char* name;
    long long ours;
    long long theirs;
};

#define SAME_VALUE(name)                                                                                     \
    ValueCase {                                                                                              \
        #name, static_cast<long long>(::name), static_cast<long long>(fst::name)                             \
    }

void expectSameValues(std::initializer_list<ValueCase> cases) {
    for (const ValueCase& c : cases) {
        EXPECT_EQ(c.ours, c.theirs) << c.name;
    }
}

#define EXPECT_SAME_OFFSET(ours, theirs, field)                                                              \
    EXPECT_EQ(offsetof(ours, field), offsetof(theirs, field)) << #field
#define EXPECT_OFFSET_AS(ours, ourField, theirs, theirField)                                                 \
    EXPECT_EQ(offsetof(ours, ourField), offsetof(theirs, theirField)) << #ourField " / " #theirField

TEST(VstAbi, ScalarTypesAndMagic) {
    EXPECT_EQ(sizeof(VstInt32), sizeof(fst::VstInt32));
    EXPECT_EQ(sizeof(VstIntPtr), sizeof(fst::VstIntPtr));
    EXPECT_EQ(sizeof(VstIntPtr), sizeof(void*));
    EXPECT_EQ(kEffectMagic, fst::kEffectMagic);
    EXPECT_EQ(kEffectMagic, CCONST('V', 's', 't', 'P'));
    EXPECT_EQ(vstFourCC('N', 'v', 'E', 'f'), CCONST('N', 'v', 'E', 'f'));
    EXPECT_EQ(ourVstVersion, kVstVersion);
}

TEST(VstAbi, EffectRecord) {
    using Theirs = fst::AEffect;
    EXPECT_SAME_OFFSET(AEffect, Theirs, magic);
    EXPECT_SAME_OFFSET(AEffect, Theirs, dispatcher);
    EXPECT_SAME_OFFSET(AEffect, Theirs, process);
    EXPECT_SAME_OFFSET(AEffect, Theirs, setParameter);
    EXPECT_SAME_OFFSET(AEffect, Theirs, getParameter);
    EXPECT_SAME_OFFSET(AEffect, Theirs, numPrograms);
    EXPECT_SAME_OFFSET(AEffect, Theirs, numParams);
    EXPECT_SAME_OFFSET(AEffect, Theirs, numInputs);
    EXPECT_SAME_OFFSET(AEffect, Theirs, numOutputs);
    // fst.h reads flags as a pointer-sized field; ours is 32 bits followed by padding, which
    // AudioEffect keeps zero, so both read the same value on a little-endian machine.
    EXPECT_SAME_OFFSET(AEffect, Theirs, flags);
    EXPECT_EQ(offsetof(AEffect, resvd1) - offsetof(AEffect, flags), sizeof(fst::VstIntPtr));
    EXPECT_SAME_OFFSET(AEffect, Theirs, resvd1);
    EXPECT_SAME_OFFSET(AEffect, Theirs, resvd2);
    EXPECT_SAME_OFFSET(AEffect, Theirs, initialDelay);
    EXPECT_OFFSET_AS(AEffect, realQualities, Theirs, _pad2);
    EXPECT_EQ(offsetof(AEffect, ioRatio) - offsetof(AEffect, realQualities), sizeof(Theirs::_pad2));
    EXPECT_OFFSET_AS(AEffect, ioRatio, Theirs, float1);
    EXPECT_SAME_OFFSET(AEffect, Theirs, object);
    EXPECT_SAME_OFFSET(AEffect, Theirs, user);
    EXPECT_SAME_OFFSET(AEffect, Theirs, uniqueID);
    EXPECT_EQ(offsetof(AEffect, uniqueID), 112u);
    EXPECT_SAME_OFFSET(AEffect, Theirs, version);
    EXPECT_SAME_OFFSET(AEffect, Theirs, processReplacing);
    EXPECT_SAME_OFFSET(AEffect, Theirs, processDoubleReplacing);
    // fst.h ends the record there; ours carries the 56 reserved bytes that follow it.
    EXPECT_EQ(offsetof(AEffect, future), sizeof(Theirs));
    EXPECT_EQ(sizeof(AEffect), sizeof(Theirs) + 56);
}

TEST(VstAbi, EventRecords) {
    EXPECT_SAME_OFFSET(VstEvent, fst::VstEvent, type);
    EXPECT_SAME_OFFSET(VstEvent, fst::VstEvent, byteSize);
    EXPECT_SAME_OFFSET(VstEvent, fst::VstEvent, deltaFrames);
    EXPECT_SAME_OFFSET(VstEvent, fst::VstEvent, flags);
    EXPECT_EQ(offsetof(VstEvent, data), sizeof(fst::VstEvent));

    // fst.h does not know the fields between flags and midiData (it guesses four shorts); their
    // place is fixed by midiData at byte 24 and the record's 32 bytes.
    EXPECT_SAME_OFFSET(VstMidiEvent, fst::VstMidiEvent, type);
    EXPECT_SAME_OFFSET(VstMidiEvent, fst::VstMidiEvent, byteSize);
    EXPECT_SAME_OFFSET(VstMidiEvent, fst::VstMidiEvent, deltaFrames);
    EXPECT_SAME_OFFSET(VstMidiEvent, fst::VstMidiEvent, flags);
    EXPECT_SAME_OFFSET(VstMidiEvent, fst::VstMidiEvent, midiData);
    EXPECT_EQ(sizeof(VstMidiEvent), sizeof(fst::VstMidiEvent));
    EXPECT_EQ(sizeof(VstMidiEvent), sizeof(VstEvent));

    EXPECT_SAME_OFFSET(VstMidiSysexEvent, fst::VstMidiSysexEvent, type);
    EXPECT_SAME_OFFSET(VstMidiSysexEvent, fst::VstMidiSysexEvent, deltaFrames);
    EXPECT_SAME_OFFSET(VstMidiSysexEvent, fst::VstMidiSysexEvent, dumpBytes);
    EXPECT_SAME_OFFSET(VstMidiSysexEvent, fst::VstMidiSysexEvent, resvd1);
    EXPECT_SAME_OFFSET(VstMidiSysexEvent, fst::VstMidiSysexEvent, sysexDump);
    EXPECT_SAME_OFFSET(VstMidiSysexEvent, fst::VstMidiSysexEvent, resvd2);
    EXPECT_EQ(sizeof(VstMidiSysexEvent), sizeof(fst::VstMidiSysexEvent));

    EXPECT_SAME_OFFSET(VstEvents, fst::VstEvents, numEvents);
    EXPECT_OFFSET_AS(VstEvents, reserved, fst::VstEvents, _pad);
    EXPECT_SAME_OFFSET(VstEvents, fst::VstEvents, events);
}

TEST(VstAbi, TimeRecord) {
    using Theirs = fst::VstTimeInfo;
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, samplePos);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, sampleRate);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, nanoSeconds);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, ppqPos);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, tempo);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, barStartPos);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, cycleStartPos);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, cycleEndPos);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, timeSigNumerator);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, timeSigDenominator);
    // fst.h names the next two words currentBar and magic ("made up"); they hold the SMPTE
    // offset and frame rate.
    EXPECT_OFFSET_AS(VstTimeInfo, smpteOffset, Theirs, currentBar);
    EXPECT_OFFSET_AS(VstTimeInfo, smpteFrameRate, Theirs, magic);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, samplesToNextClock);
    EXPECT_SAME_OFFSET(VstTimeInfo, Theirs, flags);
    // fst.h appends its own guess of the SMPTE fields after flags, past the 88 bytes hosts fill
    // in: a plug-in must not read there.
    EXPECT_EQ(sizeof(VstTimeInfo), offsetof(Theirs, smpteFrameRate));
}

TEST(VstAbi, PinRectangleAndKeyRecords) {
    using Theirs = fst::VstPinProperties;
    EXPECT_SAME_OFFSET(VstPinProperties, Theirs, label);
    EXPECT_EQ(sizeof(VstPinProperties::label), sizeof(Theirs::label));
    EXPECT_SAME_OFFSET(VstPinProperties, Theirs, flags);
    EXPECT_SAME_OFFSET(VstPinProperties, Theirs, arrangementType);
    EXPECT_SAME_OFFSET(VstPinProperties, Theirs, shortLabel);
    EXPECT_EQ(sizeof(VstPinProperties::shortLabel), sizeof(Theirs::shortLabel));
    // The 48 reserved bytes that follow are not in fst.h; AudioEffectX never touches them.
    EXPECT_EQ(offsetof(VstPinProperties, future), sizeof(Theirs));
    EXPECT_EQ(sizeof(VstPinProperties), sizeof(Theirs) + 48);

    EXPECT_SAME_OFFSET(ERect, fst::ERect, top);
    EXPECT_SAME_OFFSET(ERect, fst::ERect, left);
    EXPECT_SAME_OFFSET(ERect, fst::ERect, bottom);
    EXPECT_SAME_OFFSET(ERect, fst::ERect, right);
    EXPECT_EQ(sizeof(ERect), sizeof(fst::ERect));

    // Not in fst.h (it leaves the editor's key requests out): the character, then the virtual
    // key and the modifier bytes, padded to 8.
    EXPECT_EQ(offsetof(VstKeyCode, character), 0u);
    EXPECT_EQ(offsetof(VstKeyCode, virt), 4u);
    EXPECT_EQ(offsetof(VstKeyCode, modifier), 5u);
}

TEST(VstAbi, EffectOpcodes) {
    expectSameValues({
        SAME_VALUE(effOpen),
        SAME_VALUE(effClose),
        SAME_VALUE(effSetProgram),
        SAME_VALUE(effGetProgram),
        SAME_VALUE(effSetProgramName),
        SAME_VALUE(effGetProgramName),
        SAME_VALUE(effGetParamLabel),
        SAME_VALUE(effGetParamDisplay),
        SAME_VALUE(effGetParamName),
        SAME_VALUE(effSetSampleRate),
        SAME_VALUE(effSetBlockSize),
        SAME_VALUE(effMainsChanged),
        SAME_VALUE(effEditGetRect),
        SAME_VALUE(effEditOpen),
        SAME_VALUE(effEditClose),
        SAME_VALUE(effEditIdle),
        SAME_VALUE(effIdentify),
        SAME_VALUE(effGetChunk),
        SAME_VALUE(effSetChunk),
        SAME_VALUE(effProcessEvents),
        SAME_VALUE(effCanBeAutomated),
        SAME_VALUE(effString2Parameter),
        SAME_VALUE(effGetProgramNameIndexed),
        SAME_VALUE(effGetInputProperties),
        SAME_VALUE(effGetOutputProperties),
        SAME_VALUE(effGetPlugCategory),
        SAME_VALUE(effSetSpeakerArrangement),
        SAME_VALUE(effGetEffectName),
        SAME_VALUE(effGetVendorString),
        SAME_VALUE(effGetProductString),
        SAME_VALUE(effGetVendorVersion),
        SAME_VALUE(effVendorSpecific),
        SAME_VALUE(effCanDo),
        SAME_VALUE(effGetVstVersion),
        SAME_VALUE(effGetCurrentMidiProgram),
        SAME_VALUE(effGetSpeakerArrangement),
        SAME_VALUE(effShellGetNextPlugin),
        SAME_VALUE(effStartProcess),
        SAME_VALUE(effStopProcess),
        SAME_VALUE(effSetTotalSampleToProcess),
        SAME_VALUE(effSetProcessPrecision),
    });
    // fst.h knows effGetMidiKeyName's number only under a name of its own.
    EXPECT_EQ(effGetMidiKeyName, fst::fst_effGetMidiNoteName);
}

TEST(VstAbi, HostOpcodes) {
    expectSameValues({
        SAME_VALUE(audioMasterAutomate),
        SAME_VALUE(audioMasterVersion),
        SAME_VALUE(audioMasterCurrentId),
        SAME_VALUE(audioMasterWantMidi),
        SAME_VALUE(audioMasterGetTime),
        SAME_VALUE(audioMasterProcessEvents),
        SAME_VALUE(audioMasterTempoAt),
        SAME_VALUE(audioMasterSizeWindow),
        SAME_VALUE(audioMasterGetSampleRate),
        SAME_VALUE(audioMasterGetBlockSize),
        SAME_VALUE(audioMasterGetCurrentProcessLevel),
        SAME_VALUE(audioMasterGetVendorString),
        SAME_VALUE(audioMasterGetProductString),
        SAME_VALUE(audioMasterGetVendorVersion),
        SAME_VALUE(audioMasterCanDo),
        SAME_VALUE(audioMasterBeginEdit),
        SAME_VALUE(audioMasterEndEdit),
    });
}

TEST(VstAbi, FlagsCategoriesAndConstants) {
    expectSameValues({
        SAME_VALUE(effFlagsHasEditor),
        SAME_VALUE(effFlagsCanReplacing),
        SAME_VALUE(effFlagsProgramChunks),
        SAME_VALUE(effFlagsIsSynth),
        SAME_VALUE(effFlagsNoSoundInStop),
        SAME_VALUE(effFlagsCanDoubleReplacing),
        SAME_VALUE(kPlugCategUnknown),
        SAME_VALUE(kPlugCategEffect),
        SAME_VALUE(kPlugCategSynth),
        SAME_VALUE(kPlugCategAnalysis),
        SAME_VALUE(kPlugCategMastering),
        SAME_VALUE(kPlugCategSpacializer),
        SAME_VALUE(kPlugCategRoomFx),
        SAME_VALUE(kPlugSurroundFx),
        SAME_VALUE(kPlugCategRestoration),
        SAME_VALUE(kPlugCategOfflineProcess),
        SAME_VALUE(kPlugCategShell),
        SAME_VALUE(kPlugCategGenerator),
        SAME_VALUE(kPlugCategMaxCount),
        SAME_VALUE(kVstTransportChanged),
        SAME_VALUE(kVstTransportPlaying),
        SAME_VALUE(kVstTransportCycleActive),
        SAME_VALUE(kVstTransportRecording),
        SAME_VALUE(kVstNanosValid),
        SAME_VALUE(kVstPpqPosValid),
        SAME_VALUE(kVstTempoValid),
        SAME_VALUE(kVstBarsValid),
        SAME_VALUE(kVstCyclePosValid),
        SAME_VALUE(kVstTimeSigValid),
        SAME_VALUE(kVstSmpteValid),
        SAME_VALUE(kVstClockValid),
        SAME_VALUE(kVstMidiType),
        SAME_VALUE(kVstSysExType),
        SAME_VALUE(kVstProcessPrecision32),
        SAME_VALUE(kVstProcessPrecision64),
        SAME_VALUE(kVstProcessLevelUnknown),
        SAME_VALUE(kVstProcessLevelRealtime),
        SAME_VALUE(kVstProcessLevelOffline),
        SAME_VALUE(kVstMaxParamStrLen),
        SAME_VALUE(kVstMaxLabelLen),
        SAME_VALUE(kVstMaxShortLabelLen),
    });
    // fst.h counts the program name's terminator in kVstMaxProgNameLen; ours does not. Its vendor
    // and product lengths (128) are a host's safety margin, not the interface's: our plug-ins
    // write at most 64 bytes there and lend hosts 256 bytes for theirs.
    EXPECT_EQ(kVstMaxProgNameLen + 1, fst::kVstMaxProgNameLen);
}

} // namespace
