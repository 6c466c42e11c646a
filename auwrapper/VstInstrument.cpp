/*
 * Wraps one VST effect made from a shared ModuleHandle. createEffect calls the bundle's entry with
 * the host callback and points the effect's user field at the owning VstAU; the static host
 * callback reads that field to route automation, time, window-size and edit-gesture requests back
 * to the unit. MIDI passes through a ring whose two indices are published with acquire and
 * release: queueMidiEvent writes it, and process sends the due events just before the effect
 * renders. loadVstInstrument reports through error how far it got, and closeEffect closes the
 * effect and drops the module reference under the module lock.
 */
#include "auwrapper/VstInstrument.h"

#include "auwrapper/VstAU.h"
#include "auwrapper/VstFolders.h"

#include <cstring>

namespace {

VstMidiEvent emptyMidiEvent() {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    return e;
}

} // namespace

VstInstrument::VstInstrument(ModuleHandle::Ptr m) : module(std::move(m)) {
    ring.fill(emptyMidiEvent());
}

VstInstrument::~VstInstrument() {
    closeEffect();
}

bool VstInstrument::createEffect(audioMasterCallback hostCallback, VstAU* unit) {
    effect = nullptr;
    if (module != nullptr && module->main != nullptr) {
        // The entry runs with the bundle's resource map current, and the previous map is restored
        // after it.
        const mac::ResFileRefNum previous = mac::CurResFile();
        mac::UseResFile(module->resFile);
        effect = module->main(hostCallback);
        mac::UseResFile(previous);
        if (effect != nullptr) {
            effect->user = unit;
        }
    }
    return effect != nullptr;
}

std::int64_t VstInstrument::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect != nullptr ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : -1;
}

VstInt32 VstInstrument::getNumParameters() const {
    return effect != nullptr ? effect->numParams : 0;
}

float VstInstrument::getParameter(VstInt32 index) const {
    return effect != nullptr ? effect->getParameter(effect, index) : 0.0f;
}

void VstInstrument::setParameter(VstInt32 index, float value) {
    if (effect != nullptr) {
        effect->setParameter(effect, index, value);
    }
}

void VstInstrument::queueMidiEvent(int status, int channel, int data1, int data2, int frameOffset) {
    const std::int32_t write = writeIndex.load(std::memory_order_relaxed);
    // One slot always stays empty so that a full ring differs from an empty one, so at most
    // capacity minus one events wait.
    const std::int32_t next = (write + 1) % capacity;
    if (next == readIndex.load(std::memory_order_acquire)) {
        return; // full: the newest event is dropped, the pending ones stay
    }
    VstMidiEvent& e = ring[static_cast<std::size_t>(write)];
    e = emptyMidiEvent();
    e.deltaFrames = frameOffset;
    // Status and channel are added, so status comes with its low four bits clear: 0x90 with
    // channel 3 gives 0x93.
    e.midiData[0] = static_cast<char>(status + channel);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    writeIndex.store(next, std::memory_order_release);
}

void VstInstrument::sendQueuedMidiEvents(int frames) {
    const std::int32_t read = readIndex.load(std::memory_order_relaxed);
    const std::int32_t write = writeIndex.load(std::memory_order_acquire);
    // Adding capacity keeps the difference positive after the write index wraps. With capacity 8,
    // read 6 and write 2, four events wait.
    const std::int32_t pending = (write - read + capacity) % capacity;
    if (pending == 0) {
        return;
    }
    const auto at = [this, read](std::int32_t k) -> VstMidiEvent& {
        return ring[static_cast<std::size_t>((read + k) % capacity)];
    };
    // The due events, oldest first, each in a list of its own.
    for (std::int32_t k = 0; k < pending; ++k) {
        VstMidiEvent& e = at(k);
        // An event is due when its offset falls inside this block of frames.
        if (e.deltaFrames < frames) {
            VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<VstEvent*>(&e);
            dispatch(effProcessEvents, 0, 0, &list, 0.0f);
        }
    }
    // The others move to the end of the pending range, in their order, one block closer; the
    // read index then skips what was sent.
    std::int32_t kept = pending;
    // Walking back from the newest, each kept event goes into the highest free slot of the pending
    // range. With offsets 10, 600 and 700 in a 512-frame block, the first is sent, the others
    // become 88 and 188 in slots 1 and 2, and read advances by 1.
    for (std::int32_t k = pending - 1; k >= 0; --k) {
        VstMidiEvent& e = at(k);
        if (e.deltaFrames >= frames) {
            --kept;
            VstMidiEvent moved = e;
            moved.deltaFrames -= frames;
            at(kept) = moved;
        }
    }
    readIndex.store((read + kept) % capacity, std::memory_order_release);
}

void VstInstrument::process(float* input0, float* input1, float* output0, float* output1, int frames) {
    if (effect == nullptr) {
        // Without an effect the queue is emptied, so waiting events do not pile up.
        readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
        return;
    }
    inputs[0] = input0;
    inputs[1] = input1;
    outputs[0] = output0;
    outputs[1] = output1;
    sendQueuedMidiEvents(frames);
    effect->process(effect, inputs, outputs, frames);
}

void VstInstrument::closeEffect() {
    const juce::ScopedLock scoped(lock);
    // Only a record that still carries the effect marker is closed. Any exception thrown while
    // closing is swallowed, so the module is still released below.
    if (effect != nullptr && effect->magic == kEffectMagic) {
        try {
            if (module != nullptr && module->resFile != 0) {
                mac::UseResFile(module->resFile);
            }
            dispatch(effEditClose, 0, 0, nullptr, 0.0f);
            dispatch(effClose, 0, 0, nullptr, 0.0f);
        } catch (...) {
        }
    }
    {
        // The reference is dropped under the module list's lock, so a concurrent
        // findOrCreateModule never returns a handle that is being destroyed.
        const juce::ScopedLock modules(ModuleHandle::getLock());
        module = nullptr;
    }
    effect = nullptr;
}

VstIntPtr vsthost::audioMasterCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                       void* ptr, float opt) {
    switch (opcode) {
    case audioMasterVersion:
        return 7;
    case audioMasterCurrentId:
        return vstFourCC('P', 'F', 'S', 'H');
    case audioMasterGetVendorString:
        if (ptr != nullptr) {
            std::memcpy(ptr, "PelmoraAudioUnit", sizeof("PelmoraAudioUnit"));
        }
        return 0;
    case audioMasterCanDo:
        return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? 1 : 0;
    case audioMasterAutomate:
    case audioMasterGetTime:
    case audioMasterSizeWindow:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
        auto* unit = effect != nullptr ? static_cast<VstAU*>(effect->user) : nullptr;
        const VstIntPtr answer =
            unit != nullptr ? unit->handleHostCallback(opcode, index, value, ptr, opt) : VstIntPtr{0};
        // Only time and window-size requests pass the unit's answer through; the others answer 0
        // whatever the unit returned.
        return opcode == audioMasterGetTime || opcode == audioMasterSizeWindow ? answer : 0;
    }
    default:
        return 0;
    }
}

VstInstrument* vsthost::loadVstInstrument(const char* bundleName, ::audioMasterCallback hostCallback,
                                          VstAU* unit, int& error) {
    // error stays 1 while the bundle is not found or does not open, becomes 2 when no effect is
    // made, and 0 on success. With 2 the instrument is still returned, holding the module but no
    // effect.
    error = 1;
    const std::string path = findVstBundle(bundleName);
    if (path.empty()) {
        return nullptr;
    }
    ModuleHandle::Ptr module = ModuleHandle::findOrCreateModule(juce::File(path));
    if (module == nullptr) {
        return nullptr;
    }
    error = 2;
    auto* instrument = new VstInstrument(std::move(module));
    if (instrument->createEffect(hostCallback, unit)) {
        error = 0;
    }
    return instrument;
}
