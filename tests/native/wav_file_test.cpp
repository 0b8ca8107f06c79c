#include "host/wav_file.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

Pcm Stereo() {
  Pcm pcm;
  pcm.sampleRate = 44100;
  pcm.channels = 2;
  pcm.samples = {0, -1, 32767, -32768, 1234, -4321};
  return pcm;
}

TEST(Wav, RoundTrip) {
  const Pcm in = Stereo();
  Pcm out;
  std::string error;
  ASSERT_TRUE(ParseWav(EncodeWav(in), out, error)) << error;
  EXPECT_EQ(out.sampleRate, 44100);
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.samples, in.samples);
  EXPECT_EQ(out.Frames(), 3);
}

TEST(Wav, SkipsOtherChunksAndOddPadding) {
  std::vector<uint8_t> bytes = EncodeWav(Stereo());
  // A 3-byte LIST chunk (padded to 4) between the format and the data.
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  bytes.insert(bytes.begin() + 36, list.begin(), list.end());
  Pcm out;
  std::string error;
  ASSERT_TRUE(ParseWav(bytes, out, error)) << error;
  EXPECT_EQ(out.samples, Stereo().samples);
}

TEST(Wav, RejectsWhatItCannotPlay) {
  struct Case {
    size_t offset;  // byte to patch in the canonical header
    std::vector<uint8_t> patch;
    const char* error;
  };
  const Case cases[] = {
      {0, {'R', 'I', 'F', 'X'}, "not a RIFF WAVE file"},
      {20, {3, 0}, "not PCM (format 3)"},
      {34, {8, 0}, "8-bit samples; only 16-bit PCM is read"},
      {22, {6, 0}, "6 channels; only mono or stereo is read"},
      {24, {0x22, 0x56, 0, 0}, "22050 Hz; only 44100 or 48000 Hz is read"},
      {40, {0xFF, 0xFF, 0, 0}, "chunk 'data' runs past the end of the file"},
      {12, {'f', 'm', 't', 'X'}, "data chunk before the format chunk"},
      {36, {'j', 'u', 'n', 'k'}, "no data chunk"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = EncodeWav(Stereo());
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<long>(c.offset));
    Pcm out;
    std::string error;
    EXPECT_FALSE(ParseWav(bytes, out, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  Pcm out;
  std::string error;
  EXPECT_FALSE(ParseWav({}, out, error));
  EXPECT_FALSE(LoadWav("/nonexistent/clip.wav", out, error));
  EXPECT_EQ(error, "cannot open /nonexistent/clip.wav");
}

}  // namespace
}  // namespace quarn
