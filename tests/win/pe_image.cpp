/*
 * Loads a whole PE32 file into memory and picks out its header facts, exports and imported DLL
 * names. Reads go through one Reader, whose ok flag stays false after the first read out of
 * bounds, so parsing can run on and test the flag later. Table addresses are relative virtual
 * ones, mapped to file offsets through the section table. On failure, image may be left partly
 * filled.
 */
#include "pe_image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quarn {

namespace {

struct Reader {
  const std::vector<uint8_t>& b;
  bool ok = true;
  uint32_t U32(size_t at) {
    // Out of range yields 0 and clears ok; nothing sets it back.
    if (at + 4 > b.size()) return ok = false, 0;
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
  }
  uint16_t U16(size_t at) {
    if (at + 2 > b.size()) return ok = false, 0;
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
  }
  std::string Text(size_t at) {
    std::string s;
    while (at < b.size() && b[at]) s += static_cast<char>(b[at++]);
    if (at >= b.size()) ok = false;
    return s;
  }
};

}  // namespace

bool ReadPeImage(const std::string& path, PeImage& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  Reader r{bytes};
  const uint32_t pe = r.U32(0x3C);
  if (!r.ok || r.U32(pe) != 0x4550) {
    error = "not a PE file";
    return false;
  }
  image.machine = r.U16(pe + 4);
  image.symbolCount = r.U32(pe + 16);  // the COFF symbol table: gone once stripped
  const uint16_t sections = r.U16(pe + 6);
  const uint16_t optionalSize = r.U16(pe + 20);
  image.isDll = (r.U16(pe + 22) & 0x2000) != 0;
  const size_t optional = pe + 24;
  if (r.U16(optional) != 0x10B) {
    error = "not a PE32 (32-bit) image";
    return false;
  }
  const size_t directories = optional + 96;
  const size_t sectionTable = optional + optionalSize;
  // File offset of a relative virtual address, through the section table.
  auto at = [&](uint32_t rva) -> size_t {
    for (uint16_t i = 0; i < sections; ++i) {
      const size_t s = sectionTable + 40u * i;
      // The larger of virtual and raw size bounds the section. With va 0x1000 and raw 0x400, rva
      // 0x1010 gives offset 0x410.
      const uint32_t va = r.U32(s + 12), size = std::max(r.U32(s + 8), r.U32(s + 16)),
                     raw = r.U32(s + 20);
      if (rva >= va && rva < va + size) return raw + (rva - va);
    }
    r.ok = false;
    return 0;
  };

  const uint32_t exportRva = r.U32(directories);
  if (exportRva) {
    const size_t e = at(exportRva);
    const uint32_t base = r.U32(e + 16), functions = r.U32(e + 20), names = r.U32(e + 24);
    const size_t addressTable = at(r.U32(e + 28)), nameTable = at(r.U32(e + 32)),
                 ordinalTable = at(r.U32(e + 36));
    for (uint32_t f = 0; f < functions && r.ok; ++f) {
      // A zero address is an unused ordinal, not an export.
      if (!r.U32(addressTable + 4 * f)) continue;
      PeExport x{"", base + f};
      for (uint32_t n = 0; n < names; ++n) {
        // The ordinal table holds indexes without the base: with base 1, entry 2 names ordinal 3.
        // Without a match the name stays empty.
        if (r.U16(ordinalTable + 2 * n) == f) x.name = r.Text(at(r.U32(nameTable + 4 * n)));
      }
      image.exports.push_back(x);
    }
  }
  const uint32_t importRva = r.U32(directories + 8);
  if (importRva) {
    // Import descriptors are 20 bytes each; one with a zero name address ends the list.
    for (size_t d = at(importRva); r.ok; d += 20) {
      const uint32_t nameRva = r.U32(d + 12);
      if (!nameRva) break;
      image.imports.push_back(r.Text(at(nameRva)));
    }
  }
  if (!r.ok) {
    error = "truncated or damaged PE file";
    return false;
  }
  return true;
}

}  // namespace quarn
