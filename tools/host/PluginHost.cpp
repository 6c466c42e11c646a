/*
 * Loads a VST 2.4 plug-in library and answers the requests the plug-in sends to its host. Host
 * puts itself in a process-wide slot when constructed. The static callback handed to the plug-in's
 * entry forwards every request to whichever Host holds that slot, so requests made during the
 * entry call, before the record exists, still reach it. Plugin::load resolves the path to one
 * library, opens it with dlopen, calls VSTPluginMain or main with that callback, checks the magic
 * and sends effOpen; destruction sends effClose before dlclose. setPosition rebuilds the
 * VstTimeInfo whose address audioMasterGetTime hands out, so the caller moves it before each
 * block.
 */
#include "tools/host/PluginHost.h"

#include "platform/mac/Bundle.h"
#include "platform/vst2/VstText.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace fluxhost {

namespace fs = std::filesystem;

namespace {

// The one host answering requests. A plug-in may call back while its entry runs, before the
// host knows its record, so requests are routed to the host of the process rather than through
// the record's user field.
Host*& activeHost() {
    // Starts null; only the Host constructor and destructor write it.
    static Host* host = nullptr;
    return host;
}

using Entry = AEffect* (*)(audioMasterCallback);

} // namespace

Host::Host(const HostSettings& settings) : config(settings) {
    // A newer Host replaces an older one here, and from then on every request goes to the newer
    // one.
    activeHost() = this;
    // Fills `time` at once, so audioMasterGetTime answers a valid position even before the first
    // block.
    setPosition(0.0);
}

Host::~Host() {
    // The slot is cleared only while this host still owns it, so destroying an older host does not
    // unregister a newer one.
    if (activeHost() == this) {
        activeHost() = nullptr;
    }
}

VstIntPtr Host::callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    Host* host = activeHost();
    if (host == nullptr) {
        // With no host, only the version query gets an answer; every other request gets 0.
        return opcode == audioMasterVersion ? kVstVersion : 0;
    }
    return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr Host::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
    switch (opcode) {
    case audioMasterAutomate:
        ++automationCount;
        return 0;
    case audioMasterSizeWindow:
        // Non-positive sizes are refused with 0, and any pending request stays as it was.
        if (index <= 0 || value <= 0) {
            return 0;
        }
        sizeRequested = true;
        requestedWidth = index;
        // The height arrives pointer-sized and is clamped before narrowing, so a value of 2^40
        // becomes INT_MAX instead of wrapping.
        requestedHeight = static_cast<int>(std::min<VstIntPtr>(value, std::numeric_limits<int>::max()));
        return 1;
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetTime:
        // The plug-in gets the member's address, so it reads whatever setPosition wrote last; the
        // pointer is valid while this host lives.
        return reinterpret_cast<VstIntPtr>(&time);
    case audioMasterGetSampleRate:
        // The rate is truncated to an integer: 44100.5 Hz is answered as 44100.
        return static_cast<VstIntPtr>(config.sampleRate);
    case audioMasterGetBlockSize:
        return config.blockSize;
    case audioMasterGetCurrentProcessLevel:
        return config.processLevel;
    case audioMasterGetVendorString:
        vst2::copyText(static_cast<char*>(ptr), kVendor, kVstMaxVendorStrLen);
        // Answers 1 only when the plug-in passed a buffer.
        return ptr != nullptr ? 1 : 0;
    case audioMasterGetProductString:
        vst2::copyText(static_cast<char*>(ptr), kProduct, kVstMaxProductStrLen);
        return ptr != nullptr ? 1 : 0;
    case audioMasterGetVendorVersion:
        return kVendorVersion;
    case audioMasterGetLanguage:
        return 1; // English
    case audioMasterCanDo: {
        if (ptr == nullptr) {
            return 0;
        }
        const auto* text = static_cast<const char*>(ptr);
        // Reads at most 64 bytes, so an unterminated text is not overrun; a longer text is cut and
        // then matches none of the names.
        const std::string_view what(text, strnlen(text, 64));
        // Only these four abilities are claimed; every other question is answered 0.
        return what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "sendVstTimeInfo" ||
                       what == "sizeWindow"
                   ? 1
                   : 0;
    }
    default:
        return 0;
    }
}

bool Host::takeSizeRequest(int& width, int& height) {
    if (!sizeRequested) {
        return false;
    }
    // Clearing the flag makes a second call without a new request answer false; only the latest
    // request is kept.
    sizeRequested = false;
    width = requestedWidth;
    height = requestedHeight;
    return true;
}

void Host::setPosition(double samplePosition) {
    // A stopped transport reports sample 0 whatever position is asked for.
    if (!config.transportPlaying) {
        samplePosition = 0.0;
    }
    // Example: sample 44100 at 44100 Hz and 120 bpm gives 1 s * 120 / 60 = 2 quarter notes.
    const double quarterNotes = samplePosition / config.sampleRate * config.tempo / 60.0;
    time = VstTimeInfo{};
    time.samplePos = samplePosition;
    time.sampleRate = config.sampleRate;
    time.ppqPos = quarterNotes;
    time.tempo = config.tempo;
    // Bars are four quarter notes (4/4): ppq 9.5 gives a bar start of 8.
    time.barStartPos = std::floor(quarterNotes / 4.0) * 4.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = (config.transportPlaying ? kVstTransportPlaying : 0) | kVstPpqPosValid | kVstTempoValid |
                 kVstBarsValid | kVstTimeSigValid;
    // Flagged whenever a playing transport sits at sample 0, as at construction and at the first
    // block.
    if (samplePosition == 0.0 && config.transportPlaying) {
        time.flags |= kVstTransportChanged;
    }
}

fs::path resolvePluginLibrary(const fs::path& given, std::string& error) {
    std::error_code ec;
    fs::path path = fs::absolute(given, ec).lexically_normal();
    // A failed absolute() and an empty argument both give this error.
    if (ec || given.empty()) {
        error = "no plug-in path given";
        return {};
    }
    if (!path.has_filename()) { // "X.vst/"
        path = path.parent_path();
    }
    if (fs::is_regular_file(path, ec)) {
        return path;
    }
    if (!fs::is_directory(path, ec)) {
        error = "no such plug-in: " + given.string();
        return {};
    }
    // The library named after the bundle comes first: "Synth.vst" gives "Synth.vst/Synth.so".
    const fs::path named = path / (path.stem().string() + ".so");
    if (fs::is_regular_file(named, ec)) {
        return named;
    }
    std::vector<fs::path> libraries;
    // Otherwise the folder must hold exactly one .so; none or several is an error, so the choice
    // is never arbitrary.
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".so") {
            libraries.push_back(entry.path());
        }
    }
    if (libraries.size() == 1) {
        return libraries.front();
    }
    error = libraries.empty() ? "no plug-in library (.so) in " + path.string()
                              : "several plug-in libraries in " + path.string() + "; name one";
    return {};
}

std::unique_ptr<Plugin> Plugin::load(const fs::path& path, Host& host, std::string& error) {
    const fs::path library = resolvePluginLibrary(path, error);
    if (library.empty()) {
        return nullptr;
    }
    std::unique_ptr<Plugin> plugin(new Plugin);
    plugin->libraryPath = library;
    // Clears any earlier error, so the dlerror() after a failed dlopen reports this call's reason.
    dlerror();
    // RTLD_NOW resolves every symbol now, so missing ones fail here rather than in a later call;
    // RTLD_LOCAL keeps the library's symbols out of the global namespace.
    plugin->handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->handle == nullptr) {
        const char* why = dlerror();
        error = "cannot load " + library.string() + ": " + (why != nullptr ? why : "unknown error");
        return nullptr;
    }
    void* symbol = dlsym(plugin->handle, "VSTPluginMain");
    if (!mac::symbolDefinedIn(plugin->handle, symbol)) {
        symbol = dlsym(plugin->handle, "main");
    }
    if (!mac::symbolDefinedIn(plugin->handle, symbol)) {
        error = library.string() + " has no VST 2.4 entry (VSTPluginMain or main)";
        return nullptr;
    }
    // The entry may call Host::callback before returning, which is why the callback finds its host
    // through activeHost.
    AEffect* fx = reinterpret_cast<Entry>(symbol)(Host::callback);
    // On this failure and the next, fx is still null, so the unique_ptr's destructor dlcloses the
    // handle without sending effClose.
    if (fx == nullptr) {
        error = "the plug-in created no effect";
        return nullptr;
    }
    if (fx->magic != kEffectMagic) {
        error = "the plug-in's entry answered no VST 2.4 effect";
        return nullptr;
    }
    fx->user = &host;
    plugin->fx = fx;
    plugin->dispatch(effOpen);
    return plugin;
}

Plugin::~Plugin() {
    if (fx != nullptr) {
        // effClose goes out before dlclose, because the dispatcher's code lives in the library.
        dispatch(effClose);
    }
    if (handle != nullptr) {
        dlclose(handle);
    }
}

VstIntPtr Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const {
    // A Plugin comes only from load, which always sets fx before returning, so fx is not checked
    // here.
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

std::string Plugin::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) const {
    // Larger than any text request's documented size: plug-ins often write more.
    char buffer[1024] = {};
    dispatch(opcode, index, value, buffer);
    // The plug-in may fill all 1024 bytes; zeroing the last one keeps the std::string constructor
    // inside the buffer.
    buffer[sizeof(buffer) - 1] = '\0';
    return buffer;
}

VstIntPtr Plugin::canDo(const std::string& what) const {
    // The copy gives the dispatcher the non-const pointer it takes.
    std::string text = what;
    return dispatch(effCanDo, 0, 0, text.data());
}

std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become '?'; bytes 0x80 and above are kept, so UTF-8 text passes
        // through.
        if (u < 0x20 || u == 0x7F) {
            c = '?';
        }
    }
    return out;
}

} // namespace fluxhost
