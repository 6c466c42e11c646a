#pragma once

#include "presets/FileOperations.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace presets_test {

// Installs dialogs that the test keeps and removes (install(nullptr)) before they go: the tests
// call the library from their own thread only.
inline void installDialogs(PresetDialogs& dialogs) {
    PresetDialogs::install(std::shared_ptr<PresetDialogs>(std::shared_ptr<PresetDialogs>(), &dialogs));
}

// File-system operations that fail on request: the n-th call of an operation from now, or every
// write past a byte budget. Counts every call.
class ScriptedFileOperations : public FileOperations {
public:
    enum Op { OutputStream, Replace, Move, Delete, DeleteRecursively, CreateDirectory, kOpCount };

    // Makes the n-th call of op from now fail (1 = the next one).
    void failCall(Op op, int n) { failAt[op] = calls[op] + n; }
    // Streams created from now accept this many bytes in all, then refuse every write.
    void limitWrites(size_t bytes) { writeBudget = bytes; }

    std::unique_ptr<juce::FileOutputStream> createOutputStream(const juce::File& file, size_t size) override {
        if (failing(OutputStream)) {
            return nullptr;
        }
        return std::make_unique<LimitedStream>(file, size, writeBudget);
    }
    bool replaceFile(const juce::File& from, const juce::File& to) override {
        return !failing(Replace) && FileOperations::replaceFile(from, to);
    }
    bool moveFile(const juce::File& from, const juce::File& to) override {
        if (failing(Move)) {
            return false;
        }
        moved.push_back((from.getFileName() + ">" + to.getFileName()).toStdString());
        return FileOperations::moveFile(from, to);
    }
    bool deleteFile(const juce::File& file) override {
        return !failing(Delete) && FileOperations::deleteFile(file);
    }
    bool deleteRecursively(const juce::File& folder) override {
        return !failing(DeleteRecursively) && FileOperations::deleteRecursively(folder);
    }
    bool createDirectory(const juce::File& folder) override {
        return !failing(CreateDirectory) && FileOperations::createDirectory(folder);
    }

    std::array<std::atomic<int>, kOpCount> calls{}; // a save writes its text beside other threads' changes
    std::vector<std::string> moved; // "from>to" of every move that was let through

private:
    class LimitedStream : public juce::FileOutputStream {
    public:
        LimitedStream(const juce::File& file, size_t size, size_t budget)
            : juce::FileOutputStream(file, size), budget(budget) {}
        bool write(const void* data, size_t bytes) override {
            if (bytes > budget) {
                return false;
            }
            budget -= bytes;
            return juce::FileOutputStream::write(data, bytes);
        }

    private:
        size_t budget;
    };

    bool failing(Op op) { return ++calls[op] == failAt[op]; }

    std::array<std::atomic<int>, kOpCount> failAt{};
    size_t writeBudget = static_cast<size_t>(-1);
};

// A fresh data directory for each test: XDG_CONFIG_HOME points into a temporary folder, the product
// settings are those of the plug-in, and scripted file-system operations are installed.
class DataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("fluxgrid-presets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld = old != nullptr;
        if (hadOld) {
            oldXdg = old;
        }
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        settings.SetProductTexts();
        dataDir = root / PluginSpecific::kProductId;
        FileOperations::install(&ops);
    }

    void TearDown() override {
        FileOperations::install(nullptr);
        if (hadOld) {
            ::setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(root);
    }

    // Writes bytes into a file of the data directory, making its folders.
    void put(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path file = dataDir / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::string get(const std::string& relative) const {
        std::ifstream in(dataDir / relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    bool exists(const std::string& relative) const { return std::filesystem::exists(dataDir / relative); }

    // Makes a FIFO (no writer ever comes) at a path of the data directory, with its folders.
    void putFifo(const std::string& relative) {
        const std::filesystem::path fifo = dataDir / relative;
        std::filesystem::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    }

    // Whether call returned without waiting on the FIFO at relative, run on a thread of its own. When it
    // has not returned after a long while (it waits for a writer), writers open and close the FIFO until
    // it does, so that the test ends and fails.
    bool returnsWithoutWaitingOn(const std::string& relative, const std::function<void()>& call) {
        std::future<void> done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
            return true;
        }
        const std::filesystem::path fifo = dataDir / relative;
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        return false;
    }

    // Writes a file of the data directory holding count bytes c and nothing else (no line end),
    // without holding them in memory at once.
    void putRepeated(const std::string& relative, size_t count, char c) {
        const std::filesystem::path file = dataDir / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        const std::string block(1 << 20, c);
        for (size_t left = count; left > 0; left -= std::min(left, block.size())) {
            out.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
        }
    }

    // The bytes this process has read from files so far (the kernel's count of every read).
    static long long bytesReadSoFar() { return readCountSoFar("rchar:"); }
    // The read calls this process has made so far.
    static long long readCallsSoFar() { return readCountSoFar("syscr:"); }
    // A count of this process's reads that the kernel keeps: "rchar:" or "syscr:".
    static long long readCountSoFar(const std::string& name) {
        std::ifstream io("/proc/self/io");
        std::string field;
        long long value = -1;
        while (io >> field >> value) {
            if (field == name) {
                return value;
            }
        }
        ADD_FAILURE() << "no " << name << " count in /proc/self/io";
        return -1;
    }

    // The names directly inside a folder of the data directory.
    std::set<std::string> entries(const std::string& relative) const {
        std::set<std::string> names;
        if (std::filesystem::is_directory(dataDir / relative)) {
            for (const auto& entry : std::filesystem::directory_iterator(dataDir / relative)) {
                names.insert(entry.path().filename().string());
            }
        }
        return names;
    }

    std::filesystem::path root;
    std::filesystem::path dataDir;
    PluginSpecific settings{PluginSpecific::kProductId, PluginSpecific::kBrandId};
    ScriptedFileOperations ops;

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    bool hadOld = false;
    std::string oldXdg;
};

} // namespace presets_test
