// AudioEffect, AudioEffectX and AEffEditor as a host reaches them: requests through the effect
// record's dispatcher land in the right operation with the right arguments, texts written for the
// host never pass the host's buffer, and the host services send the right requests.
#include "FakeHost.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/VstText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fluxtest::FakeHost;

// Test editor that counts what the dispatcher asks of it. The effect owns the editor it is given,
// so the tests read the counters on this object while it is alive and read the static destruction
// count after it is gone.
class ProbeEditor : public AEffEditor {
public:
    explicit ProbeEditor(AudioEffect* effect) : AEffEditor(effect) {}
    // Static because the editor is deleted by the effect, not by the test: after
    // setEditor(nullptr) or effClose this count is the only trace left.
    ~ProbeEditor() override { ++destroyed; }

    // Hands out the address of its own member, so the pointer the host receives stays valid only
    // as long as this editor exists.
    bool getRect(ERect** r) override {
        *r = &rect;
        return true;
    }
    bool open(void* parent) override {
        // The base call must run, because parent() and isOpen() read the state it sets.
        AEffEditor::open(parent);
        return true;
    }
    void idle() override { ++idles; }
    void top() override { ++tops; }
    bool onKeyDown(VstKeyCode& key) override {
        lastKey = key;
        // Reports the key as handled only for the delete key, so the tests can tell a handled key
        // (1) from an ignored one (0) through the dispatcher.
        return key.virt == VKEY_DELETE;
    }
    bool onKeyUp(VstKeyCode& key) override {
        lastKey = key;
        ++keyUps;
        return true;
    }
    bool setKnobMode(VstInt32 mode) override {
        knobMode = mode;
        return true;
    }
    void* parent() const { return systemWindow; }

    static inline int destroyed = 0;
    ERect rect{0, 0, 646, 1016};
    int idles = 0, tops = 0, keyUps = 0;
    VstInt32 knobMode = -1;
    VstKeyCode lastKey{};
};

// Test effect whose overrides record their arguments or answer with fixed values. This lets each
// dispatcher test check that an opcode reached the right operation with index, value, ptr and opt
// unchanged.
class Probe : public AudioEffectX {
public:
    // One program and four parameters unless a test asks otherwise. The program count decides
    // which effSetProgram values are ignored.
    explicit Probe(audioMasterCallback master, VstInt32 programs = 1, VstInt32 params = 4)
        : AudioEffectX(master, programs, params) {}
    ~Probe() override { ++destroyed; }

    void open() override { note("open"); }
    void close() override { note("close"); }
    void suspend() override { note("suspend"); }
    void resume() override { note("resume"); }
    void setProgram(VstInt32 program) override {
        AudioEffectX::setProgram(program);
        note("program " + std::to_string(program));
    }
    void setParameter(VstInt32 index, float value) override {
        // at() throws std::out_of_range for an index of 8 or more, because values holds 8 entries
        // whatever numParams says.
        values.at(static_cast<std::size_t>(index)) = value;
        note("set " + std::to_string(index));
    }
    float getParameter(VstInt32 index) override { return values.at(static_cast<std::size_t>(index)); }

    void setProgramName(char* name) override { received = name; }
    void getProgramName(char* name) override { answer(name); }
    void getParameterLabel(VstInt32, char* text) override { answer(text); }
    void getParameterDisplay(VstInt32, char* text) override { answer(text); }
    void getParameterName(VstInt32 index, char* text) override {
        lastIndex = index;
        answer(text);
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override {
        lastCategory = category;
        lastIndex = index;
        answer(text);
        return index == 0;
    }
    bool getEffectName(char* text) override { return answer(text); }
    bool getVendorString(char* text) override { return answer(text); }
    bool getProductString(char* text) override { return answer(text); }

    VstInt32 getChunk(void** data, bool isPreset) override {
        lastPreset = isPreset;
        *data = chunk.data();
        return static_cast<VstInt32>(chunk.size());
    }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
        lastPreset = isPreset;
        const auto* bytes = static_cast<const char*>(data);
        // A null pointer is recorded as "(null)" so a test can tell it from an empty chunk. With
        // the checks in ChunkRequests, only a null pointer with size 0 gets this far.
        received = bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(byteSize)) : "(null)";
        ++chunksSet;
        return 0;
    }
    VstInt32 processEvents(VstEvents* events) override {
        lastEvents = events;
        return 1;
    }
    VstInt32 canDo(char* text) override {
        received = text;
        return std::strcmp(text, "receiveVstEvents") == 0 ? 1 : -1;
    }
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
        vendorArgs = fluxtest::HostCall{0, index, value, ptr, opt};
        return 42;
    }
    bool getOutputProperties(VstInt32 index, VstPinProperties* pin) override {
        if (index != 0) {
            return false;
        }
        // Fills both labels to the brim, terminator left out: the dispatcher must end them.
        std::memset(pin->label, 'L', sizeof(pin->label));
        std::memset(pin->shortLabel, 'S', sizeof(pin->shortLabel));
        pin->flags = kVstPinIsActive | kVstPinIsStereo;
        return true;
    }
    bool copyProgram(VstInt32 destination) override { return destination == 0; }
    float getVu() override { return 0.5f; }
    void processReplacing(float**, float**, VstInt32) override {}

    static inline int destroyed = 0;
    // Stays null in most tests, and note() then drops the entry; a test points it at a local
    // vector to record the order of calls.
    std::vector<std::string>* journal = nullptr;
    std::vector<float> values = std::vector<float>(8, 0.0f);
    // The text every text getter writes, deliberately up to the full scratch size rather than the
    // host's size.
    std::string text = "Level";
    std::string received;
    std::string chunk = "chunk-bytes";
    bool lastPreset = false;
    int chunksSet = 0;
    VstInt32 lastIndex = -1, lastCategory = -1;
    VstEvents* lastEvents = nullptr;
    fluxtest::HostCall vendorArgs{};

private:
    void note(const std::string& what) {
        if (journal != nullptr) {
            journal->push_back(what);
        }
    }
    bool answer(char* out) const {
        // Writes as much as kTextScratchBytes allows, so any cut down to the smaller host buffer
        // has to come from the dispatcher.
        vst2::copyText(out, text.c_str(), vst2::kTextScratchBytes);
        return true;
    }
};

// Goes through the AEffect record's dispatcher function pointer, as a host would, rather than
// calling the C++ method directly.
VstIntPtr dispatch(AudioEffect& effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f) {
    AEffect* e = effect.getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

TEST(EffectRecord, DeclaresWhatTheSettersSay) {
    FakeHost host;
    Probe probe(FakeHost::callback, 3, 7);
    AEffect* e = probe.getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->object, &probe);
    EXPECT_EQ(e->numPrograms, 3);
    EXPECT_EQ(e->numParams, 7);
    // The test expects one input, two outputs and no flags before any setter runs.
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, 0);

    probe.setNumInputs(2);
    probe.setNumOutputs(4);
    probe.isSynth();
    probe.programsAreChunks();
    probe.canProcessReplacing();
    probe.canMono();
    // hasVu(false) adds no flag; the expected set below contains only the four flags the other
    // setters add.
    probe.hasVu(false);
    probe.setUniqueID(vstFourCC('F', 'g', 'T', 's'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 4);
    // 'F', 'g', 'T' and 's' are 0x46, 0x67, 0x54 and 0x73, packed first character highest.
    EXPECT_EQ(e->uniqueID, 0x46675473);
    EXPECT_EQ(e->flags, effFlagsIsSynth | effFlagsProgramChunks | effFlagsCanReplacing | effFlagsCanMono);

    // Hosts that read flags pointer-wide see the padding after it: it must stay zero, as must
    // the reserved tail.
    VstInt32 padding = -1;
    // Reads the four bytes right after the 32-bit flags field, which AbiTest shows a host may read
    // as part of a pointer-wide flags value.
    std::memcpy(&padding, reinterpret_cast<const char*>(e) + offsetof(AEffect, flags) + sizeof(VstInt32),
                sizeof(padding));
    EXPECT_EQ(padding, 0);
    EXPECT_EQ(std::string(e->future, sizeof(e->future)), std::string(sizeof(e->future), '\0'));

    ProbeEditor::destroyed = 0;
    probe.setEditor(new ProbeEditor(&probe));
    EXPECT_EQ(e->flags & effFlagsHasEditor, effFlagsHasEditor);
    // Clearing the editor removes the flag and deletes the previous editor, as the destruction
    // count of 1 shows.
    probe.setEditor(nullptr);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(ProbeEditor::destroyed, 1);
}

// Each text request with the size of the buffer hosts allocate for it. The buffers are exactly
// that size on the heap, so AddressSanitizer sees any byte written past them.
TEST(Dispatcher, TextsAreCutToTheHostBuffer) {
    struct Case {
        VstInt32 opcode;
        // The size of the buffer a host allocates for this request, so the longest text that fits
        // is one byte shorter.
        std::size_t hostBytes;
    };
    const Case cases[] = {
        {effGetParamName, 24},     {effGetParamLabel, 24},         {effGetParamDisplay, 24},
        {effGetProgramName, 25},   {effGetEffectName, 32},         {effGetVendorString, 64},
        {effGetProductString, 64}, {effGetProgramNameIndexed, 25},
    };
    FakeHost host;
    Probe probe(FakeHost::callback);
    for (const Case& c : cases) {
        // A short text that fits every buffer and a 300-byte text that overflows all of them. Each
        // must come back cut to hostBytes - 1 characters and terminated.
        for (const std::string& text : {std::string("Level"), std::string(300, 'a')}) {
            probe.text = text;
            auto buffer = std::make_unique<char[]>(c.hostBytes);
            // The '#' fill means a missing terminator would make std::string read past the buffer,
            // where AddressSanitizer reports it.
            std::memset(buffer.get(), '#', c.hostBytes);
            dispatch(probe, c.opcode, 0, 0, buffer.get());
            EXPECT_EQ(std::string(buffer.get()), text.substr(0, c.hostBytes - 1))
                << "opcode " << c.opcode << ", text of " << text.size();
        }
    }

    // The indexed program name passes category (value) and program (index) apart.
    char name[25] = {};
    // Category 3 travels in value and program 0 in index. The result is 1 because the override
    // answers true only for program 0.
    EXPECT_EQ(dispatch(probe, effGetProgramNameIndexed, 0, 3, name), 1);
    EXPECT_EQ(probe.lastCategory, 3);
    // Program 1 makes the override answer false, so the dispatcher returns 0.
    EXPECT_EQ(dispatch(probe, effGetProgramNameIndexed, 1, 0, name), 0);
    EXPECT_EQ(probe.lastIndex, 1);
    dispatch(probe, effGetParamName, 17, 0, name);
    EXPECT_EQ(probe.lastIndex, 17);
}

TEST(Dispatcher, HostTextsReachTheOperationsBounded) {
    FakeHost host;
    Probe probe(FakeHost::callback);
    std::string longName(1000, 'n');
    dispatch(probe, effSetProgramName, 0, 0, longName.data());
    // A host text longer than the scratch buffer reaches setProgramName cut to kTextScratchBytes -
    // 1 characters.
    EXPECT_EQ(probe.received, std::string(vst2::kTextScratchBytes - 1, 'n'));

    char yes[] = "receiveVstEvents";
    char no[] = "sendVstEvents";
    EXPECT_EQ(dispatch(probe, effCanDo, 0, 0, yes), 1);
    EXPECT_EQ(probe.received, "receiveVstEvents");
    EXPECT_EQ(dispatch(probe, effCanDo, 0, 0, no), -1);
    probe.received.clear();
    // A null text is answered with 0 without reaching canDo, which is why received stays empty.
    EXPECT_EQ(dispatch(probe, effCanDo, 0, 0, nullptr), 0);
    EXPECT_EQ(probe.received, "");
}

TEST(Dispatcher, RoutesLifecycleProgramAndProcessingRequests) {
    FakeHost host;
    Probe probe(FakeHost::callback);
    std::vector<std::string> journal;
    probe.journal = &journal;

    dispatch(probe, effOpen);
    dispatch(probe, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(probe, effSetBlockSize, 0, 256);
    dispatch(probe, effMainsChanged, 0, 1);
    dispatch(probe, effMainsChanged, 0, 0);
    dispatch(probe, effSetProgram, 0, 0);
    // With one program, only index 0 is valid, so 1 and -1 leave the journal unchanged.
    dispatch(probe, effSetProgram, 0, 1);  // one program only: ignored
    dispatch(probe, effSetProgram, 0, -1); // ignored
    // effMainsChanged with value 1 maps to resume and with 0 to suspend. The sample rate and block
    // size requests change state without journal entries.
    EXPECT_EQ(journal, (std::vector<std::string>{"open", "resume", "suspend", "program 0"}));
    EXPECT_EQ(probe.getSampleRate(), 48000.0f);
    EXPECT_EQ(probe.getBlockSize(), 256);
    EXPECT_EQ(dispatch(probe, effGetProgram), 0);

    VstEvents events{};
    EXPECT_EQ(dispatch(probe, effProcessEvents, 0, 0, &events), 1);
    EXPECT_EQ(probe.lastEvents, &events);

    int marker = 0;
    EXPECT_EQ(dispatch(probe, effVendorSpecific, vstFourCC('P', 'l', 'm', 'X'), 25, &marker, 25.0f), 42);
    EXPECT_EQ(probe.vendorArgs.index, vstFourCC('P', 'l', 'm', 'X'));
    EXPECT_EQ(probe.vendorArgs.value, 25);
    EXPECT_EQ(probe.vendorArgs.ptr, &marker);
    EXPECT_EQ(probe.vendorArgs.opt, 25.0f);

    // getVu's 0.5 is scaled by 32767 and truncated, giving 16383.
    EXPECT_EQ(dispatch(probe, effGetVu), 16383);
    EXPECT_EQ(dispatch(probe, effGetVstVersion), kVstVersion);
    // The category answer follows the flags: unknown until isSynth() sets the synth flag, synth
    // afterwards.
    EXPECT_EQ(dispatch(probe, effGetPlugCategory), kPlugCategUnknown);
    probe.isSynth();
    EXPECT_EQ(dispatch(probe, effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(dispatch(probe, effCopyProgram, 0), 1);
    EXPECT_EQ(dispatch(probe, effCopyProgram, 1), 0);
    // The next three results come from the base class, since Probe does not override those
    // operations.
    EXPECT_EQ(dispatch(probe, effCanBeAutomated, 3), 1);
    EXPECT_EQ(dispatch(probe, effGetCurrentMidiProgram, 0), -1);
    EXPECT_EQ(dispatch(probe, effGetMidiKeyName, 0), 0);
    EXPECT_EQ(dispatch(probe, effIdentify), vstFourCC('N', 'v', 'E', 'f'));
    // An opcode the dispatcher does not know is answered with 0.
    EXPECT_EQ(dispatch(probe, 9999), 0);
    // The record's getParameter and setParameter pointers reach Probe's overrides directly,
    // without the dispatcher.
    EXPECT_EQ(probe.getAeffect()->getParameter(probe.getAeffect(), 0), 0.0f);
    probe.getAeffect()->setParameter(probe.getAeffect(), 2, 0.75f);
    EXPECT_EQ(probe.getParameter(2), 0.75f);
}

TEST(Dispatcher, ChunkRequests) {
    FakeHost host;
    Probe probe(FakeHost::callback);
    void* data = nullptr;
    // The size of "chunk-bytes" is 11. Index 0 passes isPreset as false and index 1 as true.
    EXPECT_EQ(dispatch(probe, effGetChunk, 0, 0, &data), static_cast<VstIntPtr>(probe.chunk.size()));
    EXPECT_EQ(data, probe.chunk.data());
    EXPECT_FALSE(probe.lastPreset);
    dispatch(probe, effGetChunk, 1, 0, &data);
    EXPECT_TRUE(probe.lastPreset);
    // With no place to store the data pointer, the request returns 0.
    EXPECT_EQ(dispatch(probe, effGetChunk, 0, 0, nullptr), 0);

    char bytes[] = "abc";
    // value carries the byte count, so "abc" arrives as its 3 bytes without the terminator.
    dispatch(probe, effSetChunk, 0, 3, bytes);
    EXPECT_EQ(probe.received, "abc");
    EXPECT_FALSE(probe.lastPreset);
    dispatch(probe, effSetChunk, 1, 3, bytes);
    EXPECT_TRUE(probe.lastPreset);
    // No data but a size: not passed on. No data and no size: passed on (an empty state).
    dispatch(probe, effSetChunk, 0, 5, nullptr);
    // A null pointer with a nonzero size never reaches setChunk, so the count stays at the two
    // earlier calls.
    EXPECT_EQ(probe.chunksSet, 2);
    dispatch(probe, effSetChunk, 0, 0, nullptr);
    EXPECT_EQ(probe.chunksSet, 3);
}

TEST(Dispatcher, PinPropertiesWriteOnlyTheDefinedPart) {
    FakeHost host;
    Probe probe(FakeHost::callback);
    // A host that allocates the record without its reserved tail.
    constexpr std::size_t defined = offsetof(VstPinProperties, future);
    // The buffer is exactly the defined part of the record, so writing into the reserved tail
    // would overflow it.
    auto buffer = std::make_unique<char[]>(defined);
    std::memset(buffer.get(), 0, defined);
    // Preset so the test can confirm that a field the override leaves alone is not cleared by the
    // dispatcher.
    VstInt32 arrangement = 7;
    std::memcpy(buffer.get() + offsetof(VstPinProperties, arrangementType), &arrangement,
                sizeof(arrangement));

    EXPECT_EQ(dispatch(probe, effGetOutputProperties, 0, 0, buffer.get()), 1);
    const char* label = buffer.get() + offsetof(VstPinProperties, label);
    const char* shortLabel = buffer.get() + offsetof(VstPinProperties, shortLabel);
    // Each label comes back one byte short of its full length, because the last byte is given to
    // the terminator.
    EXPECT_EQ(std::string(label), std::string(kVstMaxLabelLen - 1, 'L'));
    EXPECT_EQ(std::string(shortLabel), std::string(kVstMaxShortLabelLen - 1, 'S'));
    VstInt32 flags = 0;
    std::memcpy(&flags, buffer.get() + offsetof(VstPinProperties, flags), sizeof(flags));
    std::memcpy(&arrangement, buffer.get() + offsetof(VstPinProperties, arrangementType),
                sizeof(arrangement));
    EXPECT_EQ(flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(arrangement, 7);

    const std::string before(buffer.get(), defined);
    // Failed requests, whether an index the override rejects or input properties Probe does not
    // override, return 0 and leave the buffer byte for byte unchanged.
    EXPECT_EQ(dispatch(probe, effGetOutputProperties, 1, 0, buffer.get()), 0);
    EXPECT_EQ(dispatch(probe, effGetInputProperties, 0, 0, buffer.get()), 0);
    EXPECT_EQ(std::string(buffer.get(), defined), before);
}

TEST(Dispatcher, EditorRequests) {
    FakeHost host;
    Probe probe(FakeHost::callback);
    ERect* rect = nullptr;
    // With no editor, rectangle, open and key requests are all answered with 0.
    EXPECT_EQ(dispatch(probe, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(probe, effEditOpen, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(probe, effEditKeyDown, 'a', VKEY_DELETE), 0);

    auto* editor = new ProbeEditor(&probe);
    probe.setEditor(editor);
    EXPECT_EQ(editor->getEffect(), &probe);
    EXPECT_EQ(dispatch(probe, effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect, &editor->rect);

    int parentWindow = 0;
    // The parent window passed in ptr reaches AEffEditor::open, which is how parent() and isOpen()
    // see it.
    EXPECT_EQ(dispatch(probe, effEditOpen, 0, 0, &parentWindow), 1);
    EXPECT_EQ(editor->parent(), &parentWindow);
    EXPECT_TRUE(editor->isOpen());
    dispatch(probe, effEditIdle);
    dispatch(probe, effEditIdle);
    dispatch(probe, effEditTop);
    EXPECT_EQ(editor->idles, 2);
    EXPECT_EQ(editor->tops, 1);

    // Key requests carry the character in index, the virtual key in value and the modifier bits in
    // opt.
    EXPECT_EQ(dispatch(probe, effEditKeyDown, 0, VKEY_DELETE, nullptr, MODIFIER_SHIFT), 1);
    EXPECT_EQ(editor->lastKey.character, 0);
    EXPECT_EQ(editor->lastKey.virt, VKEY_DELETE);
    EXPECT_EQ(editor->lastKey.modifier, MODIFIER_SHIFT);
    EXPECT_EQ(dispatch(probe, effEditKeyDown, 'q', 0), 0);
    EXPECT_EQ(editor->lastKey.character, 'q');
    // An opt value that is no valid modifier byte arrives as no modifiers at all, and key up is
    // always handled by this editor.
    EXPECT_EQ(dispatch(probe, effEditKeyUp, 'q', 0, nullptr, 1.0e9f), 1); // nonsense modifiers: none
    EXPECT_EQ(editor->lastKey.modifier, 0);
    EXPECT_EQ(editor->keyUps, 1);
    // The knob mode travels in value.
    EXPECT_EQ(dispatch(probe, effSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(editor->knobMode, 2);

    dispatch(probe, effEditClose);
    EXPECT_FALSE(editor->isOpen());
}

TEST(Dispatcher, CloseDeletesTheEffectAndItsEditor) {
    FakeHost host;
    Probe::destroyed = 0;
    ProbeEditor::destroyed = 0;
    std::vector<std::string> journal;
    // Created on the heap and never deleted by the test, because effClose deletes the effect
    // together with its editor.
    auto* probe = new Probe(FakeHost::callback);
    probe->journal = &journal;
    probe->setEditor(new ProbeEditor(probe));
    AEffect* e = probe->getAeffect();
    // close() runs first, as the journal shows, then both destructors run. The record must not be
    // touched after this call.
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(journal, std::vector<std::string>{"close"});
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(ProbeEditor::destroyed, 1);
}

TEST(Dispatcher, ExceptionsDoNotReachTheHost) {
    struct Thrower : Probe {
        using Probe::Probe;
        // Throws from inside a dispatched request; the dispatcher has to catch it and answer 0.
        VstInt32 canDo(char*) override { throw std::runtime_error("plug-in fault"); }
    };
    FakeHost host;
    Thrower thrower(FakeHost::callback);
    char text[] = "receiveVstEvents";
    EXPECT_EQ(dispatch(thrower, effCanDo, 0, 0, text), 0);
}

TEST(HostServices, ReachTheHostCallback) {
    FakeHost host;
    Probe probe(FakeHost::callback);
    std::vector<std::string> journal;
    probe.journal = &journal;
    host.journal = &journal;

    probe.setParameterAutomated(2, 0.25f);
    // setParameterAutomated stores the value through setParameter before it tells the host, and it
    // passes index and value in index and opt.
    EXPECT_EQ(journal, (std::vector<std::string>{"set 2", "host " + std::to_string(audioMasterAutomate)}));
    EXPECT_EQ(probe.getParameter(2), 0.25f);
    ASSERT_NE(host.last(audioMasterAutomate), nullptr);
    EXPECT_EQ(host.last(audioMasterAutomate)->index, 2);
    EXPECT_EQ(host.last(audioMasterAutomate)->opt, 0.25f);
    EXPECT_EQ(host.last(audioMasterAutomate)->ptr, nullptr);

    EXPECT_TRUE(probe.beginEdit(5));
    EXPECT_TRUE(probe.endEdit(5));
    EXPECT_EQ(host.last(audioMasterBeginEdit)->index, 5);
    EXPECT_EQ(host.last(audioMasterEndEdit)->index, 5);

    EXPECT_TRUE(probe.sizeWindow(1016, 646));
    EXPECT_EQ(host.last(audioMasterSizeWindow)->index, 1016);
    EXPECT_EQ(host.last(audioMasterSizeWindow)->value, 646);
    host.serviceAnswer = 0;
    // serviceAnswer 0 makes the host answer no, and each service then returns false, while the
    // request is still sent once.
    EXPECT_FALSE(probe.sizeWindow(1016, 646));
    EXPECT_FALSE(probe.updateDisplay());
    EXPECT_FALSE(probe.ioChanged());
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 1);
    EXPECT_EQ(host.count(audioMasterIOChanged), 1);

    probe.wantEvents();
    EXPECT_EQ(host.last(audioMasterWantMidi)->value, 1);

    EXPECT_EQ(probe.getTimeInfo(kVstTempoValid), nullptr);
    VstTimeInfo time{};
    host.timeInfo = &time;
    EXPECT_EQ(probe.getTimeInfo(kVstPpqPosValid | kVstTempoValid | kVstTransportPlaying), &time);
    // kVstTransportPlaying, kVstPpqPosValid and kVstTempoValid are 0x2, 0x200 and 0x400, which OR
    // together to 0x602.
    EXPECT_EQ(host.last(audioMasterGetTime)->value, 0x602);

    EXPECT_EQ(probe.getMasterVersion(), kVstVersion);
    host.version = 0;
    // A host that reports version 0 is taken as version 1.
    EXPECT_EQ(probe.getMasterVersion(), 1);
    host.currentId = 1234;
    EXPECT_EQ(probe.getCurrentUniqueId(), 1234);
    probe.masterIdle();
    EXPECT_EQ(host.count(audioMasterIdle), 1);
}

TEST(HostServices, HostStringsAreCutToTheCallersBuffer) {
    FakeHost host;
    Probe probe(FakeHost::callback);
    host.vendor = std::string(120, 'v');
    host.product = "Logic Pro";
    // The buffer is exactly kHostVendorBytes on the heap, so the 120-byte vendor string must be
    // cut to fit, and any overrun shows under AddressSanitizer.
    auto vendor = std::make_unique<char[]>(vst2::kHostVendorBytes);
    EXPECT_TRUE(probe.getHostVendorString(vendor.get()));
    EXPECT_EQ(std::string(vendor.get()), std::string(vst2::kHostVendorBytes - 1, 'v'));
    char product[vst2::kHostProductBytes];
    EXPECT_TRUE(probe.getHostProductString(product));
    EXPECT_STREQ(product, "Logic Pro");

    host.answersStrings = false; // a host that writes nothing
    std::memset(product, 'x', sizeof(product));
    // When the host writes nothing, the caller's buffer is emptied and the call reports false, so
    // stale bytes never pass for an answer.
    EXPECT_FALSE(probe.getHostProductString(product));
    EXPECT_STREQ(product, "");
}

TEST(HostServices, TheAudioUnitWrapperIsRecognisedAtConstruction) {
    struct Case {
        const char* vendor;
        bool audioUnit;
    };
    // Only the first vendor string is recognised; the same string with an extra character, a
    // shorter string and the empty string are not.
    for (const Case c : {Case{"PelmoraAudioUnit", true}, Case{"PelmoraAudioUnitX", false},
                         Case{"Pelmora", false}, Case{"", false}}) {
        FakeHost host;
        host.vendor = c.vendor;
        Probe probe(FakeHost::callback);
        EXPECT_EQ(probe.isHostAudioUnit(), c.audioUnit) << c.vendor;
        // Construction asks the host exactly one thing, its vendor string, once.
        EXPECT_EQ(host.count(audioMasterGetVendorString), 1);
        EXPECT_EQ(host.calls.size(), 1u); // nothing else is asked at construction
    }

    // Without a host nothing is asked and every service answers "no".
    Probe alone(nullptr);
    EXPECT_FALSE(alone.isHostAudioUnit());
    EXPECT_FALSE(alone.beginEdit(0));
    EXPECT_FALSE(alone.sizeWindow(10, 10));
    EXPECT_EQ(alone.getTimeInfo(kVstTempoValid), nullptr);
    char vendor[vst2::kHostVendorBytes] = "stale";
    EXPECT_FALSE(alone.getHostVendorString(vendor));
    EXPECT_STREQ(vendor, "");
    // Without a host, the value is still stored; only the notification is skipped.
    alone.setParameterAutomated(1, 0.5f);
    EXPECT_EQ(alone.getParameter(1), 0.5f);
}

} // namespace
