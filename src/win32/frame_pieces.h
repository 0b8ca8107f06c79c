// Where a frame's time goes inside a plug-in, piece by piece by the performance counter, for
// the benchmark builds only (QUARN_FRAME_PIECES): the product has none of it. At the end the
// mean of each piece per frame is appended to the file that QUARN_FRAME_PIECES names in the
// environment: means, so that the pieces add up to the frame and a repaint that comes in
// some frames only counts as often as it comes.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "visualizer/frame_rule.h"
#include "visualizer/led_sink.h"
#include "win32/performance_clock.h"

namespace quarn {

enum class Piece { kBars, kConversion, kDisplayPaint, kStatusText, kWrites, kCount };

class FramePieces {
 public:
  void Add(Piece piece, int64_t us) { open_[static_cast<size_t>(piece)] += us; }
  // The sum of the open frame's pieces so far.
  int64_t OpenTotal() const {
    int64_t sum = 0;
    for (int64_t us : open_) sum += us;
    return sum;
  }
  // At the start of each Render: the frame before ends, with the paints it left to WM_PAINT.
  // Which frames count is FrameRule's, as in the host's frame costs.
  void BeginFrame() {
    if (rule_.Begin()) {
      for (size_t p = 0; p < kPieces; ++p) sums_[p] += open_[p];
      ++frames_;
    }
    open_ = {};
  }
  // At Quit: two lines, one for people ("NAME: bars 12 us, conversion 40 us, ... (N frames)")
  // and one for scripts ("pieces bars_us=12 conversion_us=40 ... frames=N"); the frames are
  // forgotten.
  void Report(const char* name) {
    rule_.End();
    const char* path = std::getenv("QUARN_FRAME_PIECES");
    if (path && *path && frames_ > 0) {
      if (FILE* f = std::fopen(path, "ab")) {
        static const char* const kNames[] = {"bars", "conversion", "display paint", "status text",
                                             "writes"};
        static const char* const kKeys[] = {"bars_us", "conversion_us", "display_paint_us",
                                            "status_text_us", "writes_us"};
        std::fprintf(f, "%s:", name);
        for (size_t p = 0; p < kPieces; ++p) {
          std::fprintf(f, "%s %s %lld us", p ? "," : "", kNames[p],
                       static_cast<long long>(sums_[p] / frames_));
        }
        std::fprintf(f, " (%lld frames)\npieces", static_cast<long long>(frames_));
        for (size_t p = 0; p < kPieces; ++p)
          std::fprintf(f, " %s=%lld", kKeys[p], static_cast<long long>(sums_[p] / frames_));
        std::fprintf(f, " frames=%lld\n", static_cast<long long>(frames_));
        // A line that could not be written is missed by the benchmark, which then says so.
        (void)std::fclose(f);
      }
    }
    sums_ = {};
    frames_ = 0;
    open_ = {};
  }

 private:
  static constexpr size_t kPieces = static_cast<size_t>(Piece::kCount);
  using Frame = std::array<int64_t, kPieces>;
  Frame open_{}, sums_{};
  int64_t frames_ = 0;
  FrameRule rule_;
};

inline FramePieces& ThePieces() {
  static FramePieces pieces;
  return pieces;
}

// Adds the time from its construction to its end to a piece, less the pieces timed inside it.
class PieceTimer {
 public:
  explicit PieceTimer(Piece piece)
      : piece_(piece), inside_(ThePieces().OpenTotal()), start_(PerformanceCounterMicroseconds()) {}
  ~PieceTimer() {
    const int64_t all = PerformanceCounterMicroseconds() - start_;
    ThePieces().Add(piece_, all - (ThePieces().OpenTotal() - inside_));
  }
  PieceTimer(const PieceTimer&) = delete;
  PieceTimer& operator=(const PieceTimer&) = delete;

 private:
  Piece piece_;
  int64_t inside_;
  int64_t start_;
};

// The product's LED list with each write timed.
class TimedLeds final : public LedSink {
 public:
  explicit TimedLeds(LedSink& leds) : leds_(leds) {}
  int32_t Count() const override { return leds_.Count(); }
  void SetHslColor(int32_t position, uint32_t hsl) override {
    PieceTimer timer(Piece::kWrites);
    leds_.SetHslColor(position, hsl);
  }

 private:
  LedSink& leds_;
};

}  // namespace quarn

// Marks a piece of the product's frame in the benchmark build; nothing in the product.
#ifdef QUARN_FRAME_PIECES
#define QUARN_PIECE(piece) ::quarn::PieceTimer pieceTimer(::quarn::Piece::piece)
#else
#define QUARN_PIECE(piece)
#endif
