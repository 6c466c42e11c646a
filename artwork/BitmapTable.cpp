/*
 * Turns the tab-separated bitmap table into BitmapEntry rows and answers lookups on each row's
 * settings. parseBitmapTable walks the text line by line, skipping blanks and '#' lines, and
 * demands eight tab fields. It converts the numeric columns with strict integer parsing and the
 * settings column with parseParams, then rejects non-positive sizes and repeated ids.
 * loadBitmapTable reads the whole file and hands it to the parser. The entry accessors and
 * knobGeometry read the parsed settings with fallbacks when a key is absent.
 */
#include "artwork/BitmapTable.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace artwork {

namespace {

// Empty pieces are kept: "a||b" split on '|' gives "a", "" and "b", a trailing separator gives a
// trailing empty piece, and empty text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        // When no separator remains, end is npos and substr takes the rest of the text.
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// std::stoi skips leading blanks and takes a sign, but stops at the first bad character, so "12px"
// yields 12 with used 2; comparing used with the field size rejects it. Out-of-range or
// non-numeric text throws, leaving used at 0.
int toInt(const std::string& field, int line, const char* what) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(field, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != field.size()) {
        throw std::runtime_error("bitmap table line " + std::to_string(line) + ": bad " + what + " '" +
                                 field + "'");
    }
    return value;
}

// Settings are "key=value" words separated by blanks; a value runs to the next word that holds '='
// so that labels may contain blanks ("text=BUS 1").
std::map<std::string, std::string> parseParams(const std::string& field, int line) {
    std::map<std::string, std::string> params;
    // A lone "-" marks a row without settings.
    if (field == "-") {
        return params;
    }
    std::string key;
    // "text=BUS 1 on=0" splits into "text=BUS", "1" and "on=0", giving text "BUS 1" and on "0"; a
    // key given twice keeps its last value.
    for (const auto& word : split(field, ' ')) {
        const auto equals = word.find('=');
        if (equals == std::string::npos) {
            if (key.empty()) {
                throw std::runtime_error("bitmap table line " + std::to_string(line) + ": bad setting '" +
                                         word + "'");
            }
            params[key] += " " + word;
            continue;
        }
        key = word.substr(0, equals);
        params[key] = word.substr(equals + 1);
    }
    return params;
}

} // namespace

std::string BitmapEntry::fileName() const {
    char name[32];
    // An id of 7 becomes "bmp00007.png"; ids above 99999 simply print more digits, and 32 bytes
    // hold any int.
    std::snprintf(name, sizeof name, "bmp%05d.png", id);
    return name;
}

std::string BitmapEntry::param(const std::string& key, const std::string& fallback) const {
    const auto found = params.find(key);
    return found == params.end() ? fallback : found->second;
}

double BitmapEntry::number(const std::string& key, double fallback) const {
    const auto found = params.find(key);
    // A value that is not a number makes std::stod throw, and the exception ends the run through
    // main.
    return found == params.end() ? fallback : std::stod(found->second);
}

std::vector<std::string> BitmapEntry::list(const std::string& key) const {
    const auto found = params.find(key);
    // A key present with an empty value yields one empty element, not an empty list.
    return found == params.end() ? std::vector<std::string>{} : split(found->second, '|');
}

KnobGeometry knobGeometry(const BitmapEntry& entry) {
    KnobGeometry geometry;
    geometry.centreX = entry.width / 2;
    geometry.centreY = entry.frameHeight / 2;
    // "c=12:9" puts the centre at (12, 9); a list of more than one entry is ignored. A value
    // without ':' sets both coordinates to the same number, because npos + 1 wraps to 0.
    if (const auto centre = entry.list("c"); centre.size() == 1) {
        const auto colon = centre[0].find(':');
        geometry.centreX = std::stoi(centre[0].substr(0, colon));
        geometry.centreY = std::stoi(centre[0].substr(colon + 1));
    }
    // a0 and a1 override the angles given in KnobGeometry only when present.
    geometry.startAngle = entry.number("a0", geometry.startAngle);
    geometry.endAngle = entry.number("a1", geometry.endAngle);
    return geometry;
}

std::vector<BitmapEntry> parseBitmapTable(std::string_view text) {
    std::vector<BitmapEntry> table;
    std::set<int> ids;
    int line = 0;
    // Every physical line is counted, including skipped ones, so error messages name the line as
    // it stands in the file.
    for (auto row : split(text, '\n')) {
        ++line;
        // Files saved with CRLF endings are stripped of the '\r' here, which the binary read in
        // loadBitmapTable leaves in place.
        if (!row.empty() && row.back() == '\r') {
            row.pop_back();
        }
        if (row.empty() || row.front() == '#') {
            continue;
        }
        const auto fields = split(row, '\t');
        if (fields.size() != 8) {
            throw std::runtime_error("bitmap table line " + std::to_string(line) + ": " +
                                     std::to_string(fields.size()) + " fields instead of 8");
        }
        BitmapEntry entry;
        entry.id = toInt(fields[0], line, "id");
        entry.width = toInt(fields[1], line, "width");
        entry.frameHeight = toInt(fields[2], line, "height");
        entry.frames = toInt(fields[3], line, "frame count");
        entry.kind = fields[4];
        // Any nonzero value counts as keyed.
        entry.keyed = toInt(fields[5], line, "keyed flag") != 0;
        entry.params = parseParams(fields[6], line);
        entry.use = fields[7];
        // Sizes are checked only after every field has parsed, so a malformed number is reported
        // before an empty size.
        if (entry.width <= 0 || entry.frameHeight <= 0 || entry.frames <= 0) {
            throw std::runtime_error("bitmap table line " + std::to_string(line) + ": empty size");
        }
        // insert reports false for an id already seen, which catches duplicates anywhere in the
        // file, not just on adjacent lines.
        if (!ids.insert(entry.id).second) {
            throw std::runtime_error("bitmap table line " + std::to_string(line) + ": id " +
                                     std::to_string(entry.id) + " given twice");
        }
        table.push_back(std::move(entry));
    }
    return table;
}

std::vector<BitmapEntry> loadBitmapTable(const std::string& path) {
    // Binary mode passes the bytes through unchanged, leaving line-end handling to the parser.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read the bitmap table " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseBitmapTable(text.str());
}

} // namespace artwork
