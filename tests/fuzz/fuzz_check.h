// How a fuzz target says that a rule broke: it names the rule and ends the run, so that
// libFuzzer keeps the input as a crash.
#pragma once
#include <string>

namespace quarn::fuzz {

[[noreturn]] void Broken(const std::string& what);
inline void Require(bool holds, const std::string& what) {
  if (!holds) Broken(what);
}
// A rule with a fixed text: the text becomes a string only when the rule breaks, so a check
// on every call costs no allocation. A text made from values: `if (!holds) Broken(...)`.
inline void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

}  // namespace quarn::fuzz
