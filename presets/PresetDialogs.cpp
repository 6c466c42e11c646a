#include "presets/PresetDialogs.h"

#include <atomic>

namespace {
std::atomic<PresetDialogs*> installedDialogs{nullptr};
} // namespace

void PresetDialogs::showMessageBox(const juce::String&, const juce::String&) {}

PresetDialogs* PresetDialogs::current() {
    return installedDialogs.load(std::memory_order_acquire);
}

void PresetDialogs::install(PresetDialogs* dialogs) {
    installedDialogs.store(dialogs, std::memory_order_release);
}
