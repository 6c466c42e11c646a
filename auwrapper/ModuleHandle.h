// ModuleHandle: one loaded VST bundle and its entry function, shared by every instrument of the
// process that loads the same bundle (counted references; the last one unloads the bundle).
#pragma once

#include "platform/mac/Bundle.h"
#include "platform/vst2/VstAbi.h"

#include <juce_core/juce_core.h>

class ModuleHandle : public juce::ReferenceCountedObject {
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModuleHandle>;
    /// The bundle's entry: takes the host callback, answers the effect record or null.
    using MainCall = AEffect* (*)(audioMasterCallback);

    /// Joins the list of active handles.
    explicit ModuleHandle(const juce::File& file);
    /// Leaves the list, then closes the bundle.
    ~ModuleHandle() override;

    /// Opens the bundle: a folder ending in ".vst" whose executable loads and exports
    /// "main_macho" or "VSTPluginMain". False (nothing left open) otherwise.
    bool open();
    /// Closes what open opened.
    void close();

    /// The handles alive, newest last. Read and changed only under getLock().
    static juce::Array<ModuleHandle*>& getActiveModules();
    /// Guards the list and the counts of the handles in it: whoever drops a handle reference
    /// holds it, so that a search never finds a handle that is going away.
    static juce::CriticalSection& getLock();

    /// The open handle of `file` (newest first), or a new one opened for it, or null when it
    /// does not open. A new handle writes "Attempting to load VST: <path>" to the log.
    static Ptr findOrCreateModule(const juce::File& file);

    juce::File file;
    MainCall main = nullptr;
    juce::String pluginName;
    mac::Bundle* bundle = nullptr;
    mac::ResFileRefNum resFile = 0;
};
