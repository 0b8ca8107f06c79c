// The native seam target's input, as records: each is [place][length][payload], the place
// (modulo 16) naming a native function by its place in the list of native functions, or, at
// 15, the shape of the run. Each call of a function takes the next of that function's records
// (a sticky one stays for every later call); with none left, the scripted library answers as a
// healthy one would. Any bytes split into records, so every input means something, and a
// mutation of one function's records leaves the others' as they were.
//
// A payload: [op][flags][status: 4 bytes][error-text mode][error text] and then the fields of
// the function's own answer (see fuzzed_qapi.cpp). Missing bytes read as 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn::fuzz {

constexpr uint8_t kShapePlace = 15;

struct Record {
  uint8_t place = 0;
  std::string payload;
};

std::vector<Record> SplitRecords(const uint8_t* data, size_t size);
std::string JoinRecords(const std::vector<Record>& records);

enum class Op : uint8_t {
  Forward,  // the scripted library answers
  Fail,     // a negative status and the error text, nothing done (what releases, still does)
  Status,   // the scripted library answers, then the status and the error text replace its own
  Answer,   // the function's own answer, every value of it from the payload
};
constexpr int kOps = 4;
constexpr uint8_t kSticky = 1;  // flags: the record stays for every later call

enum class TextMode : uint8_t {
  Keep,      // the area as the callee left it
  Text,      // the text, cut to the area, with its closing NUL
  Unclosed,  // the whole area filled with the text's bytes, no closing NUL
};
constexpr int kTextModes = 3;

// Reads a payload from its front; past its end every field reads as 0 (or empty).
class Reader {
 public:
  explicit Reader(const std::string& payload) : data_(payload) {}
  bool Empty() const { return data_.empty(); }
  uint8_t U8();
  uint16_t U16();
  int32_t I32();
  int64_t I64();
  std::string Text();  // a length byte, then that many bytes (fewer at the end)

 private:
  uint64_t Little(int bytes);  // a little-endian number of that many bytes
  const std::string& data_;
  size_t at_ = 0;
};

// Writes what a Reader reads, field by field.
class Writer {
 public:
  Writer& U8(uint8_t v);
  Writer& U16(uint16_t v);
  Writer& I32(int32_t v);
  Writer& I64(int64_t v);
  Writer& Text(const std::string& text);  // up to 255 bytes
  // The common head of a payload.
  Writer& Head(Op op, bool sticky, int32_t status, TextMode mode, const std::string& text);
  const std::string& Bytes() const { return bytes_; }

 private:
  Writer& Little(uint64_t v, int bytes);
  std::string bytes_;
};

// The run's shape, from its record.
// With no shape record, a small one: each input then costs little, and one that needs more
// devices, LEDs or frames says so in its record.
struct Shape {
  int sessions = 2;  // Init, frames and Quit, this many times with the library loaded once
  int frames = 2;    // per session
  int modules = 2;   // of the scripted library, each with `leds` colour LEDs
  int leds = 2;
  int64_t answerLatencyMs = 1;
  int windowFailsIn = 0;          // this session's window cannot be made (0: none)
  bool systemClockStops = false;  // the system's clock stands still too
  int64_t sleepQuantumMs = 0;     // above 0: sleeps take whole quanta of this (fake::Qapi)
  // Before this frame of each session (from 1; 0: never) the library gives its descriptors to
  // other devices, in one of kRenumberings ways (native_seam_fuzz.cpp).
  int renumberBeforeFrame = 0;
  int renumbering = 0;
};
constexpr int kRenumberings = 4;
Shape ReadShape(const std::string& payload);
std::string WriteShape(const Shape& shape);

}  // namespace quarn::fuzz
