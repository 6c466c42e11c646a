// Fuzz target of the control-map file reader: any bytes must load without a crash, keep the
// configuration's indexes in step, yield only valid rows, and come back unchanged through the writer,
// whose document always reads as a configuration (one that did not would never be written over).
#include "midimap/ControlMap.h"
#include "midimap/SafeXmlReader.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkRows(const ControlMap& map) {
    for (const auto& [key, entry] : map.getEntries()) {
        check(ControlMap::isValidControl(key.first, key.second));
        check(entry.param >= ControlMap::kFirstParameter && entry.param <= ControlMap::kLastParameter);
        check(std::isfinite(entry.min) && std::isfinite(entry.max));
        check(map.getKey(entry.param) == key);
    }
    check(map.getEntries().size() == map.getParameterKeys().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto root = SafeXmlReader::parse(data, size);
    if (root == nullptr) {
        return 0;
    }
    ControlMap map;
    const bool isConfiguration = map.loadXml(*root);
    check(isConfiguration == root->hasTagName(ControlMap::kMainMapTag));
    checkRows(map);

    const juce::String text = map.createXml()->toString();
    const auto written = SafeXmlReader::parse(text.toRawUTF8(), text.getNumBytesAsUTF8());
    check(written != nullptr);
    ControlMap reread;
    check(reread.loadXml(*written));
    check(reread.mId == map.mId && reread.mName == map.mName);
    check(reread.getEntries().size() == map.getEntries().size());
    auto a = map.getEntries().begin();
    for (auto b = reread.getEntries().begin(); b != reread.getEntries().end(); ++a, ++b) {
        check(a->first == b->first && a->second.param == b->second.param && a->second.min == b->second.min &&
              a->second.max == b->second.max);
    }
    return 0;
}
