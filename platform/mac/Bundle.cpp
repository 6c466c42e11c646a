/*
 * Implements the Linux bundle as a folder path, an atomic reference count and a dlopen handle.
 * bundleCreate only checks that the folder exists; bundleLoadExecutable opens the library on first
 * use and keeps the handle for symbol lookups, and the last bundleRelease closes it before freeing
 * the object.
 */
#include "platform/mac/Bundle.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <filesystem>

namespace fs = std::filesystem;

struct mac::Bundle {
    std::string path;
    std::atomic<int> references{1};
    void* library = nullptr;
};

mac::Bundle* mac::bundleCreate(const std::string& path) {
    std::error_code error;
    // The error_code overload makes an unreadable or missing path yield null instead of throwing.
    if (path.empty() || !fs::is_directory(path, error)) {
        return nullptr;
    }
    auto* bundle = new Bundle;
    bundle->path = path;
    return bundle;
}

void mac::bundleRetain(Bundle* bundle) {
    if (bundle != nullptr) {
        bundle->references.fetch_add(1, std::memory_order_relaxed);
    }
}

void mac::bundleRelease(Bundle* bundle) {
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (bundle != nullptr && bundle->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        bundleUnloadExecutable(bundle);
        delete bundle;
    }
}

int mac::bundleRetainCount(const Bundle* bundle) {
    return bundle != nullptr ? bundle->references.load(std::memory_order_relaxed) : 0;
}

std::string mac::bundleExecutablePath(const Bundle* bundle) {
    const fs::path folder(bundle->path);
    // Example: "/x/Foo.component" or "/x/Foo.component/" both give the name "Foo.component", and
    // replace_extension turns "/x/Foo.component/Foo.component" into "/x/Foo.component/Foo.so".
    const fs::path name = folder.has_filename() ? folder.filename() : folder.parent_path().filename();
    return (folder / name).replace_extension(".so").string();
}

const std::string& mac::bundlePath(const Bundle* bundle) {
    return bundle->path;
}

bool mac::bundleLoadExecutable(Bundle* bundle) {
    if (bundle == nullptr) {
        return false;
    }
    // A loaded handle is reused, so repeated loads open the library once per bundle object.
    if (bundle->library == nullptr) {
        bundle->library = dlopen(bundleExecutablePath(bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return bundle->library != nullptr;
}

void mac::bundleUnloadExecutable(Bundle* bundle) {
    if (bundle != nullptr && bundle->library != nullptr) {
        dlclose(bundle->library);
        bundle->library = nullptr;
    }
}

bool mac::bundleIsExecutableLoaded(const Bundle* bundle) {
    return bundle != nullptr && bundle->library != nullptr;
}

void* mac::bundleGetFunctionPointer(const Bundle* bundle, const char* name) {
    if (bundle == nullptr || bundle->library == nullptr) {
        return nullptr;
    }
    void* symbol = dlsym(bundle->library, name);
    return symbolDefinedIn(bundle->library, symbol) ? symbol : nullptr;
}

bool mac::symbolDefinedIn(void* library, void* symbol) {
    link_map* map = nullptr;
    Dl_info info{};
    if (symbol == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    std::error_code error;
    // Files are compared, not path strings, so two spellings of one file still match; a filesystem
    // error counts as no match.
    return fs::equivalent(fs::path(info.dli_fname), fs::path(map->l_name), error);
}

mac::ResFileRefNum mac::bundleOpenResourceMap(Bundle*) {
    return 0;
}

void mac::bundleCloseResourceMap(Bundle*, ResFileRefNum) {}

mac::ResFileRefNum mac::CurResFile() {
    return 0;
}

void mac::UseResFile(ResFileRefNum) {}

std::string mac::mainBundleIdentifier() {
    return {};
}
