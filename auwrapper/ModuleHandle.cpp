/*
 * Keeps one open handle per VST bundle file in a process-wide list guarded by one lock: the
 * constructor adds the handle and the destructor removes it before closing the bundle.
 * findOrCreateModule searches that list under the lock, so a second load of the same file shares
 * the first handle and its reference count; otherwise it builds and opens a new handle. open loads
 * the bundle's executable, finds its entry function and opens its resource map, and close undoes
 * these steps in reverse.
 */
#include "auwrapper/ModuleHandle.h"

ModuleHandle::ModuleHandle(const juce::File& f) : file(f) {
    const juce::ScopedLock lock(getLock());
    getActiveModules().add(this);
}

ModuleHandle::~ModuleHandle() {
    {
        const juce::ScopedLock lock(getLock());
        getActiveModules().removeFirstMatchingValue(this);
    }
    close();
}

juce::Array<ModuleHandle*>& ModuleHandle::getActiveModules() {
    static juce::Array<ModuleHandle*> modules;
    return modules;
}

juce::CriticalSection& ModuleHandle::getLock() {
    static juce::CriticalSection lock;
    return lock;
}

bool ModuleHandle::open() {
    if (!file.getFileName().endsWith(".vst")) {
        return false;
    }
    bundle = mac::bundleCreate(file.getFullPathName().toStdString());
    if (bundle == nullptr) {
        return false;
    }
    // Releases the bundle created above and nulls both pointers, so a failed open leaves close
    // with nothing to do.
    const auto fail = [this] {
        mac::bundleUnloadExecutable(bundle);
        mac::bundleRelease(bundle);
        bundle = nullptr;
        main = nullptr;
        return false;
    };
    if (!mac::bundleLoadExecutable(bundle)) {
        return fail();
    }
    // The first name is tried before the second, and the bundle is usable if it exports either of
    // them.
    void* entry = mac::bundleGetFunctionPointer(bundle, "main_macho");
    if (entry == nullptr) {
        entry = mac::bundleGetFunctionPointer(bundle, "VSTPluginMain");
    }
    if (entry == nullptr) {
        return fail();
    }
    main = reinterpret_cast<MainCall>(entry);
    // Linux bundles carry no information list: the name is the folder's.
    pluginName = file.getFileNameWithoutExtension();
    resFile = mac::bundleOpenResourceMap(bundle);
    return true;
}

void ModuleHandle::close() {
    if (bundle == nullptr) {
        return;
    }
    mac::bundleCloseResourceMap(bundle, resFile);
    resFile = 0;
    // The executable is unloaded only when this handle holds the last retain on the bundle.
    if (mac::bundleRetainCount(bundle) == 1) {
        mac::bundleUnloadExecutable(bundle);
    }
    if (mac::bundleRetainCount(bundle) > 0) {
        mac::bundleRelease(bundle);
    }
    bundle = nullptr;
    main = nullptr;
}

ModuleHandle::Ptr ModuleHandle::findOrCreateModule(const juce::File& f) {
    const juce::ScopedLock lock(getLock());
    auto& modules = getActiveModules();
    // Searches from the end of the list, so when two handles share a file the newest one is
    // returned.
    for (int i = modules.size(); --i >= 0;) {
        if (modules[i]->file == f) {
            return Ptr(modules[i]);
        }
    }
    juce::Logger::writeToLog("Attempting to load VST: " + f.getFullPathName());
    Ptr handle(new ModuleHandle(f));
    if (!handle->open()) {
        return nullptr; // the handle goes with the last reference, leaving the list
    }
    return handle;
}
