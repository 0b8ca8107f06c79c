// Any bytes as a WAV file for the host: a clip it can play, or a clear error. What it reads is
// 16-bit PCM at a rate it plays, whole frames, no more samples than the file's bytes hold;
// written again as a WAV file, it reads back the same; and its spectrum can be taken at any
// play position, inside the clip or past either end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "host/player_spectrum.h"
#include "host/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarn;
  using fuzz::Require;
  const std::vector<uint8_t> bytes(data, data + size);
  Pcm pcm;
  std::string error;
  if (!ParseWav(bytes, pcm, error)) {
    Require(!error.empty(), "a WAV file refused without a reason");
    return 0;
  }
  Require(pcm.sampleRate == 44100 || pcm.sampleRate == 48000,
          "a rate of " + std::to_string(pcm.sampleRate));
  Require(pcm.channels == 1 || pcm.channels == 2, std::to_string(pcm.channels) + " channels");
  Require(pcm.samples.size() % static_cast<size_t>(pcm.channels) == 0, "a frame cut in two");
  Require(2 * pcm.samples.size() + 44 <= size, "more samples than the file holds");

  Pcm again;
  Require(ParseWav(EncodeWav(pcm), again, error), "the clip written again does not read: " + error);
  Require(again.sampleRate == pcm.sampleRate && again.channels == pcm.channels &&
              again.samples == pcm.samples,
          "the clip written again reads back otherwise");

  SpectrumData spectrum;
  const int64_t frames = pcm.Frames();
  for (int64_t at : {int64_t{-600}, int64_t{0}, frames / 2, frames - 1, frames + 10})
    SpectrumAt(pcm, at, spectrum);
  return 0;
}
