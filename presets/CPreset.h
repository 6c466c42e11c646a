#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One parameter of a preset as a bank exchange file carries it: a keyword and a value text.
class CParam {
public:
    static constexpr size_t kMaxText = 255;

    // Copy text into the id, respectively the value. -1 (text unchanged) for null or more than 255 bytes.
    int SetID(const char* text);
    int SetValue(const char* text);
    const char* GetID() const { return id.c_str(); }
    const char* GetValue() const { return value.c_str(); }

private:
    std::string id;
    std::string value;
};

// One attribute of a preset ("@ATTR name=value" in its parameter text).
class CAttribut {
public:
    // Replace the name, respectively the value, by a copy of text.
    void SetAttr(const char* text);
    void SetValue(const char* text);
    // The texts, null until set.
    const char* GetAttr() const { return name ? name->c_str() : nullptr; }
    const char* GetValue() const { return value ? value->c_str() : nullptr; }

private:
    std::optional<std::string> name;
    std::optional<std::string> value;
};

// A preset of the library as the process holds it: its name, the number of its folder, its home
// while it is listed in the "All" bank, its attributes and, only while a bank exchange file is
// written or read, its parameters. The sound itself lives in the preset's parameter text.
class CPreset {
public:
    // Attribute names and values are each kept to at most this many bytes.
    static constexpr size_t kMaxAttributText = 127;

    CPreset() = default;
    explicit CPreset(bool) {}
    ~CPreset();
    CPreset(const CPreset&) = delete;
    CPreset& operator=(const CPreset&) = delete;

    int SetName(const char* text);
    const char* GetName() const { return name.c_str(); }

    // Appends a parameter; the preset owns it.
    void AddParam(std::unique_ptr<CParam> param);
    // The parameter at index; null outside the list.
    CParam* GetParamAt(int index) const;
    int GetNbParams() const { return static_cast<int>(params.size()); }

    int GetNbAttributs() const { return static_cast<int>(attributs.size()); }
    // The attribute at index; null outside the list.
    CAttribut* GetAttributAt(int index) const;
    // Whether an attribute bears exactly this name (case counts).
    bool IsAttrExisting(const char* attributName) const;
    // Takes an attribute from "name=value" (split at the first '='; either side may be empty, each is
    // cut to 127 bytes). A name already held keeps its first value. 0, or -1 for a text without '='.
    int ConsiderAttribut(const char* text);
    // Destroys every attribute.
    void CleanAttributs();

    std::vector<std::unique_ptr<CParam>> params;
    std::vector<std::unique_ptr<CAttribut>> attributs;
    int folderNumber = -1; // n of the folder "In" inside its sub-bank's folder; -1 until added
    int homeBank = -1;     // where the preset lives while the "All" bank lists it
    int homeSubBank = -1;
    int homePreset = -1;
    std::string name = "Preset?";
};
