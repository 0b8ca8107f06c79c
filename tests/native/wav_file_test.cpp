#include "host/wav_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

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

// A chunk's length is measured from its body, after its 8-byte head: a chunk that claims even
// one byte more than the file holds is refused before anything of it is read.
TEST(Wav, AChunkThatRunsPastTheEndIsRefused) {
  const std::vector<uint8_t> wav = EncodeWav(Stereo());  // RIFF, fmt (16), data (12)
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t lengthAt;  // where the chunk's length is
    uint32_t length;
    const char* error;
  } cases[] = {
      {"data, a byte more", wav, 40, 13, "chunk 'data' runs past the end of the file"},
      {"data, 8 bytes more", wav, 40, 20, "chunk 'data' runs past the end of the file"},
      {"data, as long as its head", wav, 40, 12 + 8, "chunk 'data' runs past the end of the file"},
      {"fmt, 8 bytes more", std::vector<uint8_t>(wav.begin(), wav.begin() + 36), 16, 24,
       "chunk 'fmt ' runs past the end of the file"},
      {"another chunk last, a byte more", {}, 0, 1, "chunk 'LIST' runs past the end of the file"},
  };
  cases[4].bytes = std::vector<uint8_t>(wav.begin(), wav.begin() + 36);
  cases[4].bytes.insert(cases[4].bytes.end(), list.begin(), list.end());
  cases[4].lengthAt = 40;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 4; ++i) c.bytes[c.lengthAt + i] = static_cast<uint8_t>(c.length >> (8 * i));
    Pcm out;
    std::string error;
    EXPECT_FALSE(ParseWav(c.bytes, out, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(out.samples.empty());
  }
}

// The same samples in the extensible format: format tag 0xFFFE, and the real format in the
// first two bytes of the sub-format GUID, 24 bytes into a 40-byte format chunk.
std::vector<uint8_t> Extensible(const Pcm& pcm, uint8_t subFormat) {
  std::vector<uint8_t> bytes = EncodeWav(pcm);
  std::vector<uint8_t> fmt(bytes.begin() + 20, bytes.begin() + 36);
  fmt[0] = 0xFE;
  fmt[1] = 0xFF;
  const uint8_t extra[24] = {22, 0, 16,   0, 3,    0, 0, 0,    subFormat, 0,    0,    0,
                             0,  0, 0x10, 0, 0x80, 0, 0, 0xAA, 0,         0x38, 0x9B, 0x71};
  fmt.insert(fmt.end(), extra, extra + 24);
  bytes.erase(bytes.begin() + 20, bytes.begin() + 36);
  bytes.insert(bytes.begin() + 20, fmt.begin(), fmt.end());
  bytes[16] = 40;  // the format chunk's length
  bytes[4] = static_cast<uint8_t>(bytes.size() - 8);
  return bytes;
}

TEST(Wav, ExtensibleFormatOfPcmIsRead) {
  Pcm out;
  std::string error;
  ASSERT_TRUE(ParseWav(Extensible(Stereo(), 1), out, error)) << error;
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.sampleRate, 44100);
  EXPECT_EQ(out.samples, Stereo().samples);
  EXPECT_FALSE(ParseWav(Extensible(Stereo(), 3), out, error));
  EXPECT_EQ(error, "not PCM (format 3)");
}

// A data chunk that ends inside a frame: the whole frames are read, the cut one is left out,
// so that the channels stay in step.
TEST(Wav, AFrameCutInTwoIsLeftOut) {
  std::vector<uint8_t> bytes = EncodeWav(Stereo());  // 3 frames, 12 bytes of data
  bytes.push_back(0x11);                             // half a frame more: one sample
  bytes.push_back(0x22);
  bytes[40] = 14;  // the data chunk's length
  bytes[4] = static_cast<uint8_t>(bytes.size() - 8);
  Pcm out;
  std::string error;
  ASSERT_TRUE(ParseWav(bytes, out, error)) << error;
  EXPECT_EQ(out.samples, Stereo().samples);
  EXPECT_EQ(out.Frames(), 3);
}

// An extensible format chunk too short to hold its sub-format (24 or 25 bytes) is read as what
// it says, format 0xFFFE, not PCM: the sub-format is never read from the bytes past the chunk,
// even where those bytes would say PCM.
TEST(Wav, AnExtensibleChunkTooShortForItsSubFormatIsNotReadPastItsEnd) {
  for (const int length : {24, 25}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> bytes = Extensible(Stereo(), 1);
    // Cut the format chunk to `length`, padded to even; what follows starts with 1, 0: PCM,
    // had the sub-format been read there.
    const size_t cut = 20 + length + (length & 1);
    bytes.erase(bytes.begin() + static_cast<long>(cut), bytes.begin() + 20 + 40);
    bytes[16] = static_cast<uint8_t>(length);
    const std::vector<uint8_t> next = {1, 0, 'x', 'x', 0, 0, 0, 0};
    bytes.insert(bytes.begin() + static_cast<long>(cut), next.begin(), next.end());
    bytes[4] = static_cast<uint8_t>(bytes.size() - 8);
    Pcm out;
    std::string error;
    EXPECT_FALSE(ParseWav(bytes, out, error));
    EXPECT_EQ(error, "not PCM (format 65534)");
  }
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
      // 15 bytes, padded to 16: the data chunk still follows where it was.
      {16, {15, 0, 0, 0}, "format chunk too short"},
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
  // A file that opens but is no WAVE file: the reason, after the file's name.
  const std::string notWav = testing::TempDir() + "not-a-wave.wav";
  {
    const std::string avi("RIFF\x08\0\0\0AVI LIST", 16);
    std::ofstream(notWav, std::ios::binary) << avi;
  }
  EXPECT_FALSE(LoadWav(notWav, out, error));
  EXPECT_EQ(error, notWav + ": not a RIFF WAVE file");
  std::remove(notWav.c_str());
}

}  // namespace
}  // namespace quarn
