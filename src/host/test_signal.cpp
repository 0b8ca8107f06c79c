/*
 * Synthesizes interleaved stereo PCM one frame at a time. MakeTestSignal checks the length, sizes
 * the buffer with zeros and lets Music or Sweep overwrite it; silence is the buffer as it stands.
 * Oscillators add up their phase frame by frame, so a change of frequency bends the wave without a
 * jump. The noise starts from a fixed value, so equal arguments give equal samples.
 */
#include "host/test_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarn {

namespace {

constexpr double kPi = 3.14159265358979323846;

int16_t Clip(double v) { return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0)); }

void Music(Pcm& pcm, int64_t frames) {
  const double rate = pcm.sampleRate;
  const double beat = 0.5;  // seconds
  // Bass notes (Hz) per half beat, and arpeggio notes spread over the bands' range.
  const double bass[] = {55, 55, 82.4, 73.4, 65.4, 65.4, 98, 87.3};
  const double arp[] = {196, 330, 523, 784, 1047, 1319, 1568, 1175, 880, 659, 440, 262};
  uint32_t noise = 12345;
  double kickPhase = 0, bassPhase = 0, arpPhase = 0, padPhase = 0;
  for (int64_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;  // sample numbers stay far below 2^53
    const double inBeat = std::fmod(t, beat);
    // Whole quarters of a second pick the bass note and whole eighths the arpeggio note: at t =
    // 1.3 they are 5 and 10, giving 65.4 Hz and 440 Hz.
    const int64_t halfBeat = static_cast<int64_t>(t / (beat / 2));
    const double inHalf = std::fmod(t, beat / 2);
    const int64_t quarter = static_cast<int64_t>(t / (beat / 4));
    const double inQuarter = std::fmod(t, beat / 4);

    kickPhase += 2 * kPi * (45 + 90 * std::exp(-inBeat * 30)) / rate;
    const double kick = 9000 * std::exp(-inBeat * 9) * std::sin(kickPhase);
    bassPhase += 2 * kPi * bass[halfBeat % 8] / rate;
    const double bassLine = 3500 * std::exp(-inHalf * 4) * std::sin(bassPhase);
    arpPhase += 2 * kPi * arp[quarter % 12] / rate;
    const double arpEnv =
        14000 * std::exp(-inQuarter * 3) * (0.6 + 0.4 * std::sin(2 * kPi * t / 4));
    // A pad two octaves above the bass swells and fades over two bars.
    padPhase += 2 * kPi * 4 * bass[(halfBeat / 8) % 8] / rate;
    const double pad = 5000 * (0.5 - 0.5 * std::cos(2 * kPi * t / 4)) * std::sin(padPhase);
    const double arpTone = arpEnv * std::sin(arpPhase) + pad;
    // The unsigned product wraps at 32 bits; the upper 16 become a value from -1 to just under 1.
    noise = noise * 1664525u + 1013904223u;
    const double hat = (static_cast<int32_t>(noise >> 16) - 32768) / 32768.0 * 900 *
                       std::exp(-std::fmod(t + beat / 2, beat) * 40);
    const double pan = quarter % 2 ? 0.3 : 1.0;
    const double common = kick + bassLine + hat;
    pcm.samples[static_cast<size_t>(2 * f)] = Clip(common + arpTone * pan);
    pcm.samples[static_cast<size_t>(2 * f + 1)] = Clip(common + arpTone * (1.3 - pan));
  }
}

void Sweep(Pcm& pcm, int64_t frames) {
  const double rate = pcm.sampleRate;
  // A clip shorter than a second covers only part of the glide: half a second climbs and does not
  // come back.
  const double period = std::max(1.0, static_cast<double>(frames) / rate);
  double phase = 0;
  for (int64_t f = 0; f < frames; ++f) {
    const double x =
        std::fmod(static_cast<double>(f) / rate, period) / period;  // 0..1 over the clip
    const double up = x < 0.5 ? 2 * x : 2 - 2 * x;
    // The exponent spaces the glide evenly in pitch: up = 0, 0.5 and 1 give 40, about 268 and 1800
    // Hz.
    phase += 2 * kPi * 40 * std::pow(45.0, up) / rate;
    const double v = 6000 * std::sin(phase);
    pcm.samples[static_cast<size_t>(2 * f)] = Clip(v);
    pcm.samples[static_cast<size_t>(2 * f + 1)] = Clip(v * 0.5);
  }
}

}  // namespace

bool MakeTestSignal(const std::string& name, double seconds, int32_t sampleRate, Pcm& pcm,
                    std::string& error) {
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0) || seconds > 3600) {
    error = "signal length must be between 0 and 3600 seconds";
    return false;
  }
  const int64_t frames = static_cast<int64_t>(seconds * sampleRate);
  // pcm is overwritten before the name is checked, so an unknown name leaves silence in it.
  pcm.sampleRate = sampleRate;
  pcm.channels = 2;
  pcm.samples.assign(static_cast<size_t>(frames * 2), 0);
  if (name == "music") {
    Music(pcm, frames);
  } else if (name == "sweep") {
    Sweep(pcm, frames);
  } else if (name != "silence") {
    error = "unknown test signal '" + name + "' (music, sweep or silence)";
    return false;
  }
  return true;
}

}  // namespace quarn
