// A plug-in bundle loaded with dlopen and one effect made through its entry point, as a host
// does; the effect is closed and the library unloaded with the object.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <dlfcn.h>

#include <string>

namespace fluxtest {

/// A dispatcher request to `e`.
inline VstIntPtr send(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                      void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

class LoadedBundle {
public:
    /// Loads `library` and makes an effect for `host`, opened (effOpen); `effect` stays null
    /// and `error` says why when a step fails.
    LoadedBundle(const char* library, audioMasterCallback host)
        : handle(dlopen(library, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) {
            const char* why = dlerror();
            error = why ? why : "dlopen failed";
            return;
        }
        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
        effect = entry ? entry(host) : nullptr;
        if (!effect) {
            error = "no effect from VSTPluginMain";
            return;
        }
        send(effect, effOpen);
    }
    ~LoadedBundle() {
        if (effect) {
            send(effect, effClose);
        }
        if (handle) {
            dlclose(handle);
        }
    }
    LoadedBundle(const LoadedBundle&) = delete;
    LoadedBundle& operator=(const LoadedBundle&) = delete;

    void* handle;
    AEffect* effect = nullptr;
    std::string error;
};

} // namespace fluxtest
