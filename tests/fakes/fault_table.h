// A table of native functions that wraps any other and makes one or more of them misbehave
// at their k-th call (or from it on): fail with a status and a message, or do what a broken
// native library might, such as report more bytes than the read area holds or let its clock
// stand still. Built from the one list of native functions.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device/native_api.h"

namespace quarn::fault {

enum class Kind {
  Fail,              // a negative status and a message (a clock: a negative reading)
  FailUnterminated,  // the same, the message filling the whole area without a closing NUL
  ReadTooMany,       // RequestReadNonBlock: a count beyond the area
  EndlessBytes,      // RequestReadNonBlock: full pieces from then on, and no end
  NeverEnds,         // RequestEOF: the answer never ends
  ClockStops,        // GetTickCount: the same reading from then on
  ClockJumpsBack,    // GetTickCount: an hour earlier from then on
  ListRepeats,       // GetFunctionsByClass: the first function of the class again
  PathSizeNegative,  // GetDevicePath: a needed size of -1
  PathSizeHuge,      // GetDevicePath: a needed size of 1 GB
  SlowAnswers,       // RequestOpen: nothing of this request's answer comes for `ms` ms
};

struct Fault {
  QApiFunction function;
  int call = 1;  // the first call it hits, counted from 1
  Kind kind = Kind::Fail;
  bool fromThenOn = false;  // also every later call
  int32_t status = -5;
  std::string text = "injected fault";
  int64_t ms = 0;  // SlowAnswers: how long each answer is delayed
};

// The misbehaviours of a broken library but slow answers, each with the function it strikes.
inline constexpr std::pair<Kind, QApiFunction> kMisbehaviours[] = {
    {Kind::ReadTooMany, QApiFunction::RequestReadNonBlock},
    {Kind::EndlessBytes, QApiFunction::RequestReadNonBlock},
    {Kind::NeverEnds, QApiFunction::RequestEOF},
    {Kind::ClockStops, QApiFunction::GetTickCount},
    {Kind::ClockJumpsBack, QApiFunction::GetTickCount},
    {Kind::ListRepeats, QApiFunction::GetFunctionsByClass},
    {Kind::PathSizeNegative, QApiFunction::GetDevicePath},
    {Kind::PathSizeHuge, QApiFunction::GetDevicePath},
};

// A request that was closed before its slow answer had come, and how long it had been open.
struct CutRequest {
  std::string root;
  int64_t openMs;
};

// The functions of `inner`, misbehaving as the faults say. One wrapped table at a time.
QApiTable Wrap(const QApiTable& inner, std::vector<Fault> faults);
// Calls each function has had through the wrapped table.
int Calls(QApiFunction function);
// The requests with slow answers that were closed before those answers came, in order.
const std::vector<CutRequest>& CutRequests();
// The name of a function as the library exports it.
std::string Name(QApiFunction function);
std::string Describe(const Fault& fault);

}  // namespace quarn::fault
