// Bounded text copies for the texts that cross the VST 2.4 interface: the other side's buffers
// have fixed sizes, so every copy is cut to the destination and always terminated.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <cstddef>
#include <cstring>

namespace vst2 {

/// Copies `src` into `dst`, which holds `dstBytes` bytes (terminator included): at most
/// dstBytes - 1 characters, then a terminator. A null source writes an empty text; a null
/// destination or a size of 0 writes nothing.
inline void copyText(char* dst, const char* src, std::size_t dstBytes) {
    if (dst == nullptr || dstBytes == 0) {
        return;
    }
    std::size_t n = 0;
    if (src != nullptr) {
        while (n + 1 < dstBytes && src[n] != '\0') {
            ++n;
        }
        std::memmove(dst, src, n);
    }
    dst[n] = '\0';
}

/// Size in bytes of the buffer the dispatcher lends an operation that writes a text (such as
/// getParameterName): overrides may write up to this many bytes, terminator included. The text
/// then reaches the host cut to the size the host allocates for that request.
inline constexpr std::size_t kTextScratchBytes = 256;

// What hosts allocate for each text the dispatcher writes back, terminator included. For names
// and program names these are the documented limits; for the parameter texts the documented 8
// characters are too short for real names, and hosts in the field allocate 24 bytes or more.

/// effGetProgramName, effGetProgramNameIndexed
inline constexpr std::size_t kHostProgramNameBytes = kVstMaxProgNameLen + 1;
/// effGetParamName, effGetParamLabel, effGetParamDisplay
inline constexpr std::size_t kHostParamTextBytes = 24;
/// effGetEffectName
inline constexpr std::size_t kHostEffectNameBytes = kVstMaxEffectNameLen;
/// effGetVendorString (and the caller's buffer for AudioEffectX::getHostVendorString)
inline constexpr std::size_t kHostVendorBytes = kVstMaxVendorStrLen;
/// effGetProductString (and the caller's buffer for AudioEffectX::getHostProductString)
inline constexpr std::size_t kHostProductBytes = kVstMaxProductStrLen;
/// What the plug-in lends the host for audioMasterGetVendorString and audioMasterGetProductString:
/// some hosts write up to 128 bytes there.
inline constexpr std::size_t kHostStringReplyBytes = 256;

} // namespace vst2
