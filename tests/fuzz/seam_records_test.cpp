// The seam target's input format: the checked-in corpus is bytes in this format, so a change
// of it (an order of bytes, a width) makes every seed mean something else. Every field read
// back as written, and the bytes each width takes, little-endian.
#include "seam_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "fake_qapi.h"
#include "fuzzed_qapi.h"

namespace quarn::fuzz {
namespace {

TEST(SeamRecords, EveryFieldOfEveryWidthReadsBackAsWritten) {
  Writer w;
  w.U8(0)
      .U8(0xFF)
      .U16(0)
      .U16(0xBEEF)
      .I32(std::numeric_limits<int32_t>::min())
      .I32(-2)
      .I32(0x12345678);
  w.I64(std::numeric_limits<int64_t>::min()).I64(-3).I64(std::numeric_limits<int64_t>::max());
  w.Text("").Text("hub").Text(std::string(300, 'x'));
  for (int op = 0; op < kOps; ++op) {
    for (int mode = 0; mode < kTextModes; ++mode) {
      w.Head(static_cast<Op>(op), op % 2 == 1, -op, static_cast<TextMode>(mode), "e");
    }
  }
  const std::string bytes = w.Bytes();
  Reader r(bytes);
  EXPECT_EQ(r.U8(), 0);
  EXPECT_EQ(r.U8(), 0xFF);
  EXPECT_EQ(r.U16(), 0);
  EXPECT_EQ(r.U16(), 0xBEEF);
  EXPECT_EQ(r.I32(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(r.I32(), -2);
  EXPECT_EQ(r.I32(), 0x12345678);
  EXPECT_EQ(r.I64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(r.I64(), -3);
  EXPECT_EQ(r.I64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(r.Text(), "");
  EXPECT_EQ(r.Text(), "hub");
  EXPECT_EQ(r.Text(), std::string(255, 'x'));  // a text holds at most 255 bytes
  for (int op = 0; op < kOps; ++op) {
    for (int mode = 0; mode < kTextModes; ++mode) {
      SCOPED_TRACE(op * 10 + mode);
      EXPECT_EQ(r.U8(), op);
      EXPECT_EQ(r.U8(), op % 2 == 1 ? kSticky : 0);
      EXPECT_EQ(r.I32(), -op);
      EXPECT_EQ(r.U8(), mode);
      EXPECT_EQ(r.Text(), "e");
    }
  }
  // Past the end every field reads as 0 or empty.
  EXPECT_EQ(r.I64(), 0);
  EXPECT_EQ(r.Text(), "");
}

TEST(SeamRecords, NumbersAreLittleEndianAndMissingBytesReadAsZero) {
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  EXPECT_EQ(Reader(bytes).U16(), 0x0201);
  EXPECT_EQ(Reader(bytes).I32(), 0x04030201);
  EXPECT_EQ(Reader(bytes).I64(), 0x0807060504030201);
  EXPECT_EQ(Reader(bytes.substr(0, 3)).I32(), 0x030201);
  EXPECT_EQ(Writer().I32(0x04030201).Bytes(), bytes.substr(0, 4));
  EXPECT_EQ(Writer().Text("ab").Bytes(), std::string("\x02"
                                                     "ab"));
}

TEST(SeamRecords, RecordsAndTheShapeSplitAsJoined) {
  const std::vector<Record> records = {
      {4, "abc"}, {kShapePlace, WriteShape(Shape{})}, {0, ""}, {13, std::string(255, 'y')}};
  const std::string joined = JoinRecords(records);
  const std::vector<Record> split =
      SplitRecords(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
  ASSERT_EQ(split.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(split[i].place, records[i].place) << i;
    EXPECT_EQ(split[i].payload, records[i].payload) << i;
  }
  // A place is taken modulo 16; a length past the end takes what is there.
  const uint8_t cut[] = {0x24, 9, 'a', 'b'};
  const std::vector<Record> short_ = SplitRecords(cut, sizeof cut);
  ASSERT_EQ(short_.size(), 1u);
  EXPECT_EQ(short_[0].place, 4);
  EXPECT_EQ(short_[0].payload, "ab");

  Shape shape;
  shape.sessions = 3;
  shape.frames = 9;
  shape.modules = 6;
  shape.leds = 4;
  shape.answerLatencyMs = 200;
  shape.windowFailsIn = 3;
  shape.systemClockStops = true;
  shape.sleepQuantumMs = 16;
  shape.renumberBeforeFrame = 9;
  shape.renumbering = 3;
  const Shape back = ReadShape(WriteShape(shape));
  EXPECT_EQ(back.sessions, 3);
  EXPECT_EQ(back.frames, 9);
  EXPECT_EQ(back.modules, 6);
  EXPECT_EQ(back.leds, 4);
  EXPECT_EQ(back.answerLatencyMs, 200);
  EXPECT_EQ(back.windowFailsIn, 3);
  EXPECT_TRUE(back.systemClockStops);
  EXPECT_EQ(back.sleepQuantumMs, 16);
  EXPECT_EQ(back.renumberBeforeFrame, 9);
  EXPECT_EQ(back.renumbering, 3);
}

// A sticky record answers every later call of its function; another answers one call, and the
// calls after it get the scripted library's own answers.
TEST(SeamRecords, AStickyRecordStaysForEveryLaterCallAndAnotherIsUsedOnce) {
  for (const bool sticky : {false, true}) {
    SCOPED_TRACE(sticky ? "sticky" : "once");
    const std::string fail = Writer().Head(Op::Fail, sticky, 7, TextMode::Text, "no hub").Bytes();
    fake::Install();
    const QApiTable t = FuzzedTable({{static_cast<uint8_t>(QApiFunction::RegisterHub), fail}});
    BeginCallback("Init", 100);
    char e[kErrorAreaSize] = "";
    EXPECT_EQ(t.RegisterHub("usb", e), -8);
    EXPECT_STREQ(e, "no hub");
    for (int call = 0; call < 3; ++call) EXPECT_EQ(t.RegisterHub("usb", e) != 0, sticky) << call;
    EndCallback();
    EndInput();
    fake::Uninstall();
  }
}

}  // namespace
}  // namespace quarn::fuzz
