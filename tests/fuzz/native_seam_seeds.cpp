// Writes the native seam target's seed inputs into a folder: one per row of the fault table
// (each native function failing at one of its first calls, once and from then on, plainly and
// with an error text that fills the area; each misbehaviour of a broken library at the
// function it strikes), the native clock at the ends of its range, and a few shapes of run.
// scripts/fuzz --merge keeps those that add coverage to the corpus.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fault_table.h"
#include "seam_records.h"

namespace {

using namespace quarn;
using namespace quarn::fuzz;
using fault::Kind;
using F = QApiFunction;

Record Forward(F f) { return {static_cast<uint8_t>(f), ""}; }

// A fault's records, after call-1 calls of its function that answer as a healthy library does.
std::vector<Record> RecordsOf(const fault::Fault& fault) {
  const auto at = static_cast<uint8_t>(fault.function);
  std::vector<Record> out(static_cast<size_t>(fault.call - 1), Forward(fault.function));
  const bool sticky = fault.fromThenOn;
  Writer w;
  switch (fault.kind) {
    case Kind::Fail:
      w.Head(Op::Fail, sticky, fault.status, TextMode::Text, fault.text);
      break;
    case Kind::FailUnterminated:
      w.Head(Op::Fail, sticky, fault.status, TextMode::Unclosed, "x");
      break;
    case Kind::ReadTooMany:
      w.Head(Op::Answer, sticky, 513, TextMode::Keep, "").U8(2).Text("");
      break;
    case Kind::EndlessBytes:
      w.Head(Op::Answer, true, 0, TextMode::Keep, "").U8(1).U8('x');
      out.push_back({static_cast<uint8_t>(F::RequestEOF),
                     Writer().Head(Op::Status, true, 0, TextMode::Keep, "").Bytes()});
      break;
    case Kind::NeverEnds:
      w.Head(Op::Status, sticky, 0, TextMode::Keep, "");
      break;
    case Kind::ClockStops:
      w.Head(Op::Answer, true, 0, TextMode::Keep, "").U8(0);
      break;
    case Kind::ClockJumpsBack:
      w.Head(Op::Answer, false, 0, TextMode::Keep, "").U8(1).I64(-3600 * 1000);
      break;
    case Kind::ListRepeats:  // the first LED of the first module again
      w.Head(Op::Answer, sticky, 0, TextMode::Keep, "").I32(4).U8(1).I32(257);
      break;
    case Kind::PathSizeNegative:
    case Kind::PathSizeHuge:
      w.Head(Op::Answer, sticky, 0, TextMode::Keep, "")
          .U8(static_cast<uint8_t>(TextMode::Text))
          .Text("QRN-A")
          .I32(fault.kind == Kind::PathSizeHuge ? 1 << 30 : -1)
          .U8(static_cast<uint8_t>(TextMode::Text))
          .Text("/");
      break;
    case Kind::SlowAnswers:
      w.Head(Op::Answer, true, 0, TextMode::Keep, "").U16(static_cast<uint16_t>(fault.ms));
      break;
  }
  out.push_back({at, w.Bytes()});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: native_seam_seeds FOLDER (an existing folder to write into)\n");
    return 2;
  }
  std::vector<std::vector<Record>> seeds;
  const int calls[] = {1, 2, 3, 5, 8, 13, 21, 34};
  for (int i = 0; i < kQApiFunctionCount; ++i) {
    const auto f = static_cast<F>(i);
    for (int k : calls) {
      seeds.push_back(RecordsOf({f, k, Kind::Fail, false}));
      seeds.push_back(RecordsOf({f, k, Kind::Fail, true}));
      seeds.push_back(RecordsOf({f, k, Kind::FailUnterminated, true}));
    }
  }
  std::vector<std::pair<Kind, F>> misbehaviours(std::begin(fault::kMisbehaviours),
                                                std::end(fault::kMisbehaviours));
  misbehaviours.emplace_back(Kind::SlowAnswers, F::RequestOpen);
  for (const auto& [kind, f] : misbehaviours) {
    for (int k : calls) {
      for (bool sticky : {false, true}) {
        fault::Fault fault{f, k, kind, sticky};
        fault.ms = 150;
        seeds.push_back(RecordsOf(fault));
      }
    }
  }
  // The native clock at the ends of its range, and jumping half of it either way.
  for (int64_t reading : {INT64_MAX, INT64_MAX - 500, INT64_MIN, INT64_MIN + 500}) {
    seeds.push_back(
        {{static_cast<uint8_t>(F::GetTickCount),
          Writer().Head(Op::Answer, true, 0, TextMode::Keep, "").U8(2).I64(reading).Bytes()}});
  }
  for (int64_t jump : {int64_t{1} << 62, -(int64_t{1} << 62)}) {
    seeds.push_back(
        {{static_cast<uint8_t>(F::GetTickCount),
          Writer().Head(Op::Answer, false, 0, TextMode::Keep, "").U8(1).I64(jump).Bytes()},
         {static_cast<uint8_t>(F::GetTickCount), ""},
         {static_cast<uint8_t>(F::GetTickCount),
          Writer().Head(Op::Answer, false, 0, TextMode::Keep, "").U8(1).I64(jump).Bytes()}});
  }
  // Shapes: a healthy run, no module, the window failing, both clocks stopped under a silent
  // device, starts too slow for Init's budget on 1 ms sleeps and on sleeps of whole ticks, and
  // each way the library gives its descriptors to other devices between two frames.
  Shape none;
  none.modules = 0;
  Shape windowFails;
  windowFails.windowFailsIn = 1;
  Shape clocksStop;
  clocksStop.systemClockStops = true;
  seeds.push_back({});
  for (const Shape& s : {none, windowFails}) seeds.push_back({{kShapePlace, WriteShape(s)}});
  for (const auto& [latencyMs, quantumMs] : {std::pair<int, int>{30, 0}, {150, 16}, {200, 25}}) {
    Shape slow;
    slow.modules = 6;
    slow.leds = 4;
    slow.frames = 9;
    slow.answerLatencyMs = latencyMs;
    slow.sleepQuantumMs = quantumMs;
    seeds.push_back({{kShapePlace, WriteShape(slow)}});
  }
  for (int renumbering = 0; renumbering < kRenumberings; ++renumbering) {
    Shape moved;
    moved.modules = 3;
    moved.frames = 6;
    moved.answerLatencyMs = 20;
    moved.renumberBeforeFrame = 3;
    moved.renumbering = renumbering;
    seeds.push_back({{kShapePlace, WriteShape(moved)}});
  }
  seeds.push_back({{kShapePlace, WriteShape(clocksStop)},
                   RecordsOf({F::GetTickCount, 1, Kind::ClockStops, true})[0],
                   RecordsOf({F::RequestEOF, 1, Kind::NeverEnds, true})[0]});

  int n = 0;
  for (const std::vector<Record>& seed : seeds) {
    const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(++n);
    std::ofstream out(path, std::ios::binary);
    out << JoinRecords(seed);
    if (!out) {
      std::fprintf(stderr, "native_seam_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("%d seeds in %s\n", n, argv[1]);
  return 0;
}
