#include "presets/BoundedLines.h"

#include <algorithm>
#include <string>

void BoundedLines::Read(juce::InputStream& in, size_t maxLine, size_t maxTotal,
                        const std::function<void(std::string_view line)>& take) {
    std::string line;
    bool overlong = false;    // the current line went past maxLine: it is passed over to its end
    bool afterReturn = false; // the byte before was a carriage return
    char block[4096];
    size_t left = maxTotal;
    while (left > 0) {
        const int got = in.read(block, static_cast<int>(std::min(sizeof block, left)));
        if (got <= 0) {
            break;
        }
        left -= static_cast<size_t>(got);
        for (int i = 0; i < got; ++i) {
            const char c = block[i];
            const bool secondHalf = c == '\n' && afterReturn;
            afterReturn = c == '\r';
            if (secondHalf) {
                continue;
            }
            if (c == '\n' || c == '\r' || c == '\0') {
                if (!overlong) {
                    take(line);
                }
                line.clear();
                overlong = false;
            } else if (!overlong) {
                if (line.size() < maxLine) {
                    line.push_back(c);
                } else {
                    line.clear();
                    overlong = true;
                }
            }
        }
    }
    // The last line, unless the bound cut it where the file went on.
    const bool cut = left == 0 && !in.isExhausted();
    if (!line.empty() && !overlong && !cut) {
        take(line);
    }
}
