/*
 * Hands out raw pointers to LED objects held in a table and turns colour numbers into attribute
 * writes. A walk starts at FirstColorLed and repeats NextColorLed until null; both build a
 * serial.functionId key and go through FindColorLed, so a second walk meets the same objects.
 * ParseAttributes fills the fields that the colour setters return. FreeColorLedCache ends the life
 * of every pointer given out, and the next FindColorLed starts a new table.
 */
#include "device/quarn_colorled.h"

#include <cstdio>
#include <map>
#include <memory>

namespace quarn {

namespace {
using ColorLedTable = std::map<std::string, std::unique_ptr<TQColorLed>, CaseInsensitiveLess>;
ColorLedTable* ColorLedCache = nullptr;
}  // namespace

void ColorLedStart() {
  if (!ColorLedCache) ColorLedCache = new ColorLedTable();
}

void FreeColorLedCache() {
  if (!ColorLedCache) return;
  for (auto& entry : *ColorLedCache) entry.second.reset();
  delete ColorLedCache;
  ColorLedCache = nullptr;
}

TQColorLed* FindColorLed(const std::string& hardwareId) {
  ColorLedStart();
  auto it = ColorLedCache->find(hardwareId);
  if (it == ColorLedCache->end()) {
    it = ColorLedCache->emplace(hardwareId, std::make_unique<TQColorLed>(hardwareId)).first;
  }
  return it->second.get();
}

// Null stands for both no LED and a failed lookup: there is no object yet to record an error on,
// so the text is dropped.
TQColorLed* FirstColorLed() {
  std::string ignored;
  int32_t first[1] = {0};
  int32_t needed = 0;
  // A needed size below one whole descriptor (a negative one included) says none was written.
  if (GetFunctionsByClass("ColorLed", 0, first, 4, needed, ignored) < 0 || needed < 4)
    return nullptr;
  FunctionInfo info;
  if (GetFunctionInfo(first[0], info, ignored) < 0) return nullptr;
  return FindColorLed(info.serial + "." + info.functionId);
}

TQColorLed* NextColorLed(TQColorLed* led) {
  std::string next;
  // An empty id is the normal end of the walk. A failure has already been through ReportError, so
  // with exceptions on it throws here instead of giving null.
  if (led->NextHardwareId(next) < 0 || next.empty()) return nullptr;
  return FindColorLed(next);
}

std::string ColourValueText(uint32_t value) {
  char text[16];
  // Six digits is a minimum, not a cut: 255 gives 0x0000FF and 0x1FF0000 keeps its seven. The
  // longest text, 0x with eight digits and the terminator, takes 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(value));
  return text;
}

// Success returns the rgbColor field held by the object, which starts at -1, and not the number
// just sent.
int32_t SetRgbColor(TQColorLed* led, uint32_t newValue, WaitDeadline* budget, Unsent unsent) {
  if (led->SetAttribute("rgbColor", ColourValueText(newValue), budget, unsent) < 0) return -1;
  return led->rgbColor;
}

int32_t SetHslColor(TQColorLed* led, uint32_t newValue, WaitDeadline* budget) {
  if (led->SetAttribute("hslColor", ColourValueText(newValue), budget) < 0) return -1;
  return led->hslColor;
}

int32_t TQColorLed::ParseAttributes(const JsonRecord& record) {
  if (record.kind != kJsonStruct) return -1;
  for (const JsonRecord& m : record.members) {
    const std::string& n = m.name;
    const int32_t v = static_cast<int32_t>(m.integer);
    if (n == "logicalName") {
      logicalName = m.text;
    } else if (n == "advertisedValue") {
      advertisedValue = m.text;
    } else if (n == "rgbColor") {
      rgbColor = v;
    } else if (n == "hslColor") {
      hslColor = v;
    } else if (n == "rgbMove" || n == "hslMove") {
      // A move that is not a struct ends the parse with -1, but members read before it have
      // already been stored.
      if (m.kind != kJsonStruct) return -1;
      TQColorLedMove& move = n == "rgbMove" ? rgbMove : hslMove;
      for (const JsonRecord& f : m.members) {
        const int32_t fv = static_cast<int32_t>(f.integer);
        if (f.name == "moving")
          move.moving = fv;
        else if (f.name == "target")
          move.target = fv;
        else if (f.name == "ms")
          move.ms = fv;
      }
    } else if (n == "rgbColorAtPowerOn") {
      rgbColorAtPowerOn = v;
    }
  }
  return 0;
}

}  // namespace quarn
