/*
 * Turns the argument list into HostOptions in one pass from left to right, then checks what only
 * the whole line can show: that a plug-in is named and that two spectrum sources are not both
 * given. Each branch stores or range-checks its own value, and the first failure ends the parse
 * with its reason in the error text. Options handled before a failure have already changed the
 * struct, so a caller must not use it after false.
 */
#include "host/host_options.h"

#include <cstdlib>

namespace quarn {

// The limits and defaults told here are plain text: a change to a check in ParseHostOptions or to
// the signal length in main.cpp has to be repeated here.
const char kHostUsage[] =
    "Usage: quarnhost [options] PLUGIN.dll\n"
    "Loads a visualization plug-in the way the media player does and plays a clip to it.\n"
    "  --wav FILE          spectrum from a 16-bit PCM WAV file (mono or stereo, 44.1/48 kHz)\n"
    "  --signal NAME       built-in test signal: music (default), sweep or silence\n"
    "  --spectrum FILE     1152 raw bytes (576 left, 576 right) as every frame's spectrum\n"
    "  --frames N          stop after N rendered frames (in each cycle)\n"
    "  --seconds S         stop after S seconds (in each cycle; default: the clip's length;\n"
    "                      a built-in signal lasts 10 s, or S + 1 if that is longer)\n"
    "  --cycles N          Init, frames, Quit N times with the plug-in loaded once (default 1)\n"
    "  --delay MS          sleep MS ms between frames instead of the module's delay (0: none)\n"
    "  --resources         report memory, GDI objects, windows and handles before, during and\n"
    "                      after the run (also with --cycles above 1)\n"
    "  --module N          module index to run (default 0)\n"
    "  --config            call the module's Config (its About window) before running\n"
    "  --config-only       call Config and run no frames\n"
    "  --screenshot FILE   save the plug-in's window as PNG after the last frame, with the\n"
    "                      stand-in's window of modules at its right when that is shown\n"
    "  --snapshot MS:FILE  save them also after the first frame at or past MS ms (repeatable)\n"
    "  --figures FILE      also write the report's figures to FILE as key=value lines\n"
    "  --help              this text\n"
    "Exit status: 0 done, 2 the module's Init failed, 1 any other failure, 64 bad usage.\n";

namespace {

// The whole text must be a decimal number: strtoll stops at the first character it cannot use, so
// "12ms" leaves end at 'm' and is refused. Empty text is refused first, as strtoll would leave end
// at the terminator and it would pass as 0. The value is untouched on failure.
bool ToInt(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  value = v;
  return true;
}

// Unlike ToInt, this writes the value even when trailing characters make it return false.
bool ToDouble(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

}  // namespace

bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one that begins with a dash, so "--delay -5"
    // reaches the range check instead of being read as an option. Moving i here makes the loop
    // skip the value; the reference a still names the option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--wav") {
      if (!value(o.wavPath)) return false;
    } else if (a == "--signal") {
      if (!value(o.signal)) return false;
    } else if (a == "--spectrum") {
      if (!value(o.spectrumPath)) return false;
    } else if (a == "--screenshot") {
      if (!value(o.screenshotPath)) return false;
    } else if (a == "--figures") {
      if (!value(o.figuresPath)) return false;
    } else if (a == "--snapshot") {
      if (!value(v)) return false;
      // The first colon splits the value, so a drive letter stays in the path: "1500:C:\out.png"
      // gives 1500 and "C:\out.png". An empty time or an empty file name is refused.
      const size_t colon = v.find(':');
      int64_t ms = 0;
      if (colon == std::string::npos || !ToInt(v.substr(0, colon), ms) || ms < 0 ||
          colon + 1 == v.size()) {
        error = "--snapshot takes MS:FILE, not '" + v + "'";
        return false;
      }
      o.snapshots.emplace_back(ms, v.substr(colon + 1));
    } else if (a == "--frames") {
      if (!value(v)) return false;
      if (!ToInt(v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number of 0 or more, not '" + v + "'";
        return false;
      }
    } else if (a == "--cycles") {
      if (!value(v)) return false;
      if (!ToInt(v, o.cycles) || o.cycles < 1 || o.cycles > 10000000) {
        error = "--cycles takes a whole number from 1 to 10000000, not '" + v + "'";
        return false;
      }
      // More than one cycle turns the resource report on, and a later "--cycles 1" does not turn
      // it off again.
      if (o.cycles > 1) o.resources = true;
    } else if (a == "--delay") {
      if (!value(v)) return false;
      int64_t d = 0;
      if (!ToInt(v, d) || d < 0 || d > 10000) {
        error = "--delay takes milliseconds from 0 to 10000, not '" + v + "'";
        return false;
      }
      o.delayMs = static_cast<int32_t>(d);
    } else if (a == "--resources") {
      o.resources = true;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      // At most about 116 days, so that the run's milliseconds stay a whole number the host
      // can count in.
      if (!ToDouble(v, o.seconds) || !(o.seconds > 0) || !(o.seconds <= 10000000)) {
        // NaN, which strtod accepts as text, ends here too: the range tests are negated
        // comparisons, and a comparison with NaN is false.
        error = "--seconds takes a positive number up to 10000000, not '" + v + "'";
        return false;
      }
    } else if (a == "--module") {
      if (!value(v)) return false;
      int64_t m = 0;
      if (!ToInt(v, m) || m < 0 || m > 1000) {
        error = "--module takes a module index, not '" + v + "'";
        return false;
      }
      o.module = static_cast<int32_t>(m);
    } else if (a == "--config") {
      o.config = true;
    } else if (a == "--config-only") {
      o.config = true;
      o.noRun = true;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.pluginPath.empty()) {
      o.pluginPath = a;
    } else {
      error = "more than one plug-in given ('" + o.pluginPath + "', '" + a + "')";
      return false;
    }
  }
  // Help needs no plug-in, so it returns before the checks below; a bad option anywhere on the
  // line still fails first.
  if (o.help) return true;
  if (o.pluginPath.empty()) {
    error = "no plug-in DLL given";
    return false;
  }
  if (!o.wavPath.empty() && !o.spectrumPath.empty()) {
    error = "--wav and --spectrum exclude each other";
    return false;
  }
  return true;
}

}  // namespace quarn
