/*
 * Turns a text description of modules and hubs into a simulated set of devices and answers HTTP
 * GET requests against it, without doing any input or output itself. ParseConfig or DefaultConfig
 * builds the SimConfig, which SimWorld takes over and then uses as its live state: Handle parses a
 * request, finds the device, changes LED colours or luminosity in place and returns the whole
 * response together with a trace line. Refresh moves a counter that Visible compares with each
 * device's limits, so the same request can succeed before a refresh and get a 404 after it.
 */
#include "qapi_standin/sim_world.h"

#include "visualizer/hsl_to_rgb.h"
#include "visualizer/raster.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string_view>

namespace quarn::standin {

namespace {

// Byte by byte, with the same folding as Folded, so that a comparison here and a lookup in
// SimWorld's index agree. The cast is needed because tolower is undefined for a negative char.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Spelled out as ranges so that the locale plays no part, and bytes above 0x7F are refused
// whatever the sign of char.
bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The narrow alphabet is what lets a serial number stand unescaped in a URL path, a JSON string
// and a blank-separated configuration line.
bool ValidSerial(const std::string& s) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s) {
    if (!IsAlnum(c) && c != '-') return false;
  }
  return true;
}

// A whole decimal number, every byte of the text included (a NUL is not a digit), within
// [low, high]; the same on 32- and 64-bit long.
bool ToInt(const std::string& text, int64_t low, int64_t high, int32_t& out) {
  // Twelve characters hold the longest 32-bit number ("-2147483648" has eleven) and keep the sum
  // below far from overflowing 64 bits. Leading zeros are accepted within that length.
  if (text.empty() || text.size() > 12) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digit and would otherwise read as 0.
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  // The range is checked in 64 bits, before the cast; low and high must themselves fit in 32 bits.
  // On failure, out keeps its old value.
  if (v < low || v > high) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool ToInt(const std::string& text, int32_t& out) { return ToInt(text, INT32_MIN, INT32_MAX, out); }

// An entry's one value, a number from low to high.
bool OneNumber(std::istringstream& words, int64_t low, int64_t high, int32_t& out) {
  // A word left over makes the entry fail: "timer-tick 10 ms" is refused although 10 is in range.
  // By then out has already been set, which does no harm as ParseConfig gives up on the first
  // error.
  std::string value, extra;
  return (words >> value) && ToInt(value, low, high, out) && !(words >> extra);
}

// An entry's one value, one word of two: `second` tells which.
bool OneOfTwo(std::istringstream& words, const char* first, const char* second, bool& isSecond) {
  std::string value, extra;
  if (!(words >> value) || (value != first && value != second) || (words >> extra)) return false;
  isSecond = value == second;
  return true;
}

// The entries of a device-set file, as its messages name them.
constexpr char kEntries[] =
    "module, hub, register-fails, clock-stops-after, timer-tick, descriptors or window";

// A colour value as the library writes it ("0x" and hex digits) or plain decimal.
bool ParseColour(const std::string& v, uint32_t& out) {
  // A bare "0x" is too short for this branch and fails below as a decimal number.
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    // At most eight digits follow the prefix, so the shifts cannot push a digit out of the 32
    // bits. The limit of 0xFFFFFF is left to Handle.
    if (v.size() > 10) return false;
    uint32_t x = 0;
    for (size_t i = 2; i < v.size(); ++i) {
      const int d = HexDigit(v[i]);
      if (d < 0) return false;
      x = x << 4 | static_cast<uint32_t>(d);
    }
    out = x;
    return true;
  }
  int32_t d = 0;
  if (!ToInt(v, 0, INT32_MAX, d)) return false;
  out = static_cast<uint32_t>(d);
  return true;
}

// Pads to six digits, so 0xFF gives "0000FF"; a value above 0xFFFFFF would come out longer, not
// cut.
std::string Hex6(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%06X", static_cast<unsigned>(v));
  return t;
}

// The parts one after the other into one buffer: a request's answer and trace line are built
// with one allocation rather than one per part.
void AppendAll(std::string& out, std::initializer_list<std::string_view> parts) {
  // The views may point at temporaries such as the result of std::to_string. Those live until the
  // caller's full expression ends, so the bytes are copied here and no view may be kept.
  for (std::string_view p : parts) out.append(p.data(), p.size());
}

// Content-Length counts the bytes of body as passed, so any escaping has to be done before this
// call.
std::string Response(int status, const char* reason, const std::string& body) {
  std::string out;
  out.reserve(96 + body.size());
  AppendAll(out, {"HTTP/1.1 ", std::to_string(status), " ", reason,
                  "\r\nContent-Type: application/json\r\nContent-Length: ",
                  std::to_string(body.size()), "\r\nConnection: close\r\n\r\n", body});
  return out;
}

// The message names the request's own bad character, which may be any byte: a control
// character or a byte that is not UTF-8 goes as \u00XX, so that the body is JSON whatever came.
std::string ErrorBody(const std::string& message) {
  std::string escaped;
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20 || byte >= 0x80) {
      static const char kHex[] = "0123456789abcdef";
      escaped += "\\u00";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    } else {
      escaped += c;
    }
  }
  return "{\"error\":\"" + escaped + "\"}";
}

}  // namespace

// Three modules with no hub, and the same two LEDs that ParseConfig gives a module line without
// options.
SimConfig DefaultConfig() {
  SimConfig c;
  for (const char* serial : {"QRNCOLR1-0000A", "QRNCOLR1-0000B", "QRNCOLR1-0000C"}) {
    SimDevice d;
    d.serial = serial;
    d.leds = {SimLed{"colorLed1"}, SimLed{"colorLed2"}};
    c.devices.push_back(d);
  }
  return c;
}

namespace {

// The numeric options of a device line and the values each takes.
struct NumericOption {
  const char* name;
  int32_t low, high;
  const char* unit;
};
// Both limits are inclusive. Each name needs its branch in SetNumeric as well: a row without one
// would make ParseOption fail with an empty reason.
constexpr NumericOption kNumericOptions[] = {
    {"leds", 0, 64, "colour LEDs"},
    {"latency", 0, 60000, "ms"},
    {"appear-after", 0, 1000000, "device-list refreshes"},
    {"disappear-after", 0, 1000000, "device-list refreshes"},
    {"endless-after", 1, 1000000, "requests"},
};

bool SetNumeric(SimDevice& d, const std::string& name, int32_t n) {
  if (name == "leds") {
    // The list is replaced, not extended: leds=3 gives colorLed1 to colorLed3 in place of the
    // default two, and leds=0 leaves none.
    d.leds.clear();
    for (int32_t i = 1; i <= n; ++i) d.leds.push_back(SimLed{"colorLed" + std::to_string(i)});
  } else if (name == "latency") {
    d.latencyMs = n;
  } else if (name == "appear-after") {
    d.appearAfter = n;
  } else if (name == "disappear-after") {
    d.disappearAfter = n;
  } else if (name == "endless-after") {
    d.endlessFrom = n;
  } else {
    return false;
  }
  return true;
}

// One option of a device line; false with the reason.
bool ParseOption(SimDevice& d, const std::string& option, std::string& why) {
  // Without '=', eq is npos and name becomes the whole option. The tests of eq further down tell
  // "latency" from "latency=", whose value is empty too.
  const size_t eq = option.find('=');
  const std::string name = option.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
  for (const NumericOption& o : kNumericOptions) {
    if (name != o.name || eq == std::string::npos) continue;
    int32_t n = 0;
    // A hub takes three of the numeric options; leaving the loop sends the others, such as leds=2,
    // to the "unknown or bad option" message at the end.
    if (d.isHub && name != "latency" && name != "appear-after" && name != "disappear-after") break;
    if (!ToInt(value, o.low, o.high, n)) {
      why = name;
      why.append(" takes ").append(std::to_string(o.low)).append(" to ");
      why.append(std::to_string(o.high)).append(" (").append(o.unit).append("), not '");
      why.append(value).append("'");
      return false;
    }
    return SetNumeric(d, name, n);
  }
  // Refusing hub= on a hub line keeps the tree one level deep, which is also what ends the
  // recursion in SimWorld::Visible. Whether the named hub exists is checked by ParseConfig once
  // all lines are read.
  if (name == "hub" && eq != std::string::npos && !d.isHub) {
    if (!ValidSerial(value)) {
      why = "hub= takes a serial number of 1 to 20 letters, digits or '-', not '" + value + "'";
      return false;
    }
    d.hub = value;
    return true;
  }
  if (name == "silent" && eq != std::string::npos && !d.isHub) {
    const size_t dash = value.find('-');
    int32_t from = 0, to = 0;
    // FROM, once read, is the lower limit for TO: "3-7" passes, while "7-3" fails because 3 is
    // below 7. A missing number on either side is an empty text, which ToInt refuses.
    if (dash == std::string::npos || !ToInt(value.substr(0, dash), 1, 1000000, from) ||
        !ToInt(value.substr(dash + 1), from, 1000000, to)) {
      why = "silent= takes FROM-TO, request numbers with 1 <= FROM <= TO <= 1000000, not '" +
            value + "'";
      return false;
    }
    d.silentFrom = from;
    d.silentTo = to;
    return true;
  }
  // The assignment yields true, so each of these lines sets its flag and reports success at once.
  // The whole option is compared, so "never-ends=1" is refused.
  if (option == "never-ends") return d.neverEnds = true;
  if (option == "fail-writes") return d.failWrites = true;
  if (option == "lookup-fails-once") return d.lookupFailsOnce = true;
  if (option == "listed-twice" && !d.isHub) return d.listedTwice = true;
  if (option == "case-twin" && !d.isHub) return d.caseTwin = true;
  why = "unknown or bad option '" + option + "'";
  return false;
}

}  // namespace

bool ParseConfig(const std::string& text, SimConfig& config, std::string& error) {
  // Starts from a fresh configuration, so nothing of an earlier one survives. After a failure,
  // config holds what was read up to the bad line and should not be used.
  config = SimConfig{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline cuts at '\n', so a file with Windows line ends leaves a '\r' that would become part
    // of the register message.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = "line " + std::to_string(number) + ": ";
    std::istringstream words(line);
    std::string kind;
    // '#' starts a comment as the first thing on a line; after a serial number it is read as an
    // option and refused.
    if (!(words >> kind) || kind[0] == '#') continue;
    if (kind == "register-fails") {
      config.registerFails = true;
      // The rest of the line is the message, inner blanks included. With no text after the entry,
      // the read fails and registerMessage stays as it was.
      std::getline(words >> std::ws, config.registerMessage);
      continue;
    }
    if (kind == "window") {
      if (!OneOfTwo(words, "off", "on", config.window)) {
        error = where + "window takes on or off";
        return false;
      }
      continue;
    }
    if (kind == "descriptors") {
      if (!OneOfTwo(words, "fixed", "places", config.placeDescriptors)) {
        error = where + "descriptors takes fixed or places";
        return false;
      }
      continue;
    }
    if (kind == "timer-tick") {
      if (!OneNumber(words, 1, 100, config.timerTickMs)) {
        error = where + "timer-tick takes 1 to 100 (milliseconds)";
        return false;
      }
      continue;
    }
    if (kind == "clock-stops-after") {
      if (!OneNumber(words, 0, 1000000000, config.clockStopsAfter)) {
        error = where + "clock-stops-after takes 0 to 1000000000 (readings of the clock)";
        return false;
      }
      continue;
    }
    if (kind != "module" && kind != "hub") {
      error = where;
      error.append("unknown entry '").append(kind).append("' (").append(kEntries).append(")");
      return false;
    }
    SimDevice d;
    // Kept for the messages about duplicate serial numbers and about hubs, which are written when
    // another line, or none, is being read.
    d.line = number;
    d.isHub = kind == "hub";
    if (!(words >> d.serial) || !ValidSerial(d.serial)) {
      error = where + "a serial number of 1 to 20 letters, digits or '-' is needed";
      return false;
    }
    // Serial numbers that differ just in case count as the same, since SimWorld's index folds case
    // and could reach one of the two at most.
    for (const SimDevice& other : config.devices) {
      if (EqualNoCase(other.serial, d.serial)) {
        error = where + "serial number " + d.serial + " is already used on line " +
                std::to_string(other.line);
        return false;
      }
    }
    // Set before the options are read, so that leds=N can replace it. A hub keeps an empty list,
    // and Handle then answers 404 for any function of it but "module".
    if (!d.isHub) d.leds = {SimLed{"colorLed1"}, SimLed{"colorLed2"}};
    std::string option, why;
    // Options apply from left to right, so of two values for the same one the later wins.
    while (words >> option) {
      if (!ParseOption(d, option, why)) {
        error = where + why;
        return false;
      }
    }
    config.devices.push_back(d);
  }
  // Hubs may be listed after the modules behind them.
  for (const SimDevice& d : config.devices) {
    if (d.hub.empty()) continue;
    const std::string where = "line " + std::to_string(d.line) + ": ";
    // The search below would refuse this too, as a device with a hub is never a hub itself;
    // testing it first gives a clearer message.
    if (EqualNoCase(d.hub, d.serial)) {
      error = where + d.serial + " cannot sit behind itself";
      return false;
    }
    bool found = false;
    for (const SimDevice& h : config.devices) found |= h.isHub && EqualNoCase(h.serial, d.hub);
    if (!found) {
      error = where + d.serial + " sits behind hub " + d.hub + ", which is not listed as a hub";
      return false;
    }
  }
  return true;
}

// Each failure uses the comma operator to set error and return r in one statement. The fields
// filled so far stay in r, and valid is set at the very end, so a caller must test valid before
// using the others.
SimRequest ParseRequest(const std::string& text) {
  SimRequest r;
  const std::string_view all(text);
  const size_t end = all.find("\r\n");
  if (end == std::string_view::npos) return r.error = "no request line", r;
  // The empty line has to be the last thing in the text, so a request with a body is refused.
  if (all.size() < 4 || all.substr(all.size() - 4) != "\r\n\r\n") {
    return r.error = "request does not end with an empty line", r;
  }
  // Each round takes one header line, and p stops at size - 2, the start of the final empty line.
  // An earlier empty line has no colon before its end and counts as malformed. The find for e
  // cannot fail, because the text ends in "\r\n".
  for (size_t p = end + 2; p + 2 < all.size();) {
    const size_t e = all.find("\r\n", p);
    const size_t colon = all.find(':', p);
    if (colon > e || colon == p) return r.error = "malformed header line", r;
    p = e + 2;
  }
  const std::string_view line = all.substr(0, end);
  constexpr std::string_view suffix = " HTTP/1.1";
  if (line.substr(0, 4) != "GET ") return r.error = "only GET is served", r;
  // The length test keeps prefix and suffix from sharing a blank: "GET HTTP/1.1" has 12 characters
  // and passes both comparisons, but 12 - 4 - 9 would wrap around in the substr below.
  if (line.size() < 4 + suffix.size() || line.substr(line.size() - suffix.size()) != suffix) {
    return r.error = "request line does not end in HTTP/1.1", r;
  }
  std::string_view target = line.substr(4, line.size() - 4 - suffix.size());
  if (target.find(' ') != std::string_view::npos) return r.error = "blank in the request target", r;
  constexpr std::string_view bySerial = "/bySerial/";
  if (target.substr(0, bySerial.size()) == bySerial) {
    const size_t slash = target.find('/', bySerial.size());
    if (slash == std::string_view::npos) return r.error = "no path after the serial number", r;
    r.bySerial = std::string(target.substr(bySerial.size(), slash - bySerial.size()));
    // This refuses an empty serial number too, so an empty bySerial in the result means that the
    // path had no such prefix; Handle relies on that.
    if (!ValidSerial(r.bySerial)) return r.error = "bad serial number in the path", r;
    // The slash stays, so that "/bySerial/HUB1/api/module/" goes on as "/api/module/", the form a
    // direct request has.
    target = target.substr(slash);
  }
  constexpr std::string_view api = "/api/";
  if (target.substr(0, api.size()) != api) return r.error = "path does not start with /api/", r;
  const size_t idEnd = target.find('/', api.size());
  if (idEnd == std::string_view::npos) return r.error = "no '/' after the function identifier", r;
  r.functionId = std::string(target.substr(api.size(), idEnd - api.size()));
  if (r.functionId.empty()) return r.error = "empty function identifier", r;
  // The native library names functions in 20 characters at most.
  if (r.functionId.size() > 20) return r.error = "function identifier longer than 20 characters", r;
  for (char c : r.functionId) {
    if (!IsAlnum(c)) return r.error = "bad function identifier", r;
  }
  const std::string_view rest = target.substr(idEnd + 1);
  // Nothing after the identifier means a plain read, with attribute left empty. A write names its
  // attribute twice, as in "/api/colorLed1/rgbColor?rgbColor=0xFF0000".
  if (!rest.empty()) {
    const size_t q = rest.find('?');
    if (q == std::string_view::npos) return r.error = "no query after the attribute", r;
    r.attribute = std::string(rest.substr(0, q));
    const std::string_view query = rest.substr(q + 1);
    const size_t n = r.attribute.size();
    // The size is tested first, as query[n] must exist before it is looked at.
    if (n == 0 || query.size() < n + 1 || query.substr(0, n) != r.attribute || query[n] != '=') {
      return r.error = "query does not name the attribute of the path", r;
    }
    for (char c : r.attribute) {
      if (!IsAlnum(c)) return r.error = "bad attribute name", r;
    }
    const std::string_view raw = query.substr(n + 1);
    r.value.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%') {
        // Both digits must lie inside raw: with "%41" at the end, i + 2 is the last index and
        // passes, while "%4" gives -1 and is refused.
        const int hi = i + 2 < raw.size() ? HexDigit(raw[i + 1]) : -1;
        const int lo = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
        if (hi < 0 || lo < 0) return r.error = "bad percent escape", r;
        r.value += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else if (IsAlnum(raw[i])) {
        // Every byte but letters and digits has to come escaped, so '&' cannot start a second
        // parameter and '+' is not taken for a blank.
        r.value += raw[i];
      } else {
        return r.error = std::string("unescaped '") + raw[i] + "' in the value", r;
      }
    }
  }
  r.valid = true;
  return r;
}

namespace {
std::string Folded(const std::string& serial) {
  std::string f = serial;
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f;
}
}  // namespace

SimWorld::SimWorld(SimConfig config) : config_(std::move(config)) {
  for (size_t i = 0; i < config_.devices.size(); ++i) {
    // emplace leaves an existing key alone. The index stores positions, so config_.devices must
    // keep its order for as long as this object lives.
    index_.emplace(Folded(config_.devices[i].serial), static_cast<int>(i));  // the first one wins
  }
}

// The count of refreshes since the last registration is the only clock that appearAfter and
// disappearAfter know; registering again starts it from 0 without resetting colours or luminosity.
void SimWorld::Refresh(bool registration) { refreshes_ = registration ? 0 : refreshes_ + 1; }

bool SimWorld::Visible(size_t index) const {
  const SimDevice& d = config_.devices[index];
  if (refreshes_ < d.appearAfter) return false;
  // The limits form a half-open range: appear-after=1 with disappear-after=3 shows the device at
  // counts 1 and 2. A negative disappearAfter means it stays, whereas 0 hides it from the start.
  if (d.disappearAfter >= 0 && refreshes_ >= d.disappearAfter) return false;
  if (!d.hub.empty()) {
    // A device goes with its hub: it is hidden while the hub is, or when no device has the hub's
    // serial number.
    const int hub = FindDevice(d.hub);
    if (hub < 0 || !Visible(static_cast<size_t>(hub))) return false;
  }
  return true;
}

// Gives the position in config_.devices, or -1. A device that is hidden at present is found too,
// so callers that care must ask Visible.
int SimWorld::FindDevice(const std::string& serial) const {
  const auto it = index_.find(Folded(serial));
  return it == index_.end() ? -1 : it->second;
}

// A colour change has no transition: each move reports moving 0 and the present value as its
// target. The shown colour is not part of the answer, as rgbColor and hslColor each report their
// own last value.
std::string SimWorld::LedJson(const SimLed& led) {
  const std::string rgb = std::to_string(led.rgbColor), hsl = std::to_string(led.hslColor);
  std::string json;
  json.reserve(224);
  AppendAll(json, {"{\"logicalName\":\"\",\"advertisedValue\":\"", Hex6(led.rgbColor),
                   "\",\"rgbColor\":", rgb, ",\"hslColor\":", hsl,
                   ",\"rgbMove\":{\"moving\":0,\"target\":", rgb,
                   ",\"ms\":0},\"hslMove\":{\"moving\":0,\"target\":", hsl,
                   ",\"ms\":0},\"rgbColorAtPowerOn\":0}"});
  return json;
}

// The serial number goes in unescaped, which holds because ParseConfig admits nothing but letters,
// digits and '-'. The reported current follows the number of LEDs: a module with two gives 20 + 8
// * 2 = 36.
std::string SimWorld::ModuleJson(const SimDevice& d) const {
  return "{\"productName\":\"" + std::string(d.isHub ? "Quarn-Hub" : "Quarn-Color") +
         "\",\"serialNumber\":\"" + d.serial +
         "\",\"logicalName\":\"\",\"productId\":" + std::string(d.isHub ? "20" : "55") +
         ",\"productRelease\":1,\"firmwareRelease\":\"stand-in\",\"persistentSettings\":0,"
         "\"luminosity\":" +
         std::to_string(d.luminosity) + ",\"beacon\":0,\"upTime\":0,\"usbCurrent\":" +
         std::to_string(d.isHub ? 10 : 20 + 8 * d.leds.size()) +
         ",\"realmHTTP\":\"Quarn\",\"adminPassword\":\"\",\"userPassword\":\"\","
         "\"rebootCountdown\":0,\"usbBandwidth\":0}";
}

// The checks run from the outside in: syntax, device, function, then value. Whichever ends the
// request, traceLine is replaced by one line with its status. Device options such as latency,
// silent or fail-writes are not looked at here; answer.device tells the caller which device's
// options apply.
SimAnswer SimWorld::Handle(const std::string& root, const std::string& text,
                           std::string& traceLine) {
  const SimRequest r = ParseRequest(text);
  const std::string_view requestLine = std::string_view(text).substr(0, text.find("\r\n"));
  traceLine.clear();
  traceLine.reserve(192);
  AppendAll(traceLine, {"root=", root});
  if (!r.valid) {
    AppendAll(traceLine, {" status=400 error=\"", r.error, "\" request=\"", requestLine, "\""});
    // Device -1 marks an answer that belongs to no device, here and in the 404 below; later errors
    // carry the device's index.
    return {400, -1, Response(400, "Bad Request", ErrorBody(r.error))};
  }
  const std::string serial = r.bySerial.empty() ? root : r.bySerial;
  const int index = FindDevice(serial);
  // A request without a serial number is for the root, which must not sit behind a hub. One with a
  // serial number may name the root itself or a device whose hub is the root. The index is tested
  // first because Visible and Device need a valid one.
  const bool reachable =
      index >= 0 && Visible(static_cast<size_t>(index)) &&
      (r.bySerial.empty() ? Device(index).hub.empty()
                          : EqualNoCase(Device(index).hub, root) || EqualNoCase(serial, root));
  if (!reachable) {
    AppendAll(traceLine, {" device=", serial, " status=404 error=\"no such device\" request=\"",
                          requestLine, "\""});
    return {404, -1, Response(404, "Not Found", ErrorBody("no such device"))};
  }
  // A reference into config_, so what a write changes is still there for later requests.
  SimDevice& d = Device(index);
  SimAnswer answer;
  answer.device = index;
  AppendAll(traceLine, {" device=", d.serial, " function=", r.functionId});
  std::string body, problem;
  if (r.functionId == "module") {
    int32_t v = 0;
    if (r.attribute == "luminosity") {
      if (!ToInt(r.value, v) || v < 0 || v > 100)
        problem = "luminosity takes 0 to 100";
      else
        d.luminosity = v;
    } else if (!r.attribute.empty()) {
      problem = "unknown attribute " + r.attribute;
    }
    // Built after the write, so that the answer shows the new value. After a problem the body is
    // discarded in favour of the error answer further down.
    body = ModuleJson(d);
  } else {
    SimLed* led = nullptr;
    for (SimLed& l : d.leds) {
      // Identifiers are compared with case, unlike serial numbers: "colorled1" finds nothing.
      if (l.id == r.functionId) led = &l;
    }
    if (!led) {
      traceLine += " status=404 error=\"no such function\"";
      answer.status = 404;
      answer.bytes = Response(404, "Not Found", ErrorBody("no such function"));
      return answer;
    }
    uint32_t c = 0;
    if (r.attribute == "rgbColor" || r.attribute == "hslColor") {
      // ParseColour lets eight hex digits through, so the 24-bit limit is applied here; a refused
      // value leaves the LED as it was.
      if (!ParseColour(r.value, c) || c > 0xFFFFFF)
        problem = "a colour is 0x000000 to 0xFFFFFF";
      else if (r.attribute == "rgbColor")
        led->rgbColor = c, led->shown = RgbToScreenColour(c);
      else
        led->hslColor = c, led->shown = HslToRgb(c);
    } else if (!r.attribute.empty()) {
      problem = "unknown attribute " + r.attribute;
    }
    body = LedJson(*led);
  }
  // Written before the outcome is known, so that a refused write is traced with its value as well.
  if (!r.attribute.empty()) AppendAll(traceLine, {" attribute=", r.attribute, " value=", r.value});
  if (!problem.empty()) {
    AppendAll(traceLine, {" status=400 error=\"", problem, "\""});
    answer.status = 400;
    answer.bytes = Response(400, "Bad Request", ErrorBody(problem));
    return answer;
  }
  traceLine += " status=200";
  answer.bytes = Response(200, "OK", body);
  return answer;
}

}  // namespace quarn::standin
