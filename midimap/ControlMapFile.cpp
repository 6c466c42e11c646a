// Reading and writing a configuration's XML file.
#include "midimap/ControlMap.h"
#include "midimap/SafeXmlReader.h"
#include "midimap/TemporarySibling.h"

#include <juce_core/juce_core.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace {

std::string textOf(const juce::String& value) {
    return value.trim().toStdString();
}

// A decimal integer attribute: the default when absent, 0 when it holds no digits (as JUCE reads
// such text), nothing when its value does not fit an int.
std::optional<int> readInt(const juce::XmlElement& element, const char* name, int absent) {
    const juce::String* value = SafeXmlReader::findAttribute(element, name);
    if (value == nullptr) {
        return absent;
    }
    const std::string text = textOf(*value);
    int result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error == std::errc::result_out_of_range) {
        return std::nullopt;
    }
    return error == std::errc() ? result : 0;
}

// A decimal number attribute as a float: 0.0 when absent or without digits, nothing when the value
// is not finite or lies beyond the float range.
std::optional<float> readFloat(const juce::XmlElement& element, const char* name) {
    const juce::String* value = SafeXmlReader::findAttribute(element, name);
    if (value == nullptr) {
        return 0.0f;
    }
    std::string text = textOf(*value);
    if (!text.empty() && text.front() == '+') {
        text.erase(0, 1);
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::invalid_argument) {
        return 0.0f;
    }
    if (error != std::errc() || !std::isfinite(number)) {
        return std::nullopt;
    }
    // Values up to half a float ulp beyond FLT_MAX round to FLT_MAX; from there on they would be
    // infinite (and the conversion undefined).
    constexpr double kFloatOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
    if (std::abs(number) >= kFloatOverflow) {
        return std::nullopt;
    }
    if (std::abs(number) > static_cast<double>(FLT_MAX)) {
        return number > 0.0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(number);
}

Type readType(const juce::XmlElement& control) {
    const juce::String* value = SafeXmlReader::findAttribute(control, ControlMap::kTypeAttribute);
    if (value == nullptr) {
        return kTypeNone;
    }
    if (*value == ControlMap::kTypeAttributes[kTypeCC]) {
        return kTypeCC;
    }
    if (*value == ControlMap::kTypeAttributes[kTypeNRPN]) {
        return kTypeNRPN;
    }
    return kTypeNone;
}

} // namespace

void ControlMap::load(const juce::File& file) {
    read(file);
}

bool ControlMap::read(const juce::File& file) {
    // The file is read before loadXml takes gControlMapMutex, which the audio thread tries.
    const auto root = SafeXmlReader::readFile(file);
    return root != nullptr && loadXml(*root);
}

bool ControlMap::loadXml(const juce::XmlElement& root) {
    std::lock_guard lock(gControlMapMutex);
    if (const juce::String* name = SafeXmlReader::findAttribute(root, kMainMapNameAttribute)) {
        mName = name->toStdString();
    }
    if (SafeXmlReader::findAttribute(root, kMainMapIDAttribute) != nullptr) {
        mId = readInt(root, kMainMapIDAttribute, -1).value_or(-1);
    }
    if (!root.hasTagName(kMainMapTag)) {
        return false;
    }

    for (const auto* map : root.getChildWithTagNameIterator(kMapTag)) {
        const juce::String* mapName = SafeXmlReader::findAttribute(*map, kMapNameAttribute);
        if (mapName == nullptr || *mapName != kDefaultMapName) {
            continue;
        }
        for (const auto* control : map->getChildWithTagNameIterator(kControlTag)) {
            const Type type = readType(*control);
            const std::optional<int> id = readInt(*control, kControlIdAttribute, 0);
            if (!id || !isValidControl(type, *id)) {
                continue;
            }
            for (const auto* entry : control->getChildWithTagNameIterator(kEntryTag)) {
                const std::optional<int> param = readInt(*entry, kEntryParameterAttribute, 0);
                const std::optional<float> min = readFloat(*entry, kEntryMinAttribute);
                const std::optional<float> max = readFloat(*entry, kEntryMaxAttribute);
                if (!param || *param < kFirstParameter || *param > kLastParameter || !min || !max) {
                    continue;
                }
                addEntry(type, *id, *param);
                setMin(type, *id, *param, *min);
                setMax(type, *id, *param, *max);
            }
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> ControlMap::createXml() const {
    std::lock_guard lock(gControlMapMutex);
    auto root = std::make_unique<juce::XmlElement>(kMainMapTag);
    root->setAttribute(kMainMapNameAttribute,
                       juce::String::fromUTF8(mName.data(), static_cast<int>(mName.size())));
    root->setAttribute(kMainMapIDAttribute, mId);
    auto* map = root->createNewChildElement(kMapTag);
    map->setAttribute(kMapNameAttribute, kDefaultMapName);

    juce::XmlElement* control = nullptr;
    ControlKey controlKey = kNullKey;
    for (const auto& [key, entry] : mEntries) {
        if (control == nullptr || key != controlKey) {
            control = map->createNewChildElement(kControlTag);
            control->setAttribute(kTypeAttribute, kTypeAttributes[key.first]);
            control->setAttribute(kControlIdAttribute, key.second);
            controlKey = key;
        }
        auto* row = control->createNewChildElement(kEntryTag);
        row->setAttribute(kEntryParameterAttribute, entry.param);
        row->setAttribute(kEntryMinAttribute, static_cast<double>(entry.min));
        row->setAttribute(kEntryMaxAttribute, static_cast<double>(entry.max));
    }
    return root;
}

void ControlMap::save(const juce::File& file) const {
    write(file);
}

juce::Result ControlMap::write(const juce::File& file) const {
    // The form is taken under the lock (createXml), the disk written without it: the audio thread,
    // which only tries the lock, drops no controller value for the time of a write.
    const auto root = createXml();
    // The default text format: UTF-8 declaration, no document type, lines wrapped at 60 columns,
    // written into a hidden sibling that then takes the file's place (the repository's "*.xml"
    // never matches the sibling a killed save leaves).
    const juce::File sibling = TemporarySibling::create(file);
    juce::Result result = juce::Result::ok();
    {
        juce::FileOutputStream out(sibling);
        if (out.openedOk()) {
            root->writeTo(out, juce::XmlElement::TextFormat());
            out.flush();
        }
        if (out.getStatus().failed()) {
            result = juce::Result::fail(sibling.getFullPathName() + ": " + out.getStatus().getErrorMessage());
        }
    }
    if (result.wasOk() && !sibling.replaceFileIn(file)) {
        result =
            juce::Result::fail("cannot move " + sibling.getFullPathName() + " to " + file.getFullPathName());
    }
    if (result.failed()) {
        sibling.deleteFile();
    }
    return result;
}
