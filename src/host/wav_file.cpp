/*
 * Turns the bytes of a WAV file into samples and back. LoadWav reads the whole file into memory
 * and hands it to ParseWav, which walks the chunks up to the data chunk and fills the Pcm only
 * once its checks have passed. EncodeWav writes the same layout in the other direction. Numbers
 * are read and written byte by byte, low byte first, so neither alignment nor the machine's byte
 * order matters.
 */
#include "host/wav_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace quarn {

namespace {

// The top byte is widened before its shift: as a promoted int, a byte of 0x80 or more would not
// fit when shifted by 24.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool ParseWav(const std::vector<uint8_t>& bytes, Pcm& pcm, std::string& error) {
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  // A chunk header takes 8 bytes; a shorter tail is ignored.
  while (pos + 8 <= size) {
    const uint8_t* chunk = bytes.data() + pos;
    const size_t length = U32(chunk + 4);
    const size_t body = pos + 8;
    // Compared by subtraction, because body + length could wrap in a 32-bit size_t.
    if (length > size - body) {
      error = "chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) +
              "' runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) {
        error = "format chunk too short";
        return false;
      }
      const uint8_t* f = bytes.data() + body;
      uint16_t format = U16(f);
      // The extensible form keeps the real format code at offset 24, hence at least 26 bytes.
      if (format == kFormatExtensible && length >= 26) format = U16(f + 24);
      channels = U16(f + 2);
      rate = U32(f + 4);
      bits = U16(f + 14);
      if (format != kFormatPcm) {
        error = "not PCM (format " + std::to_string(format) + ")";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The checks below use the format chunk's values, which are still zero without one; the
      // channel check keeps a zero out of the division.
      if (!haveFormat) {
        error = "data chunk before the format chunk";
        return false;
      }
      if (bits != 16) {
        error = std::to_string(bits) + "-bit samples; only 16-bit PCM is read";
        return false;
      }
      if (channels != 1 && channels != 2) {
        error = std::to_string(channels) + " channels; only mono or stereo is read";
        return false;
      }
      if (rate != 44100 && rate != 48000) {
        error = std::to_string(rate) + " Hz; only 44100 or 48000 Hz is read";
        return false;
      }
      // Whole frames only: 7 bytes of stereo give 3 samples, cut to 2.
      const size_t count = length / 2 / channels * channels;
      pcm.sampleRate = static_cast<int32_t>(rate);
      pcm.channels = channels;
      pcm.samples.resize(count);
      for (size_t i = 0; i < count; ++i) {
        pcm.samples[i] = static_cast<int16_t>(U16(bytes.data() + body + 2 * i));
      }
      return true;
    }
    pos = body + length + (length & 1);  // chunks are padded to even sizes
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

bool LoadWav(const std::string& path, Pcm& pcm, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (!ParseWav(bytes, pcm, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::vector<uint8_t> EncodeWav(const Pcm& pcm) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // Everything after the first 8 bytes: 100 samples make 200 data bytes and a size of 236.
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, static_cast<uint16_t>(pcm.channels));
  Put32(out, static_cast<uint32_t>(pcm.sampleRate));
  // Bytes per second, then bytes per frame: 176400 and 4 for 44100 Hz stereo.
  Put32(out, static_cast<uint32_t>(pcm.sampleRate * pcm.channels * 2));
  Put16(out, static_cast<uint16_t>(pcm.channels * 2));
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (int16_t s : pcm.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace quarn
