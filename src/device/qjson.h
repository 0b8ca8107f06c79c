// One node of a parsed JSON document: what the attribute parsers read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

enum JsonKind : int32_t {
  kJsonInteger = 1,
  kJsonText = 2,
  kJsonStruct = 3,
  kJsonArray = 4,
};

struct JsonRecord {
  std::string name;
  int32_t kind = kJsonInteger;
  int64_t integer = 0;              // an integer's value; a structure's member count
  std::string text;                 // a text's value
  std::vector<JsonRecord> members;  // a structure's members, in document order
};

}  // namespace quarn
