#pragma once

#include "presets/BankExchange.h"
#include "presets/IAutoloaderSupport.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"

#include <string>

namespace presets_test {

// What the plug-in class supplies to the autoload: the tree's banks, the library's import (each bank
// appended, all sorted at the end), the data directory's autoload folder and the product settings.
class TreeSupport : public IAutoloaderSupport {
public:
    TreeSupport(PresetTree& tree, PluginSpecific& settings) : tree(tree), settings(settings) {}

    bool bankExists(const char* name) override { return tree.SearchBankName(name) != -1; }
    bool importBankFromFile(CCPFileIO* file, std::string& bankName) override {
        ++imports;
        const int code = BankExchange::ImportBankIntoTree(tree, file, &bankName, BankExchange::Order::Appended);
        return !answerImportResult || code >= 0;
    }
    void sortImportedBanks() override { BankExchange::SortImportedBanks(tree); }
    std::string getAutoLoadPath() override {
        return PluginDataDirectory::getAutoloadPath(settings.productId.c_str());
    }
    PluginSpecific* getPluginSpecific() override { return &settings; }
    std::string getBundleAutoLoadPath() override { return bundleFolder; }

    PresetTree& tree;
    PluginSpecific& settings;
    int imports = 0;
    // The plug-in answers whether the import made its bank; the older tests see every import succeed.
    bool answerImportResult = false;
    std::string bundleFolder; // none
};

} // namespace presets_test
