// fluxgrid-host's host side: the callback that answers a plug-in's requests, and the loading of a
// VST 2.4 plug-in library (a bundle folder "<Name>.vst" holding "<Name>.so", or a .so) through
// its entry point, as Linux hosts do.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <filesystem>
#include <memory>
#include <string>

namespace fluxhost {

/// What the host tells the plug-in about itself and the transport.
struct HostSettings {
    double sampleRate = 44100.0; ///< Hz
    VstInt32 blockSize = 512;    ///< largest block, frames
    double tempo = 120.0;        ///< beats per minute
    VstInt32 processLevel = kVstProcessLevelOffline;
    bool transportPlaying = true; ///< false: the transport stands at sample 0
};

/// Answers the requests of one plug-in. The transport plays from sample 0 at a steady tempo in
/// 4/4 (or stands at sample 0); setPosition moves it to each block's first sample.
class Host {
public:
    /// The host answering every plug-in's requests from now on, until it is destroyed.
    explicit Host(const HostSettings& settings);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// The callback handed to the plug-in's entry.
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);

    void setPosition(double samplePosition);
    const HostSettings& settings() const { return config; }
    /// Automation reports received (audioMasterAutomate).
    int automations() const { return automationCount; }
    /// The editor size the plug-in asked for last (audioMasterSizeWindow) since the previous
    /// call; false when it asked for none.
    bool takeSizeRequest(int& width, int& height);

    static constexpr const char* kVendor = "Fluxgrid";
    static constexpr const char* kProduct = "fluxgrid-host";
    static constexpr VstInt32 kVendorVersion = 2000;

private:
    friend class Plugin;
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    HostSettings config;
    VstTimeInfo time{};
    int automationCount = 0;
    bool sizeRequested = false;
    int requestedWidth = 0;
    int requestedHeight = 0;
};

/// The library file to load for `given`: a bundle folder "X.vst" gives "X.vst/X.so" (or the only
/// .so inside); a file is taken as it is. Answers an absolute path, or an empty one with `error`
/// set.
std::filesystem::path resolvePluginLibrary(const std::filesystem::path& given, std::string& error);

/// A loaded plug-in: the library stays loaded and the effect open until destruction, which sends
/// effClose and unloads the library.
class Plugin {
public:
    /// Loads the library, finds "VSTPluginMain" (or "main"), creates the effect with `host`'s
    /// callback and sends effOpen. Null with `error` set when any step fails.
    static std::unique_ptr<Plugin> load(const std::filesystem::path& path, Host& host, std::string& error);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect* effect() const { return fx; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    /// A text request (effGetParamName, effGetEffectName, ...) answered into a buffer larger than
    /// any plug-in writes, cut at its end.
    std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const;
    /// The plug-in's canDo answer for `what`: 1 yes, -1 no, 0 don't know.
    VstIntPtr canDo(const std::string& what) const;
    const std::filesystem::path& library() const { return libraryPath; }

private:
    Plugin() = default;

    void* handle = nullptr;
    AEffect* fx = nullptr;
    std::filesystem::path libraryPath;
};

/// A text from a plug-in made safe to print: control characters become '?'.
std::string printable(const std::string& text);

} // namespace fluxhost
