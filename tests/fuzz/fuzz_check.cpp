/*
 * Prints the broken rule to stderr and aborts, never returning to the caller.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace quarn::fuzz {

void Broken(const std::string& what) {
  std::fprintf(stderr, "\n*** rule broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace quarn::fuzz
