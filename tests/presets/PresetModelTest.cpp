/*
 * Tests the preset model: a new CPreset's defaults and range-checked getters, how ConsiderAttribut
 * splits "name=value" text into attributes, and the text setters of CParam and CAttribut. Each
 * test builds its own objects, so no state passes between them.
 */
#include "presets/CPreset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A default preset has every folder and home index at -1 and no params or attributes. Lookups past
// the end, including index 0 of an empty list and index -1, return nullptr.
TEST(PresetModel, NewPreset) {
    const CPreset preset;
    EXPECT_STREQ(preset.GetName(), "Preset?");
    EXPECT_EQ(preset.folderNumber, -1);
    EXPECT_EQ(preset.homeBank, -1);
    EXPECT_EQ(preset.homeSubBank, -1);
    EXPECT_EQ(preset.homePreset, -1);
    EXPECT_EQ(preset.GetNbParams(), 0);
    EXPECT_EQ(preset.GetNbAttributs(), 0);
    EXPECT_EQ(preset.GetParamAt(0), nullptr);
    EXPECT_EQ(preset.GetAttributAt(-1), nullptr);
}

TEST(PresetModel, ConsiderAttribut) {
    // Each case gives the input text, the expected return code, and the expected name and value. A
    // null name means the text is refused and no attribute is added.
    struct {
        const char* text;
        int code;
        const char* name;
        const char* value;
    } const cases[] = {
        {"a=b=c", 0, "a", "b=c"},          {"=x", 0, "", "x"},         {"x=", 0, "x", ""},
        {"novalue", -1, nullptr, nullptr}, {"", -1, nullptr, nullptr},
    };
    // The text splits at its first '=', so "a=b=c" gives name "a" and value "b=c". Either side may
    // be empty, but text with no '=' at all returns -1.
    for (const auto& c : cases) {
        CPreset preset;
        EXPECT_EQ(preset.ConsiderAttribut(c.text), c.code) << c.text;
        if (c.name == nullptr) {
            EXPECT_EQ(preset.GetNbAttributs(), 0) << c.text;
            continue;
        }
        // ASSERT rather than EXPECT, because GetAttributAt(0) below would be null if nothing was
        // added.
        ASSERT_EQ(preset.GetNbAttributs(), 1) << c.text;
        EXPECT_STREQ(preset.GetAttributAt(0)->GetAttr(), c.name);
        EXPECT_STREQ(preset.GetAttributAt(0)->GetValue(), c.value);
    }
    // A null text is refused in the same way as text without '='.
    EXPECT_EQ(CPreset().ConsiderAttribut(nullptr), -1);
}

TEST(PresetModel, AttributesKeepTheFirstValueAndTheirOrder) {
    CPreset preset;
    EXPECT_EQ(preset.ConsiderAttribut("cat=bass"), 0);
    EXPECT_EQ(preset.ConsiderAttribut("mood=dark"), 0);
    EXPECT_EQ(preset.ConsiderAttribut("cat=lead"), 0) << "a second load of the same name";
    EXPECT_EQ(preset.ConsiderAttribut("Cat=pad"), 0) << "case counts";
    // There are three attributes, not four: "cat=lead" still returned 0 but kept "bass" and added
    // nothing, while "Cat" differs in case and is a new attribute placed last.
    ASSERT_EQ(preset.GetNbAttributs(), 3);
    EXPECT_STREQ(preset.GetAttributAt(0)->GetValue(), "bass");
    EXPECT_STREQ(preset.GetAttributAt(1)->GetAttr(), "mood");
    EXPECT_STREQ(preset.GetAttributAt(2)->GetAttr(), "Cat");
    EXPECT_TRUE(preset.IsAttrExisting("mood"));
    EXPECT_FALSE(preset.IsAttrExisting("moo"));
    preset.CleanAttributs();
    EXPECT_EQ(preset.GetNbAttributs(), 0);

    // Names and values are kept to 127 bytes; names that agree on those are one attribute.
    const std::string longName(200, 'n'), longValue(300, 'v');
    EXPECT_EQ(preset.ConsiderAttribut((longName + "=" + longValue).c_str()), 0);
    // This name is 201 bytes long with 'x' at byte 200. Cut to 127 bytes it equals the first name,
    // so the text is dropped and the count stays at 1.
    EXPECT_EQ(preset.ConsiderAttribut((longName + "x=other").c_str()), 0);
    ASSERT_EQ(preset.GetNbAttributs(), 1);
    EXPECT_EQ(std::string(preset.GetAttributAt(0)->GetAttr()), longName.substr(0, 127));
    EXPECT_EQ(std::string(preset.GetAttributAt(0)->GetValue()), longValue.substr(0, 127));
}

// A CParam id takes up to 255 bytes. A 256-byte id returns -1 and keeps the previous id, and a
// null value also returns -1.
TEST(PresetModel, Params) {
    CParam param;
    EXPECT_STREQ(param.GetID(), "");
    EXPECT_EQ(param.SetID(std::string(255, 'k').c_str()), 0);
    EXPECT_EQ(param.SetID(std::string(256, 'x').c_str()), -1);
    EXPECT_EQ(std::string(param.GetID()), std::string(255, 'k')) << "the id stays";
    EXPECT_EQ(param.SetValue(nullptr), -1);
    EXPECT_EQ(param.SetValue("1.5"), 0);
    EXPECT_STREQ(param.GetValue(), "1.5");

    CPreset preset;
    auto owned = std::make_unique<CParam>();
    owned->SetID("VOLUME");
    // AddParam takes the param through a unique_ptr, so the test reads it back only through
    // GetParamAt.
    preset.AddParam(std::move(owned));
    EXPECT_EQ(preset.GetNbParams(), 1);
    EXPECT_STREQ(preset.GetParamAt(0)->GetID(), "VOLUME");
    EXPECT_EQ(preset.GetParamAt(1), nullptr);
}

// Unlike CParam's empty id, a new CAttribut returns nullptr for both texts. An empty value that is
// set explicitly reads back as "", not as nullptr.
TEST(PresetModel, AttributTextsAreAbsentUntilSet) {
    CAttribut attribut;
    EXPECT_EQ(attribut.GetAttr(), nullptr);
    EXPECT_EQ(attribut.GetValue(), nullptr);
    attribut.SetAttr("a");
    attribut.SetValue("");
    EXPECT_STREQ(attribut.GetAttr(), "a");
    EXPECT_STREQ(attribut.GetValue(), "");
}

} // namespace
