#include "host/host_options.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(HostOptions, ReadsEveryOption) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({"--wav", "a.wav", "--frames", "300", "--config", "--screenshot",
                                "s.png", "--module", "0", "vis.dll"},
                               o, error))
      << error;
  EXPECT_EQ(o.pluginPath, "vis.dll");
  EXPECT_EQ(o.wavPath, "a.wav");
  EXPECT_EQ(o.frames, 300);
  EXPECT_TRUE(o.config);
  EXPECT_FALSE(o.noRun);
  EXPECT_EQ(o.screenshotPath, "s.png");

  HostOptions s;
  ASSERT_TRUE(ParseHostOptions({"x.dll", "--seconds", "2.5", "--signal", "sweep", "--config-only"}, s, error));
  EXPECT_DOUBLE_EQ(s.seconds, 2.5);
  EXPECT_EQ(s.signal, "sweep");
  EXPECT_TRUE(s.noRun);
}

TEST(HostOptions, SaysWhatIsWrong) {
  struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "no plug-in DLL given"},
      {{"a.dll", "--frames"}, "--frames needs a value"},
      {{"a.dll", "--frames", "-3"}, "--frames takes a whole number of 0 or more, not '-3'"},
      {{"a.dll", "--frames", "12x"}, "--frames takes a whole number of 0 or more, not '12x'"},
      {{"a.dll", "--seconds", "0"}, "--seconds takes a positive number, not '0'"},
      {{"a.dll", "--bogus"}, "unknown option --bogus"},
      {{"a.dll", "b.dll"}, "more than one plug-in given ('a.dll', 'b.dll')"},
      {{"a.dll", "--wav", "x.wav", "--spectrum", "y.bin"}, "--wav and --spectrum exclude each other"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(ParseHostOptions(c.args, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  HostOptions help;
  std::string error;
  EXPECT_TRUE(ParseHostOptions({"--help"}, help, error));
  EXPECT_TRUE(help.help);
}

}  // namespace
}  // namespace quarn
