/*
 * Cuts a window out of interleaved PCM and turns it into rows of byte magnitudes. SpectrumAt
 * spreads the frames over two zeroed channel buffers and runs ChannelSpectrum on each, which
 * filters, windows and transforms the samples and folds the result into the output. The Hann
 * window, twiddle factors and bit-reversal order are built on first use and shared read-only by
 * later calls.
 */
#include "host/player_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace quarn {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tables {
  std::array<double, kSpectrumWindow> hann{};
  std::array<std::complex<double>, kSpectrumWindow / 2> twiddle{};
  std::array<int, kSpectrumWindow> reversed{};
  Tables() {
    for (int n = 0; n < kSpectrumWindow; ++n) {
      hann[n] = 0.5 - 0.5 * std::cos(2 * kPi * n / kSpectrumWindow);
      int r = 0;
      // Mirrors the nine index bits: 1 becomes 256 and 3 becomes 384.
      for (int bit = 1, rbit = kSpectrumWindow / 2; bit < kSpectrumWindow; bit <<= 1, rbit >>= 1) {
        if (n & bit) r |= rbit;
      }
      reversed[n] = r;
    }
    for (int k = 0; k < kSpectrumWindow / 2; ++k) {
      twiddle[k] = std::polar(1.0, -2 * kPi * k / kSpectrumWindow);
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// In-place iterative radix-2 FFT of kSpectrumWindow points.
void Fft(std::array<std::complex<double>, kSpectrumWindow>& a) {
  const Tables& t = tables();
  for (int i = 0; i < kSpectrumWindow; ++i) {
    // Swapping only when i is the smaller index handles each pair once; a second swap would undo
    // the first.
    if (i < t.reversed[i]) std::swap(a[i], a[t.reversed[i]]);
  }
  for (int len = 2; len <= kSpectrumWindow; len <<= 1) {
    const int step = kSpectrumWindow / len;
    for (int start = 0; start < kSpectrumWindow; start += len) {
      for (int k = 0; k < len / 2; ++k) {
        // Both results need the old a[start + k], so it is updated last.
        const std::complex<double> odd =
            t.twiddle[static_cast<size_t>(k) * static_cast<size_t>(step)] * a[start + k + len / 2];
        a[start + k + len / 2] = a[start + k] - odd;
        a[start + k] += odd;
      }
    }
  }
}

}  // namespace

void ChannelSpectrum(const int16_t* samples, uint8_t out[kSpectrumBins]) {
  const Tables& t = tables();
  std::array<std::complex<double>, kSpectrumWindow> buf;
  double x1 = 0, y1 = 0;
  for (int n = 0; n < kSpectrumWindow; ++n) {
    // The signed high byte rounds downwards: 255 gives 0, 256 gives 1 and -1 stays -1.
    const double x = static_cast<int8_t>(static_cast<uint16_t>(samples[n]) >> 8);
    // A constant input fades away: a steady 100 gives 100, 99, 98.01 and so on.
    const double y = x - x1 + 0.99 * y1;
    x1 = x;
    y1 = y;
    buf[n] = y * t.hann[n];
  }
  Fft(buf);

  std::array<int, kSpectrumWindow / 2> bin{};
  for (int k = 0; k < kSpectrumWindow / 2; ++k) {
    bin[k] = std::min(255, static_cast<int>(std::abs(buf[k]) / 16));
  }
  for (int k = 0; k < kSpectrumWindow / 2; ++k) {
    // Each bin fills two entries, the first averaged with its lower neighbour: bins 10 and 20 give
    // 10, 10, 15, 20.
    const int before = k > 0 ? bin[k - 1] : bin[0];
    const size_t at = 2 * static_cast<size_t>(k);
    out[at] = static_cast<uint8_t>((before + bin[k]) / 2);
    out[at + 1] = static_cast<uint8_t>(bin[k]);
  }
  // The entries past the spectrum only halve the last value, step by step.
  for (int i = kSpectrumWindow; i < kSpectrumBins; ++i) out[i] = out[i - 1] / 2;
}

void SpectrumAt(const Pcm& pcm, int64_t firstFrame, SpectrumData& out) {
  std::array<std::array<int16_t, kSpectrumWindow>, 2> channel{};
  const int64_t frames = pcm.Frames();
  for (int n = 0; n < kSpectrumWindow; ++n) {
    const int64_t f = firstFrame + n;
    if (f < 0 || f >= frames) continue;
    for (int c = 0; c < 2; ++c) {
      const int source = std::min(c, pcm.channels - 1);
      channel[c][n] = pcm.samples[static_cast<size_t>(f * pcm.channels + source)];
    }
  }
  for (int c = 0; c < 2; ++c) ChannelSpectrum(channel[c].data(), out[c]);
}

}  // namespace quarn
