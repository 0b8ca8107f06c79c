/*
 * Wraps a table of native functions in a layer that makes chosen calls go wrong. Wrap stores the
 * inner table and the faults in one global state and returns a table whose entries count each call
 * and look for a fault due at that count. A call that is hit goes to Misbehave; the others go to
 * Extra, which forwards them but keeps up the effects of earlier faults, such as a stopped clock
 * or a late answer. As the state is shared, only one set of faults is in force at a time.
 */
#include "fault_table.h"

#include <array>
#include <cstring>
#include <map>
#include <tuple>
#include <type_traits>

namespace quarn::fault {

namespace {

struct State {
  QApiTable inner;
  std::vector<Fault> faults;
  std::array<int, kQApiFunctionCount> calls{};
  bool clockFrozen = false;
  int64_t frozenAt = 0;
  bool clockBack = false;
  // Holds for the whole table: once set, RequestEOF denies the end of every request, not just the
  // one that was hit.
  bool endless = false;  // an answer that keeps sending and never ends
  int32_t firstOfClass = 0;
  // Open requests whose answers are delayed, by handle.
  struct Slow {
    std::string root;
    int64_t openedAt, answerAt;
  };
  std::map<uint64_t, Slow> slow;
  std::vector<CutRequest> cuts;
};
State g;

// The first eight bytes of the handle tell open requests apart; a null handle gives 0.
uint64_t Key(const QRequestHandle* h) {
  uint64_t key = 0;
  if (h) std::memcpy(&key, h->bytes, sizeof key);
  return key;
}

// Whether the handle's answer is still on its way.
bool Delayed(const QRequestHandle* h) {
  auto it = g.slow.find(Key(h));
  // Asks the inner clock, so the question is not counted as a call and clock faults do not change
  // the delay. With an answer due at 1050, the request is delayed at 1049 and no longer at 1050.
  return it != g.slow.end() && g.inner.GetTickCount() < it->second.answerAt;
}

// The fault that this call of the function meets, if any.
const Fault* Hit(QApiFunction f) {
  // Counted before the comparison, so calls are numbered from 1, and counted whether or not a
  // fault strikes.
  const int call = ++g.calls[static_cast<size_t>(f)];
  for (const Fault& fault : g.faults) {
    if (fault.function != f) continue;
    // The first match in the list wins. A fault at call 3 strikes the third call alone, or with
    // fromThenOn the third and all later ones.
    if (call == fault.call || (fault.fromThenOn && call > fault.call)) return &fault;
  }
  return nullptr;
}

void Tell(char* area, const Fault& fault) {
  if (!area) return;
  if (fault.kind == Kind::FailUnterminated) {
    // Fills the area to its last byte with no terminator, so a caller must bound its own reading
    // of the text.
    std::memset(area, 'x', kErrorAreaSize);
  } else {
    std::snprintf(area, kErrorAreaSize, "%s", fault.text.c_str());
  }
}

// The error area, which is a function's last parameter where it has one.
template <typename... A>
char* ErrorAreaOf(std::tuple<A...>& args) {
  // Without this test a function with no parameters would ask for the tuple's element before the
  // first and not compile.
  if constexpr (sizeof...(A) > 0) {
    using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
    if constexpr (std::is_same_v<Last, char*>) return std::get<sizeof...(A) - 1>(args);
  }
  return nullptr;
}

// F is known at compile time, so each branch is compiled only for the function whose arguments it
// indexes. A kind paired with a function it does not apply to breaks out of the switch and
// forwards the call as usual.
template <QApiFunction F, typename R, typename Call, typename... A>
R Misbehave(const Fault& fault, Call forward, std::tuple<A...> args) {
  switch (fault.kind) {
    case Kind::ReadTooMany:
      // For a maximum of 512 it claims 513 bytes, without touching the buffer or the inner
      // request.
      if constexpr (F == QApiFunction::RequestReadNonBlock) return std::get<2>(args) + 1;
      break;
    case Kind::EndlessBytes:
      if constexpr (F == QApiFunction::RequestReadNonBlock) {
        g.endless = true;
        std::memset(std::get<1>(args), 'x', static_cast<size_t>(std::get<2>(args)));
        return std::get<2>(args);
      }
      break;
    case Kind::NeverEnds:
      if constexpr (F == QApiFunction::RequestEOF) return 0;
      break;
    case Kind::ClockStops:
      if constexpr (F == QApiFunction::GetTickCount) {
        // Only the first hit takes the time; later hits repeat it while the inner clock runs on.
        if (!g.clockFrozen) g.frozenAt = forward();
        g.clockFrozen = true;
        return g.frozenAt;
      }
      break;
    case Kind::ClockJumpsBack:
      // One hour in milliseconds: 5,000,000 is reported as 1,400,000. Calls that are not hit show
      // the true time again.
      if constexpr (F == QApiFunction::GetTickCount) return forward() - 3600 * 1000;
      break;
    case Kind::ListRepeats:
      if constexpr (F == QApiFunction::GetFunctionsByClass) {
        const R r = forward();
        // Only a continuing call is changed. It is handed the first descriptor of the class again
        // with a needed size of 4, one entry, so a caller that goes on until the list is empty
        // sees no end.
        if (std::get<1>(args) != 0 && std::get<2>(args) && std::get<3>(args) >= 4) {
          std::get<2>(args)[0] = g.firstOfClass;
          *std::get<4>(args) = 4;
        }
        return r;
      }
      break;
    case Kind::PathSizeNegative:
    case Kind::PathSizeHuge:
      if constexpr (F == QApiFunction::GetDevicePath) {
        const R r = forward();
        // The path itself is filled in properly; only the reported size is false, either
        // 1,073,741,824 or -1.
        if (std::get<4>(args)) *std::get<4>(args) = fault.kind == Kind::PathSizeHuge ? 1 << 30 : -1;
        return r;
      }
      break;
    case Kind::SlowAnswers:
      if constexpr (F == QApiFunction::RequestOpen) {
        // Forwarded first, because the open writes the handle bytes that Key reads. A failed open
        // leaves nothing to delay.
        const R r = forward();
        if (r >= 0) {
          const int64_t now = g.inner.GetTickCount();
          g.slow[Key(std::get<0>(args))] = {std::get<1>(args), now, now + fault.ms};
        }
        return r;
      }
      break;
    case Kind::Fail:
    case Kind::FailUnterminated:
      // Releasing cannot be undone by a failure: the library closes, then says it failed.
      if constexpr (F == QApiFunction::RequestClose || F == QApiFunction::FreeAPI) forward();
      // Apart from the two releasing functions, the inner library never sees a call that fails
      // here.
      Tell(ErrorAreaOf(args), fault);
      return static_cast<R>(fault.status);
  }
  return forward();
}

// Each wrapper forwards to the inner table unless a fault says otherwise.
namespace wrapped {
// Args is a parenthesized list, so it serves both the inner call and make_tuple. The tuple copies
// the arguments, but its pointers still reach the caller's own areas. Extra can be defined below
// because the macro is expanded only after it.
#define FAULT_WRAPPER(Name, Result, Params, Args)                                          \
  Result QAPI_CALL Name Params {                                                           \
    auto forward = [&]() -> Result { return g.inner.Name Args; };                          \
    if (const Fault* fault = Hit(QApiFunction::Name)) {                                    \
      return Misbehave<QApiFunction::Name, Result>(*fault, forward, std::make_tuple Args); \
    }                                                                                      \
    return Extra<QApiFunction::Name, Result>(forward, std::make_tuple Args);               \
  }

// What a fault that has struck keeps doing to the calls it did not hit itself.
template <QApiFunction F, typename R, typename Call, typename... A>
R Extra(Call forward, std::tuple<A...> args) {
  if constexpr (F == QApiFunction::GetTickCount) {
    // A stopped clock stays stopped, even if the fault was set for a single call.
    if (g.clockFrozen) return g.frozenAt;
  }
  if constexpr (F == QApiFunction::RequestEOF) {
    if (g.endless || Delayed(std::get<0>(args))) return 0;
  }
  if constexpr (F == QApiFunction::RequestReadNonBlock) {
    if (Delayed(std::get<0>(args))) return 0;
  }
  if constexpr (F == QApiFunction::RequestClose) {
    auto it = g.slow.find(Key(std::get<0>(args)));
    if (it != g.slow.end()) {
      const int64_t now = g.inner.GetTickCount();
      // Opened at 1000 with the answer due at 1200 and closed at 1030, a request is recorded as
      // cut after 30 ms; closed at 1200 or later, it is not recorded.
      if (now < it->second.answerAt) g.cuts.push_back({it->second.root, now - it->second.openedAt});
      // Removed so that a later request with the same handle bytes does not inherit the delay.
      g.slow.erase(it);
    }
  }
  const R r = forward();
  if constexpr (F == QApiFunction::GetFunctionsByClass) {
    // Remembers the start of the list for ListRepeats, and only when the call succeeded and
    // reports at least one four-byte descriptor.
    if (std::get<1>(args) == 0 && r >= 0 && std::get<2>(args) && *std::get<4>(args) >= 4) {
      g.firstOfClass = std::get<2>(args)[0];
    }
  }
  return r;
}

QAPI_FUNCTIONS(FAULT_WRAPPER)
#undef FAULT_WRAPPER
}  // namespace wrapped

}  // namespace

QApiTable Wrap(const QApiTable& inner, std::vector<Fault> faults) {
  // Clears counts, delays, cuts and the stopped clock. Tables returned earlier share this state,
  // so they follow the new faults as well.
  g = State{};
  g.inner = inner;
  g.faults = std::move(faults);
  QApiTable t;
#define FAULT_ENTRY(Name, Result, Params, Args) t.Name = wrapped::Name;
  QAPI_FUNCTIONS(FAULT_ENTRY)
#undef FAULT_ENTRY
  return t;
}

int Calls(QApiFunction function) { return g.calls[static_cast<size_t>(function)]; }

// Refers to the live list, which the next Wrap empties.
const std::vector<CutRequest>& CutRequests() { return g.cuts; }

std::string Name(QApiFunction function) {
  return kQApiFunctionNames[static_cast<size_t>(function)];
}

std::string Describe(const Fault& f) {
  // Indexed by the number of the kind, so the order must be that of Kind, and a new kind needs its
  // text at the same place.
  static const char* const kinds[] = {
      "fails",        "fails unterminated", "reads too many",   "sends for ever",
      "never ends",   "clock stops",        "clock jumps back", "list repeats",
      "path size -1", "path size 1 GB",     "answers slowly"};
  return Name(f.function) + " " + kinds[static_cast<int>(f.kind)] + " at call " +
         std::to_string(f.call) + (f.fromThenOn ? " and after" : "");
}

}  // namespace quarn::fault
