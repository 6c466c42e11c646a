#include "presets/IAutoloaderSupport.h"

#include "presets/BankExchange.h"
#include "presets/CCPFileIO.h"
#include "presets/PluginSpecific.h"

#include <memory>

namespace {
std::string fileNameWithoutExtension(const juce::File& file) {
    return file.getFileNameWithoutExtension().toStdString();
}
} // namespace

void IAutoloaderSupport::loadNewBanksIfNeeded() {
    const juce::String path = juce::String::fromUTF8(getAutoLoadPath().c_str());
    if (!juce::File::isAbsolutePath(path))
        return;
    const juce::File folder(path);
    if (!folder.exists())
        return;

    const PluginSpecific* settings = getPluginSpecific();
    juce::String extension =
        settings != nullptr ? juce::String::fromUTF8(settings->bankExtension.c_str()) : "";
    if (!extension.startsWithChar('.'))
        extension = "." + extension;
    juce::Array<juce::File> files = folder.findChildFiles(juce::File::findFiles, false, "*" + extension);
    files.sort();

    int newFiles = 0;
    for (const juce::File& file : files)
        if (!bankExists(fileNameWithoutExtension(file).c_str()))
            ++newFiles;
    if (newFiles == 0)
        return;

    BankAutoLoader loader(this, &files);
    loader.run();
}

BankAutoLoader::BankAutoLoader(IAutoloaderSupport* support, const juce::Array<juce::File>* files)
    : juce::Thread("autoload"), support(support), files(files) {}

BankAutoLoader::~BankAutoLoader() = default;

void BankAutoLoader::run() {
    for (const juce::File& file : *files) {
        // A bank imported by an earlier file of this run counts too.
        if (support->bankExists(fileNameWithoutExtension(file).c_str()))
            continue;
        const std::string path = file.getFullPathName().toStdString();
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(support->getPluginSpecific()));
        if (io->OpenAbsolute(path.c_str(), "rb") != 0)
            continue;
        std::string bankName;
        const bool named = BankExchange::ReadBankName(io.get(), bankName) == 0;
        io->Close();
        if (named && support->bankExists(bankName.c_str()))
            continue;
        if (io->OpenAbsolute(path.c_str(), "rb") != 0)
            continue;
        support->importBankFromFile(io.get());
        io->Close();
    }
}
