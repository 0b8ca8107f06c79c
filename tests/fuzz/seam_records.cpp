/*
 * Turns bytes into records and a record's payload into typed fields, and back again. SplitRecords
 * and JoinRecords handle the outer framing; Reader and Writer handle the fields inside one
 * payload, each Reader keeping its own position. ReadShape and WriteShape sit on top of them. No
 * field carries a tag, so both sides must go through the fields in the same order.
 */
#include "seam_records.h"

#include <cstring>

namespace quarn::fuzz {

std::vector<Record> SplitRecords(const uint8_t* data, size_t size) {
  std::vector<Record> records;
  size_t at = 0;
  while (at < size) {
    Record r;
    r.place = static_cast<uint8_t>(data[at++] % 16);
    // A place byte at the very end still makes a record, with an empty payload. Each pass takes at
    // least that one byte, so the loop ends.
    const size_t length = at < size ? data[at++] : 0;
    const size_t n = std::min(length, size - at);
    r.payload.assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
    records.push_back(std::move(r));
  }
  return records;
}

std::string JoinRecords(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) {
    out.push_back(static_cast<char>(r.place));
    out.push_back(static_cast<char>(std::min<size_t>(r.payload.size(), 255)));
    // The same cap as the length byte above; if the two differed, the reader would take the next
    // record's place from the wrong byte.
    out.append(r.payload, 0, 255);
  }
  return out;
}

uint8_t Reader::U8() { return at_ < data_.size() ? static_cast<uint8_t>(data_[at_++]) : 0; }

uint64_t Reader::Little(int bytes) {
  uint64_t v = 0;
  // Widened before the shift, since an int could not hold the upper bytes of eight. Missing bytes
  // leave high zeros: a lone FF read as I32 is 255, not -1.
  for (int i = 0; i < bytes; ++i) v |= uint64_t{U8()} << (8 * i);
  return v;
}

uint16_t Reader::U16() { return static_cast<uint16_t>(Little(2)); }

int32_t Reader::I32() {
  const auto v = static_cast<uint32_t>(Little(4));
  int32_t out = 0;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

int64_t Reader::I64() {
  const uint64_t v = Little(8);
  int64_t out = 0;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

std::string Reader::Text() {
  // Read first, because U8 moves at_, from which the remaining bytes are counted.
  const size_t length = U8();
  const size_t n = std::min(length, data_.size() - std::min(at_, data_.size()));
  std::string text = data_.substr(std::min(at_, data_.size()), n);
  at_ += n;
  return text;
}

Writer& Writer::U8(uint8_t v) {
  bytes_.push_back(static_cast<char>(v));
  return *this;
}

Writer& Writer::Little(uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

Writer& Writer::U16(uint16_t v) { return Little(v, 2); }

Writer& Writer::I32(int32_t v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return Little(u, 4);
}

Writer& Writer::I64(int64_t v) {
  uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return Little(u, 8);
}

Writer& Writer::Text(const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  U8(static_cast<uint8_t>(n));
  bytes_.append(text, 0, n);
  return *this;
}

Writer& Writer::Head(Op op, bool sticky, int32_t status, TextMode mode, const std::string& text) {
  return U8(static_cast<uint8_t>(op))
      .U8(sticky ? kSticky : 0)
      .I32(status)
      .U8(static_cast<uint8_t>(mode))
      .Text(text);
}

Shape ReadShape(const std::string& payload) {
  Reader r(payload);
  Shape s;
  // An empty payload gives one session and zeros, not Shape's defaults. A byte of 5 gives 1 + 5 %
  // 3 = 3 sessions.
  s.sessions = 1 + r.U8() % 3;
  s.frames = r.U8() % 10;
  s.modules = r.U8() % 7;
  s.leds = r.U8() % 5;
  s.answerLatencyMs = r.U8();
  s.windowFailsIn = r.U8() % 4;
  s.systemClockStops = r.U8() % 2 == 1;
  s.sleepQuantumMs = r.U8() % 32;
  s.renumberBeforeFrame = r.U8() % 10;
  s.renumbering = r.U8() % kRenumberings;
  return s;
}

// Only values within ReadShape's ranges come back unchanged: 12 frames would read as 2.
std::string WriteShape(const Shape& s) {
  Writer w;
  w.U8(static_cast<uint8_t>(s.sessions - 1))
      .U8(static_cast<uint8_t>(s.frames))
      .U8(static_cast<uint8_t>(s.modules))
      .U8(static_cast<uint8_t>(s.leds))
      .U8(static_cast<uint8_t>(s.answerLatencyMs))
      .U8(static_cast<uint8_t>(s.windowFailsIn))
      .U8(s.systemClockStops ? 1 : 0)
      .U8(static_cast<uint8_t>(s.sleepQuantumMs))
      .U8(static_cast<uint8_t>(s.renumberBeforeFrame))
      .U8(static_cast<uint8_t>(s.renumbering));
  return w.Bytes();
}

}  // namespace quarn::fuzz
