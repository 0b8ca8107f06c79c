// The spectrum the media player hands a visualization plug-in, computed the player's way
// from 16-bit PCM: per channel 512 samples reduced to their high byte, a DC filter, a Hann
// window and a 512-point FFT folded into 576 8-bit entries.
#pragma once
#include <cstdint>
#include <vector>

#include "visualizer/spectrum_data.h"

namespace quarn {

constexpr int kSpectrumWindow = 512;

// One channel's 576 entries from 512 consecutive samples of that channel.
void ChannelSpectrum(const int16_t* samples, uint8_t out[kSpectrumBins]);

// Interleaved PCM of one or two channels.
struct Pcm {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  std::vector<int16_t> samples;  // frames x channels
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Spectrum of the 512 frames starting at firstFrame (silence beyond the ends). A mono source
// fills both channels alike.
void SpectrumAt(const Pcm& pcm, int64_t firstFrame, SpectrumData& out);

}  // namespace quarn
