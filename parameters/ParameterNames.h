#pragma once

// Parameter names in two vocabularies: the short host names of the 344 host-visible parameters
// (at most 13 characters) with the unit label, and the long display names of the whole index
// space that the editor shows ("AttackTime Vca1"), empty for most internal settings and for
// every cable. Both are columns of the parameter table (ParameterTable.h); the texts go into the caller's
// buffer, cut to its size and always terminated (a buffer of size 0 receives nothing).

#include <cstddef>

namespace ParameterModel {

inline constexpr std::size_t kTailleParamText = 1024; // the plug-in's text buffer, bytes
inline constexpr std::size_t kTailleNomCourt = 14;    // a host name buffer: 13 characters + 0
inline constexpr std::size_t kLongueurMaxNomCourt = 13;

// Long display name of index 0..1028, "" when it has none and for every other index.
const char* LongName(int index);

// Short host name of index 0..343; nullptr for every other index.
const char* ShortName(int index);

// The editor's name: empties text, then copies the long name of index 0..1028 (possibly empty);
// any other index leaves the empty text.
void ParamName(int index, char* text, std::size_t size);

// The host's name: the short name of 0..343, else "param %d" with the index.
void getParameterName(int index, char* text, std::size_t size);

// The host's unit label: " %" for every index.
void getParameterLabel(int index, char* text, std::size_t size);

} // namespace ParameterModel
