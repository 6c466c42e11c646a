#include "midimap/SafeXmlReader.h"

#include "midimap/RegularFile.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

namespace {

// The characters JUCE's parser takes into tag and attribute names, ASCII only.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skipSpace(const char* p) {
    while (isSpace(*p)) {
        ++p;
    }
    return p;
}

bool startsWith(const char* p, const char* prefix) {
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// Past the end of the first occurrence of terminator at or after p, or null.
const char* skipPast(const char* p, const char* terminator) {
    const char* found = std::strstr(p, terminator);
    return found == nullptr ? nullptr : found + std::strlen(terminator);
}

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// p points at '&'. Past the reference when it is a predefined entity or the character reference of a
// valid XML character, else null.
const char* skipReference(const char* p) {
    ++p;
    for (const char* name : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
        if (startsWith(p, name)) {
            return p + std::strlen(name);
        }
    }
    if (*p++ != '#') {
        return nullptr;
    }
    const bool hex = *p == 'x' || *p == 'X';
    if (hex) {
        ++p;
    }
    std::uint32_t code = 0;
    int digits = 0;
    for (int d; (d = digitValue(*p, hex)) >= 0; ++p) {
        if (++digits > 7) {
            return nullptr;
        }
        code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
    }
    if (digits == 0 || *p != ';' || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return nullptr;
    }
    return p + 1;
}

// p points just past '<' of an opening tag. Past its '>' with opens set to whether the element has
// content (not "/>"), or null when the tag is not of the accepted form.
const char* skipOpeningTag(const char* p, bool& opens) {
    p = skipSpace(p);
    if (!isNameChar(*p)) {
        return nullptr;
    }
    while (isNameChar(*p)) {
        ++p;
    }
    for (;;) {
        p = skipSpace(p);
        if (p[0] == '/' && p[1] == '>') {
            opens = false;
            return p + 2;
        }
        if (*p == '>') {
            opens = true;
            return p + 1;
        }
        if (!isNameChar(*p)) {
            return nullptr;
        }
        while (isNameChar(*p)) {
            ++p;
        }
        p = skipSpace(p);
        if (*p++ != '=') {
            return nullptr;
        }
        p = skipSpace(p);
        const char quote = *p++;
        if (quote != '"' && quote != '\'') {
            return nullptr;
        }
        while (*p != quote) {
            if (*p == '\0') {
                return nullptr;
            }
            p = *p == '&' ? skipReference(p) : p + 1;
            if (p == nullptr) {
                return nullptr;
            }
        }
        ++p;
    }
}

} // namespace

bool SafeXmlReader::isStrictUtf8(const char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + size;
    while (p < end) {
        const unsigned lead = *p++;
        if (lead < 0x80) {
            continue;
        }
        int extra = 0;
        std::uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - p < extra) {
            return false;
        }
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (*p & 0x3Fu);
        }
        const std::uint32_t smallest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
    }
    return true;
}

bool SafeXmlReader::passesScan(const char* text) {
    // JUCE decodes overlong sequences (0xC0 0xBC is '<' to it): only strict UTF-8 keeps every byte
    // below 0x80 the character it looks like.
    if (!isStrictUtf8(text, std::strlen(text))) {
        return false;
    }
    int depth = 0;
    const char* p = text;
    while (p != nullptr && *p != '\0') {
        if (*p == '&') {
            p = skipReference(p);
        } else if (*p != '<') {
            ++p;
        } else if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<?")) {
            // Only outside the root: inside an element JUCE loops for ever on a processing
            // instruction followed by text.
            if (depth > 0) {
                return false;
            }
            p = skipPast(p + 2, "?>");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '!') {
            return false; // a document type or another declaration
        } else if (p[1] == '/') {
            if (--depth < 0) {
                return false;
            }
            p = skipPast(p + 2, ">");
        } else {
            bool opens = false;
            p = skipOpeningTag(p + 1, opens);
            if (opens && ++depth > kMaxDepth) {
                return false;
            }
        }
    }
    return p != nullptr;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse(const void* data, std::size_t size) {
    if (size == 0 || size > kMaxFileBytes) {
        return nullptr;
    }
    // JUCE's conversion reads one character past data of nothing but a byte order mark, so it gets
    // a copy with zeros behind the end.
    std::string bytes(static_cast<const char*>(data), size);
    bytes.append(4, '\0');
    const juce::String text = juce::String::createStringFromData(bytes.data(), static_cast<int>(size));
    if (!passesScan(text.toRawUTF8())) {
        return nullptr;
    }
    // Parsed from text, so the document has no way to name other files.
    return juce::XmlDocument::parse(text);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::readFile(const juce::File& file) {
    // Only regular files: a FIFO would block the open and a device could be read for ever.
    const std::unique_ptr<juce::InputStream> in = RegularFile::openForReading(file);
    if (in == nullptr) {
        return nullptr;
    }
    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock(bytes, static_cast<ssize_t>(kMaxFileBytes) + 1);
    return parse(bytes.getData(), bytes.getSize());
}

const juce::String* SafeXmlReader::findAttribute(const juce::XmlElement& element, juce::StringRef name) {
    for (int i = 0; i < element.getNumAttributes(); ++i) {
        if (element.getAttributeName(i).equalsIgnoreCase(name)) {
            return &element.getAttributeValue(i);
        }
    }
    return nullptr;
}
