/*
 * Finds the bundle's Resources folder from the path of the loaded library, unless an override is
 * set. The override sits behind a mutex, so the setter and the lookup may run on different
 * threads.
 */
#include "platform/vstgui/BundleResources.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex overrideMutex;
std::string overrideFolder;

// Any address inside this shared object serves dladdr.
void anchor() {}

std::string folderOfThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        return {};
    }
    char resolved[PATH_MAX];
    // realpath resolves symbolic links, so a library loaded through a link still finds its real
    // bundle; if realpath fails, the path as loaded is used.
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

std::string kit::getResourcesFolder() {
    {
        std::lock_guard lock(overrideMutex);
        if (!overrideFolder.empty()) {
            return overrideFolder;
        }
    }
    const std::string library = folderOfThisLibrary();
    return library.empty() ? std::string() : library + "/Resources";
}

void kit::setResourcesFolder(const std::string& folder) {
    std::lock_guard lock(overrideMutex);
    overrideFolder = folder;
}
