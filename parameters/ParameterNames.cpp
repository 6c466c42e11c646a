/*
 * Answers names for an index from the parameter table, either as pointers or copied with snprintf,
 * which cuts to the buffer size and terminates.
 */
#include "parameters/ParameterNames.h"

#include "parameters/ParameterTable.h"

#include <cstdio>

namespace ParameterModel {

const char* LongName(int index) {
    const ParameterInfo* p = FindParameter(index);
    return p != nullptr ? p->longName : "";
}

const char* ShortName(int index) {
    const ParameterInfo* p = FindParameter(index);
    // Only host-visible rows answer, so an internal index gets nullptr and getParameterName writes
    // its numbered text.
    return p != nullptr && p->IsHostVisible() ? p->hostName : nullptr;
}

void ParamName(int index, char* text, std::size_t size) {
    std::snprintf(text, size, "%s", LongName(index));
}

void getParameterName(int index, char* text, std::size_t size) {
    if (const char* court = ShortName(index)) {
        std::snprintf(text, size, "%s", court);
    } else {
        std::snprintf(text, size, "param %d", index);
    }
}

void getParameterLabel(int /*index*/, char* text, std::size_t size) {
    // The doubled percent sign makes snprintf write a single %.
    std::snprintf(text, size, " %%");
}

} // namespace ParameterModel
