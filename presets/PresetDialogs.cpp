#include "presets/PresetDialogs.h"

#include <mutex>
#include <utility>

namespace {

// The installed dialogs. A caller takes its own reference under the lock and calls without it, so
// that a removal on another thread never waits for a call, nor ends the dialogs under it.
std::mutex installedMutex;
std::shared_ptr<PresetDialogs> installedDialogs;

} // namespace

void PresetDialogs::showMessageBox(const juce::String&, const juce::String&) {}

std::shared_ptr<PresetDialogs> PresetDialogs::current() {
    const std::lock_guard lock(installedMutex);
    return installedDialogs;
}

std::shared_ptr<PresetDialogs> PresetDialogs::install(std::shared_ptr<PresetDialogs> dialogs) {
    const std::lock_guard lock(installedMutex);
    std::swap(installedDialogs, dialogs);
    return dialogs;
}

bool PresetDialogs::installIfNone(const std::shared_ptr<PresetDialogs>& dialogs) {
    const std::lock_guard lock(installedMutex);
    if (installedDialogs) {
        return false;
    }
    installedDialogs = dialogs;
    return true;
}

void PresetDialogs::uninstall(const PresetDialogs* dialogs) {
    std::shared_ptr<PresetDialogs> removed; // let go after the lock
    const std::lock_guard lock(installedMutex);
    if (installedDialogs.get() == dialogs) {
        removed = std::move(installedDialogs);
    }
}
