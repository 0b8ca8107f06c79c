// Reading 16-bit PCM WAV files (mono or stereo, 44.1 or 48 kHz) for the host's spectrum.
#pragma once
#include <string>
#include <vector>

#include "host/player_spectrum.h"

namespace quarn {

// Parses a whole WAV file image. On failure returns false and says why in error.
bool ParseWav(const std::vector<uint8_t>& bytes, Pcm& pcm, std::string& error);
bool LoadWav(const std::string& path, Pcm& pcm, std::string& error);

// A canonical 44-byte-header WAV image of the PCM, for tests and generated clips.
std::vector<uint8_t> EncodeWav(const Pcm& pcm);

}  // namespace quarn
