// The library's dialogs are installed for the whole process by the editor's thread, for the time of
// a toolbar handler or of a library call, while another thread may raise a notice through them: an
// instance made meanwhile whose bank autoload meets a corrupted file. The notice's call holds the
// dialogs it reached until it returns, whatever the editor's thread removes meanwhile. Run under
// ThreadSanitizer as well.
#include "editor/SeamPresetDialogs.h"
#include "presets/BankExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(PresetDialogsThreads, AnImportErrorOnOneThreadWhileTheEditorInstallsAndRemovesItsDialogs) {
    constexpr int kRounds = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> installs{0};
    // The editor's thread: a toolbar handler's dialogs, then a library call's.
    std::thread editor([&] {
        while (!done.load()) {
            { const ScopedSeamPresetDialogs handler(nullptr); }
            askingLibrary(nullptr, [] {});
            ++installs;
        }
    });
    while (installs.load() == 0) {
        std::this_thread::yield();
    }
    for (int i = 0; i < kRounds; ++i) {
        BankExchange::ErrImportMsg(); // another thread's: takes the default, shows nothing
    }
    done = true;
    editor.join();
    EXPECT_EQ(PresetDialogs::current(), nullptr) << "every installation was removed";
}

} // namespace
