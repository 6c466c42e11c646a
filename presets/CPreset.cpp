/*
 * Holds the bounded setters and index lookups of parameters, attributes and presets. Parameters
 * refuse texts that are too long, while attributes cut theirs. A preset owns its parameters and
 * attributes through unique_ptr vectors, so clearing a vector destroys its elements.
 */
#include "presets/CPreset.h"

#include "presets/LibraryFolders.h"

#include <algorithm>
#include <cstring>

namespace {
// The length is checked before the assignment, so a refused text leaves target as it was: 255
// bytes pass, 256 answer -1.
int setBounded(std::string& target, const char* text) {
    if (text == nullptr || std::strlen(text) > CParam::kMaxText) {
        return -1;
    }
    target = text;
    return 0;
}

// The index is compared with the size as int first, so -1 or the size itself gives null instead of
// reaching past the vector.
template <typename T> T* elementAt(const std::vector<std::unique_ptr<T>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get()
                                                               : nullptr;
}
} // namespace

int CParam::SetID(const char* text) {
    return setBounded(id, text);
}

int CParam::SetValue(const char* text) {
    return setBounded(value, text);
}

void CAttribut::SetAttr(const char* text) {
    // Null resets the name to nullopt, so GetAttr answers null again rather than an empty text.
    name = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

void CAttribut::SetValue(const char* text) {
    value = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

CPreset::~CPreset() {
    CleanAttributs();
    params.clear();
}

int CPreset::SetName(const char* text) {
    return library_folders::CopyName(name, text);
}

void CPreset::AddParam(std::unique_ptr<CParam> param) {
    if (param != nullptr) {
        params.push_back(std::move(param));
    }
}

CParam* CPreset::GetParamAt(int index) const {
    return elementAt(params, index);
}

CAttribut* CPreset::GetAttributAt(int index) const {
    return elementAt(attributs, index);
}

bool CPreset::IsAttrExisting(const char* attributName) const {
    if (attributName == nullptr) {
        return false;
    }
    return std::any_of(attributs.begin(), attributs.end(), [attributName](const auto& a) {
        return a->GetAttr() != nullptr && std::strcmp(a->GetAttr(), attributName) == 0;
    });
}

int CPreset::ConsiderAttribut(const char* text) {
    const char* equals = text != nullptr ? std::strchr(text, '=') : nullptr;
    if (equals == nullptr) {
        return -1;
    }
    // For "tempo=120" the '=' sits at offset 5, so the name is "tempo" and the value "120"; "=x"
    // gives an empty name.
    const std::string attributName(text, std::min(static_cast<size_t>(equals - text), kMaxAttributText));
    const std::string attributValue(equals + 1, std::min(std::strlen(equals + 1), kMaxAttributText));
    // The duplicate test runs on the cut name, so two names that differ only after byte 127 count
    // as one.
    if (IsAttrExisting(attributName.c_str())) {
        return 0;
    }
    auto attribut = std::make_unique<CAttribut>();
    attribut->SetAttr(attributName.c_str());
    attribut->SetValue(attributValue.c_str());
    attributs.push_back(std::move(attribut));
    return 0;
}

void CPreset::CleanAttributs() {
    attributs.clear();
}
