// Any bytes as a request text the stand-in receives (the path, the function, the attribute and
// the value it parses), and any function id, attribute, value and serial as the device library
// writes them into a request:
// - the parser accepts only what the format allows, and what it accepts, written again the
//   library's way, parses to the same request;
// - every request the library writes for a valid function and attribute parses back to exactly
//   what it wrote, directly and behind a hub;
// - every answer is whole HTTP, whose Content-Length is its body's, and 200 only for a request
//   that parsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/quarn_api.h"
#include "fuzz_check.h"
#include "qapi_standin/sim_world.h"

namespace {

using namespace quarn;
using fuzz::Require;
using standin::SimRequest;

bool Alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Letters(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (Alnum(c)) out += c;
  }
  return out;
}

// The request as the device library writes it, reaching `serial` behind a hub, or directly.
std::string Written(const std::string& id, const std::string& attribute, const std::string& value,
                    const std::string& serial) {
  std::string request, text;
  AppendSetRequest(id, attribute, value, request);
  AppendWithSubPath(request, serial.empty() ? "/" : "/bySerial/" + serial + "/", text);
  return text;
}

void ExpectSame(const SimRequest& a, const SimRequest& b, const std::string& text) {
  Require(a.valid == b.valid && a.bySerial == b.bySerial && a.functionId == b.functionId &&
              a.attribute == b.attribute && a.value == b.value,
          "the request read from '" + text + "' is not the one written");
}

void CheckParsed(const std::string& text) {
  const SimRequest r = standin::ParseRequest(text);
  if (!r.valid) {
    Require(!r.error.empty(), "a request refused without a reason");
    return;
  }
  Require(text.compare(0, 4, "GET ") == 0 && text.size() >= 4 &&
              text.compare(text.size() - 4, 4, "\r\n\r\n") == 0,
          "accepted a request that is not a GET ended by an empty line");
  Require(
      !r.functionId.empty() && r.functionId.size() <= 20 && Letters(r.functionId) == r.functionId,
      "accepted function id '" + r.functionId + "'");
  Require(Letters(r.attribute) == r.attribute, "accepted attribute '" + r.attribute + "'");
  Require(!r.attribute.empty() || r.value.empty(), "a value without an attribute");
  ExpectSame(standin::ParseRequest(Written(r.functionId, r.attribute, r.value, r.bySerial)), r,
             text);
}

void CheckWritten(const std::string& id, const std::string& attribute, const std::string& value,
                  const std::string& serial) {
  if (id.empty() || id.size() > 20 || serial.size() > 20) return;  // what the library never writes
  SimRequest expected;
  expected.valid = true;
  expected.bySerial = serial;
  expected.functionId = id;
  expected.attribute = attribute;
  expected.value = attribute.empty() ? "" : value;
  const std::string text = Written(id, attribute, value, serial);
  ExpectSame(standin::ParseRequest(text), expected, text);
}

void CheckAnswered(const std::string& text, uint8_t rootChoice) {
  static standin::SimWorld world = [] {
    standin::SimConfig c = standin::DefaultConfig();
    standin::SimDevice hub;
    hub.serial = "QRNHUB-1";
    hub.isHub = true;
    standin::SimDevice behind;
    behind.serial = "QRNCOLR1-0000H";
    behind.hub = hub.serial;
    behind.leds = {standin::SimLed{"colorLed1"}};
    c.devices.push_back(hub);
    c.devices.push_back(behind);
    return standin::SimWorld(c);
  }();
  const auto& devices = world.Devices();
  const std::string root = devices[rootChoice % devices.size()].serial;
  std::string trace;
  const standin::SimAnswer a = world.Handle(root, text, trace);
  const std::string head = "HTTP/1.1 " + std::to_string(a.status) + " ";
  Require(a.bytes.compare(0, head.size(), head) == 0, "an answer that does not begin " + head);
  const size_t body = a.bytes.find("\r\n\r\n");
  const size_t length = a.bytes.find("Content-Length: ");
  Require(body != std::string::npos && length != std::string::npos && length < body &&
              std::stoul(a.bytes.substr(length + 16)) == a.bytes.size() - body - 4,
          "an answer whose Content-Length is not its body's");
  Require(a.status != 200 || standin::ParseRequest(text).valid, "200 for a request that is not");
  Require(trace.compare(0, 5 + root.size(), "root=" + root) == 0, "trace line " + trace);
}

// The input's fields: up to four parts, each ended by a zero byte.
std::string Part(const std::string& all, size_t& at) {
  const size_t end = std::min(all.find('\0', at), all.size());
  std::string part = all.substr(std::min(at, all.size()), end - std::min(at, all.size()));
  at = end + 1;
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckParsed(input);
  CheckAnswered(input, size > 0 ? data[0] : 0);
  size_t at = 0;
  const std::string id = Letters(Part(input, at));
  const std::string attribute = Letters(Part(input, at));
  const std::string value = Part(input, at);
  std::string serial = Part(input, at);
  for (char& c : serial) c = Alnum(c) ? c : '-';
  CheckWritten(id, attribute, value, serial);
  return 0;
}
