// The sample rates the engine's tests run at, and the engine's block length in samples.
#pragma once

#include "engine/BufferAudio.h"

#include <cstdint>

namespace essai {

inline constexpr float kTaux[] = {44100.0f, 48000.0f, 96000.0f};
inline constexpr int64_t N = kNbrEchSynthese;

} // namespace essai
