#include "presets/IAutoloaderSupport.h"

#include "platform/vstgui/BundleResources.h"
#include "presets/BankExchange.h"
#include "presets/CCPFileIO.h"
#include "presets/PluginSpecific.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* kLockFileName = "autoload.lock";

std::string fileNameWithoutExtension(const juce::File& file) {
    return file.getFileNameWithoutExtension().toStdString();
}

// The exchange files directly inside the folder at path, by name; none when it is not a full path to
// a folder.
juce::Array<juce::File> exchangeFiles(const std::string& path, const juce::String& extension) {
    const juce::String text = juce::String::fromUTF8(path.c_str());
    if (!juce::File::isAbsolutePath(text)) {
        return {};
    }
    const juce::File folder(text);
    if (!folder.isDirectory()) {
        return {};
    }
    juce::Array<juce::File> files = folder.findChildFiles(juce::File::findFiles, false, "*" + extension);
    files.sort();
    return files;
}

} // namespace

std::string IAutoloaderSupport::getBundleAutoLoadPath() {
    const std::string resources = kit::getResourcesFolder();
    return resources.empty() ? std::string() : resources + "/autoload/";
}

void IAutoloaderSupport::loadNewBanksIfNeeded() {
    const PluginSpecific* settings = getPluginSpecific();
    juce::String extension =
        settings != nullptr ? juce::String::fromUTF8(settings->bankExtension.c_str()) : "";
    if (!extension.startsWithChar('.')) {
        extension = "." + extension;
    }
    const std::string dataFolder = getAutoLoadPath();
    juce::Array<juce::File> files = exchangeFiles(dataFolder, extension);
    files.addArray(exchangeFiles(getBundleAutoLoadPath(), extension));

    int newFiles = 0;
    for (const juce::File& file : files) {
        if (!bankExists(fileNameWithoutExtension(file).c_str())) {
            ++newFiles;
        }
    }
    if (newFiles == 0) {
        return;
    }

    // The data directory holds the autoload folder, whether that exists or not.
    const juce::String dataPath = juce::String::fromUTF8(dataFolder.c_str());
    std::unique_ptr<InterProcessLock> lock;
    if (juce::File::isAbsolutePath(dataPath)) {
        lock = std::make_unique<InterProcessLock>(
            juce::File(dataPath).getParentDirectory().getChildFile(kLockFileName), true);
    }
    BankAutoLoader loader(this, &files);
    loader.run();
}

BankAutoLoader::BankAutoLoader(IAutoloaderSupport* support, const juce::Array<juce::File>* files)
    : juce::Thread("autoload"), support(support), files(files) {}

BankAutoLoader::~BankAutoLoader() = default;

void BankAutoLoader::run() {
    for (const juce::File& file : *files) {
        const std::string path = file.getFullPathName().toStdString();
        // An import that fails may have found the library changed by another process and read it
        // again: the file is then looked at once more against the banks read.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A bank imported by an earlier file of this run counts too.
            if (support->bankExists(fileNameWithoutExtension(file).c_str())) {
                break;
            }
            std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(support->getPluginSpecific()));
            if (io->OpenAbsolute(path.c_str(), "rb") != 0) {
                break;
            }
            std::string bankName;
            const bool named = BankExchange::ReadBankName(io.get(), bankName) == 0;
            io->Close();
            if (named && support->bankExists(bankName.c_str())) {
                break;
            }
            if (io->OpenAbsolute(path.c_str(), "rb") != 0) {
                break;
            }
            const bool imported = support->importBankFromFile(io.get());
            io->Close();
            // A file that is no bank file fails the same way again: it is not tried twice.
            if (imported || !named) {
                break;
            }
        }
    }
}

InterProcessLock::InterProcessLock(const juce::File& file, bool wait) {
    descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return;
    }
    int result;
    do {
        result = ::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    locked = result == 0;
}

InterProcessLock::~InterProcessLock() {
    if (descriptor >= 0) {
        ::close(descriptor); // releases the lock
    }
}
