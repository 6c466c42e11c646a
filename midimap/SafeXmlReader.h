#pragma once

#include <cstddef>
#include <memory>

namespace juce {
class File;
class String;
class StringRef;
class XmlElement;
} // namespace juce

// Reads small XML documents that anyone could have written (files in the data directory) into
// JUCE elements without giving the parser input that can hurt the process.
//
// JUCE's XmlDocument recurses once per nesting level, loads the files named by a document type's
// external entities and parses the text of unknown entities as elements. Before the text reaches it,
// the document must therefore pass a strict scan: no document type or other "<!" declaration, only
// the five predefined entities and numeric character references of valid characters, ASCII names,
// quoted attribute values, processing instructions only outside the root element (inside one, JUCE
// can loop for ever), and at most kMaxDepth levels of nesting. A document that passes tokenises
// the same way in the scan and in JUCE, so JUCE never recurses deeper than the scan counted.
class SafeXmlReader {
public:
    // Largest file read; a configuration with every parameter mapped stays far below it.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // Deepest nesting accepted; our files are four levels deep.
    static constexpr int kMaxDepth = 32;

    // Parses a regular file of at most kMaxFileBytes. Null when the file is missing, not a regular
    // file, too large, fails the scan or is not well-formed.
    static std::unique_ptr<juce::XmlElement> readFile(const juce::File& file);

    // Parses bytes (UTF-8, or UTF-16 with a byte order mark). Null when they fail the scan or are not
    // well-formed.
    static std::unique_ptr<juce::XmlElement> parse(const void* data, std::size_t size);

    // The scan above, on NUL-terminated text, which must also be strict UTF-8.
    static bool passesScan(const char* text);

    // Whether the bytes are UTF-8 without overlong forms, surrogates or code points above U+10FFFF.
    // JUCE accepts and decodes overlong forms, so a byte check of such text could miss a '<'.
    static bool isStrictUtf8(const char* text, std::size_t size);

    // The value of the element's first attribute whose name equals name without regard to case,
    // or null.
    static const juce::String* findAttribute(const juce::XmlElement& element, juce::StringRef name);
};
