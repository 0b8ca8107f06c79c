#include "fuzzed_qapi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "fake_qapi.h"

namespace quarn::fuzz {

namespace {

using F = QApiFunction;

struct State {
  QApiTable inner;
  std::array<std::deque<std::string>, kQApiFunctionCount> records;
  const char* callback = "";
  int64_t callLimit = 0;
  CallbackCost cost;
  int64_t misbehaviours = 0;
  // The native clock: the scripted library's, moved by the records' jumps, or their readings.
  uint64_t clockOffset = 0;
  int64_t lastReading = 0;
  std::map<uint32_t, int64_t> answerAt;  // open request -> when its answer may come
  // The seam's rules.
  bool hub = false;
  std::set<int32_t> functions, enumerated, devices;
  std::set<std::string> roots;
  std::set<std::string> ledNames;  // lower case; every write looks its LED up again
};
State g;

void MakeLower(std::string& s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
}

std::string Lower(std::string s) {
  MakeLower(s);
  return s;
}

// The next record of a function: its payload (empty: answer as the scripted library does). A
// sticky record stays in place, so it is read where it is; another is moved out.
const std::string& Take(F f, std::string& taken) {
  std::deque<std::string>& q = g.records[static_cast<size_t>(f)];
  taken.clear();
  if (q.empty()) return taken;
  const std::string& front = q.front();
  if (front.size() > 1 && (static_cast<uint8_t>(front[1]) & kSticky)) return front;
  taken = std::move(q.front());
  q.pop_front();
  return taken;
}

// One call's decision, read from its record.
class Call {
 public:
  explicit Call(F f) : fields_(Take(f, taken_)) {
    if (fields_.Empty()) return;
    op = static_cast<Op>(fields_.U8() % kOps);
    if (op != Op::Forward) ++g.misbehaviours;
    fields_.U8();  // flags
    status = fields_.I32();
    mode = static_cast<TextMode>(fields_.U8() % kTextModes);
    text = fields_.Text();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  Reader& Fields() { return fields_; }
  int32_t Negative() const { return status < 0 ? status : -1 - status; }
  void TellError(char* area) const { Write(area, kErrorAreaSize, mode, text); }
  // A text area of `size` bytes, as the mode says.
  static void Write(char* area, size_t size, TextMode how, const std::string& bytes) {
    if (!area || size == 0) return;
    if (how == TextMode::Text) {
      const size_t n = std::min(bytes.size(), size - 1);
      std::memcpy(area, bytes.data(), n);
      area[n] = '\0';
    } else if (how == TextMode::Unclosed) {
      for (size_t i = 0; i < size; ++i) area[i] = bytes.empty() ? 'x' : bytes[i % bytes.size()];
    }
  }
  Op op = Op::Forward;
  int32_t status = 0;
  TextMode mode = TextMode::Keep;
  std::string text;

 private:
  std::string taken_;
  Reader fields_;
};

// A text field of an answer: its mode, then its bytes.
void WriteField(Reader& fields, char* area, size_t size) {
  const auto how = static_cast<TextMode>(fields.U8() % kTextModes);
  Call::Write(area, size, how, fields.Text());
}

void Counted() {
  if (g.callLimit == 0) Broken("a native call outside the player's callbacks");
  if (++g.cost.calls > g.callLimit) {
    Broken(std::string(g.callback) + " made more than " + std::to_string(g.callLimit) +
           " native calls: it does not end");
  }
}

// After every call into the scripted library: the handles' rules it keeps.
void CheckInner() {
  const std::vector<std::string>& breaches = fake::Get().breaches;
  if (!breaches.empty()) Broken(breaches.front());
}

void NeedsHub(const char* call) {
  Counted();
  if (!g.hub) {
    Broken(std::string(call) + " with no hub registered (before a registration that succeeded, " +
           "or after FreeAPI), in " + g.callback);
  }
}

bool HandedOut(int32_t function) {
  return g.functions.count(function) || g.enumerated.count(function);
}

// Whether the request's answer is held back by its record at RequestOpen.
bool Delayed(const QRequestHandle* h) {
  auto it = g.answerAt.find(fake::HandleId(h));
  return it != g.answerAt.end() && fake::Get().now < it->second;
}

void RequireOpen(const QRequestHandle* h, const char* call) {
  auto it = fake::Get().open.find(fake::HandleId(h));
  if (it == fake::Get().open.end() || it->second.where != h)
    Broken(std::string(call) + " on a request that is not open");
}

// A call's result as its record says: the scripted library's (Forward); a failure that does
// nothing (Fail); the scripted library's work with the record's status and text (Status); and for
// Answer, what `answer` writes from the record's fields, with its status and text.
template <typename Inner, typename Answer>
int32_t Decide(F f, char* e, Inner inner, Answer answer) {
  Call c(f);
  int32_t r = 0;
  switch (c.op) {
    case Op::Forward:
      r = inner();
      break;
    case Op::Fail:
      c.TellError(e);
      r = c.Negative();
      break;
    case Op::Status:
    case Op::Answer:
      if (c.op == Op::Status) {
        inner();
      } else {
        answer(c.Fields());
      }
      c.TellError(e);
      r = c.status;
  }
  CheckInner();
  return r;
}

// The functions that only report, whose answer is a status and an error text.
template <typename Inner>
int32_t Reporting(F f, char* e, Inner inner) {
  return Decide(f, e, inner, [&](Reader&) { inner(); });
}

namespace seam {

int32_t QAPI_CALL RegisterHub(const char* hub, char* e) {
  Counted();
  const int32_t r = Reporting(F::RegisterHub, e, [&] { return g.inner.RegisterHub(hub, e); });
  // The plug-in starts only on 0; a new registration hands everything out afresh.
  g.hub = r == 0;
  g.functions.clear();
  g.enumerated.clear();
  g.devices.clear();
  g.roots.clear();
  g.ledNames.clear();
  return r;
}

int32_t QAPI_CALL UpdateDeviceList(char* e) {
  NeedsHub("UpdateDeviceList");
  return Reporting(F::UpdateDeviceList, e, [&] { return g.inner.UpdateDeviceList(e); });
}

int32_t QAPI_CALL HandleEvents(char* e) {
  NeedsHub("HandleEvents");
  return Reporting(F::HandleEvents, e, [&] { return g.inner.HandleEvents(e); });
}

int32_t QAPI_CALL Sleep(int32_t ms, char* e) {
  NeedsHub("Sleep");
  ++g.cost.sleeps;
  Call c(F::Sleep);
  int64_t advance = 0;
  int32_t r = 0;
  if (c.op == Op::Forward) {
    const int64_t before = fake::Get().now;
    r = g.inner.Sleep(ms, e);
    advance = fake::Get().now - before;
  } else if (c.op == Op::Fail) {
    c.TellError(e);  // a sleep that fails at once: the clock does not move
    r = c.Negative();
  } else {
    advance = c.op == Op::Answer ? c.Fields().U16() : ms;
    fake::Get().now += advance;
    c.TellError(e);
    r = c.status;
  }
  g.cost.maxAdvance = std::max(g.cost.maxAdvance, advance);
  return r;
}

int64_t QAPI_CALL GetTickCount() {
  Counted();
  Call c(F::GetTickCount);
  const auto moved = [] {
    return static_cast<int64_t>(static_cast<uint64_t>(fake::Get().now) + g.clockOffset);
  };
  int64_t reading = 0;
  switch (c.op) {
    case Op::Forward:
      reading = moved();
      break;
    case Op::Fail:
      reading = c.Negative();
      break;
    case Op::Status:
      reading = c.status;
      break;
    case Op::Answer:
      switch (c.Fields().U8() % 3) {
        case 0:  // stuck
          reading = g.lastReading;
          break;
        case 1:  // jumps, forward or back, and keeps the jump
          g.clockOffset += static_cast<uint64_t>(c.Fields().I64());
          reading = moved();
          break;
        default:
          reading = c.Fields().I64();
      }
  }
  g.lastReading = reading;
  return reading;
}

int32_t QAPI_CALL FreeAPI() {
  NeedsHub("FreeAPI");
  Call c(F::FreeAPI);
  const int32_t inner = g.inner.FreeAPI();  // releasing cannot be undone by a failure
  CheckInner();
  g.hub = false;
  g.answerAt.clear();
  return c.op == Op::Forward ? inner : c.op == Op::Fail ? c.Negative() : c.status;
}

int32_t QAPI_CALL GetFunction(const char* cls, const char* name, char* e) {
  NeedsHub("GetFunction");
  const int32_t r = Reporting(F::GetFunction, e, [&] { return g.inner.GetFunction(cls, name, e); });
  if (r >= 0) g.functions.insert(r);
  return r;
}

int32_t QAPI_CALL GetFunctionsByClass(const char* cls, int32_t previous, int32_t* buffer,
                                      int32_t size, int32_t* needed, char* e) {
  NeedsHub("GetFunctionsByClass");
  if (previous != 0 && !HandedOut(previous)) {
    Broken("GetFunctionsByClass after function " + std::to_string(previous) +
           ", which qapi.dll did not hand out");
  }
  const int32_t r = Decide(
      F::GetFunctionsByClass, e,
      [&] { return g.inner.GetFunctionsByClass(cls, previous, buffer, size, needed, e); },
      [&](Reader& fields) {
        // As many descriptors as the needed size says fit in the buffer.
        const int32_t need = fields.I32();
        const int count = fields.U8() % 16;
        std::vector<int32_t> listed;
        for (int i = 0; i < count; ++i) listed.push_back(fields.I32());
        const int32_t entries = std::min(std::max(need, 0), std::max(size, 0)) / 4;
        for (int32_t i = 0; buffer && i < entries; ++i)
          buffer[i] = static_cast<size_t>(i) < listed.size() ? listed[static_cast<size_t>(i)] : 0;
        if (needed) *needed = need;
      });
  if (r >= 0 && buffer && needed) {
    const int32_t entries = std::min(std::max(*needed, 0), std::max(size, 0)) / 4;
    for (int32_t i = 0; i < entries; ++i) g.enumerated.insert(buffer[i]);
  }
  return r;
}

int32_t QAPI_CALL GetFunctionInfo(int32_t fd, int32_t* device, char* serial, char* id, char* third,
                                  char* fourth, char* e) {
  NeedsHub("GetFunctionInfo");
  if (!HandedOut(fd))
    Broken("GetFunctionInfo of function " + std::to_string(fd) +
           ", which qapi.dll did not hand out");
  const int32_t r = Decide(
      F::GetFunctionInfo, e,
      [&] { return g.inner.GetFunctionInfo(fd, device, serial, id, third, fourth, e); },
      [&](Reader& fields) {
        const int32_t d = fields.I32();
        if (device) *device = d;
        WriteField(fields, serial, kSerialAreaSize);
        WriteField(fields, id, kFunctionIdAreaSize);
        WriteField(fields, third, kThirdAreaSize);
        WriteField(fields, fourth, kFourthAreaSize);
      });
  if (r >= 0) {
    if (device) g.devices.insert(*device);
    if (g.enumerated.count(fd) && serial && id) {
      // Made in a buffer kept from call to call; the set copies it only when it is new, so a
      // write's look-up allocates nothing here.
      static std::string name;
      name.assign(serial, strnlen(serial, kSerialAreaSize)).push_back('.');
      name.append(id, strnlen(id, kFunctionIdAreaSize));
      MakeLower(name);
      g.ledNames.insert(name);
    }
  }
  return r;
}

int32_t QAPI_CALL GetDevicePath(int32_t device, char* root, char* path, int32_t size,
                                int32_t* needed, char* e) {
  NeedsHub("GetDevicePath");
  if (!g.devices.count(device))
    Broken("GetDevicePath of device " + std::to_string(device) +
           ", which qapi.dll did not hand out");
  const int32_t r = Decide(
      F::GetDevicePath, e,
      [&] { return g.inner.GetDevicePath(device, root, path, size, needed, e); },
      [&](Reader& fields) {
        WriteField(fields, root, kRootDeviceAreaSize);
        const int32_t need = fields.I32();
        if (needed) *needed = need;
        WriteField(fields, path, path && size > 0 ? static_cast<size_t>(size) : 0);
      });
  if (r >= 0 && root) g.roots.insert(AreaText(root, kRootDeviceAreaSize));
  return r;
}

int32_t QAPI_CALL RequestOpen(QRequestHandle* h, const char* root, char* e) {
  NeedsHub("RequestOpen");
  if (!root || !g.roots.count(root))
    Broken(std::string("RequestOpen to device '") + (root ? root : "(null)") +
           "', which qapi.dll did not hand out");
  Call c(F::RequestOpen);
  if (c.op == Op::Fail) {
    c.TellError(e);
    return c.Negative();
  }
  const int32_t opened = g.inner.RequestOpen(h, root, e);
  CheckInner();
  if (c.op == Op::Forward || opened < 0) return opened;
  if (c.op == Op::Answer) g.answerAt[fake::HandleId(h)] = fake::Get().now + c.Fields().U16();
  c.TellError(e);
  return c.status & INT32_MAX;  // it is open: any result but a failure
}

// The functions of an open request: the scripted library always sees the call (it checks the
// handle), then the record may replace its result.
int32_t QAPI_CALL RequestWrite(QRequestHandle* h, const char* bytes, int32_t count, char* e) {
  NeedsHub("RequestWrite");
  Call c(F::RequestWrite);
  const int32_t r = g.inner.RequestWrite(h, bytes, count, e);
  CheckInner();
  if (c.op == Op::Forward) return r;
  c.TellError(e);
  return c.op == Op::Fail ? c.Negative() : c.status;
}

int32_t QAPI_CALL RequestReadNonBlock(QRequestHandle* h, char* buffer, int32_t max, char* e) {
  NeedsHub("RequestReadNonBlock");
  Call c(F::RequestReadNonBlock);
  int32_t r = 0;
  if (c.op == Op::Forward && Delayed(h)) {
    RequireOpen(h, "RequestReadNonBlock");
  } else {
    r = g.inner.RequestReadNonBlock(h, buffer, max, e);
    CheckInner();
  }
  if (c.op != Op::Forward) c.TellError(e);
  if (c.op == Op::Fail) r = c.Negative();
  if (c.op == Op::Status) r = c.status;
  if (c.op == Op::Answer) {
    const size_t room = static_cast<size_t>(std::max(max, 0));
    const uint8_t how = c.Fields().U8() % 3;
    if (how == 1) {  // a full piece
      std::memset(buffer, c.Fields().U8(), room);
      r = max;
    } else {  // bytes, and their count or any count
      const std::string bytes = c.Fields().Text();
      const size_t n = std::min(bytes.size(), room);
      std::memcpy(buffer, bytes.data(), n);
      r = how == 0 ? static_cast<int32_t>(n) : c.status;
    }
  }
  if (r > 0 && r <= max) ++g.cost.pieces;
  return r;
}

int32_t QAPI_CALL RequestEOF(QRequestHandle* h, char* e) {
  NeedsHub("RequestEOF");
  Call c(F::RequestEOF);
  if (c.op == Op::Forward && Delayed(h)) {
    RequireOpen(h, "RequestEOF");
    return 0;
  }
  const int32_t r = g.inner.RequestEOF(h, e);
  CheckInner();
  if (c.op == Op::Forward) return r;
  c.TellError(e);
  return c.op == Op::Fail ? c.Negative() : c.status;
}

int32_t QAPI_CALL RequestClose(QRequestHandle* h, char* e) {
  NeedsHub("RequestClose");
  Call c(F::RequestClose);
  const int32_t r = g.inner.RequestClose(h, e);  // closes whatever it reports
  CheckInner();
  g.answerAt.erase(fake::HandleId(h));
  if (c.op == Op::Forward) return r;
  c.TellError(e);
  return c.op == Op::Fail ? c.Negative() : c.status;
}

}  // namespace seam

}  // namespace

QApiTable FuzzedTable(const std::vector<Record>& records) {
  g = State{};
  g.inner = fake::Table();
  for (const Record& r : records) {
    if (r.place < kQApiFunctionCount) g.records[r.place].push_back(r.payload);
  }
  QApiTable t;
#define SEAM_ENTRY(Name, Result, Params, Args) t.Name = seam::Name;
  QAPI_FUNCTIONS(SEAM_ENTRY)
#undef SEAM_ENTRY
  return t;
}

void EndInput() { g = State{}; }

void BeginCallback(const char* name, int64_t callLimit) {
  g.callback = name;
  g.callLimit = callLimit;
  g.cost = CallbackCost{};
}

CallbackCost EndCallback() {
  g.callback = "between callbacks";
  g.callLimit = 0;
  return g.cost;
}

int64_t Misbehaviours() { return g.misbehaviours; }

bool Enumerated(const std::string& hardwareId) { return g.ledNames.count(Lower(hardwareId)) != 0; }

}  // namespace quarn::fuzz
