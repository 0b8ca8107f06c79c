/*
 * Feeds argument lists to ParseHostOptions and checks both outcomes: the fields it fills in a
 * HostOptions when it returns true, and the exact error text when it returns false. The accepted
 * lists also pin the values at the edges of the allowed ranges, the defaults and the flags that
 * one option sets on behalf of another. Nothing is loaded or opened here, so the file names are
 * plain strings.
 */
#include "host/host_options.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(HostOptions, ReadsEveryOption) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({"--wav", "a.wav", "--frames", "300", "--config", "--screenshot",
                                "s.png", "--module", "0", "--figures", "f.txt", "vis.dll"},
                               o, error))
      << error;
  EXPECT_EQ(o.pluginPath, "vis.dll");
  EXPECT_EQ(o.wavPath, "a.wav");
  EXPECT_EQ(o.frames, 300);
  EXPECT_TRUE(o.config);
  EXPECT_FALSE(o.noRun);
  EXPECT_EQ(o.screenshotPath, "s.png");
  EXPECT_EQ(o.figuresPath, "f.txt");

  HostOptions shots;
  // Repeated snapshots add up in the order given. The time ends at the first colon, so
  // "0:C:\\b.png" gives 0 and a path that keeps its drive colon.
  ASSERT_TRUE(ParseHostOptions({"--snapshot", "2000:a.png", "--snapshot", "0:C:\\b.png", "p.dll"},
                               shots, error));
  // An ASSERT, since the next lines index the vector and must not run if it is shorter.
  ASSERT_EQ(shots.snapshots.size(), 2u);
  EXPECT_EQ(shots.snapshots[0], std::make_pair(int64_t{2000}, std::string("a.png")));
  EXPECT_EQ(shots.snapshots[1], std::make_pair(int64_t{0}, std::string("C:\\b.png")));

  HostOptions s;
  // The plug-in may come before the options as well as after them. Unlike --config above,
  // --config-only sets noRun.
  ASSERT_TRUE(ParseHostOptions({"x.dll", "--seconds", "2.5", "--signal", "sweep", "--config-only"},
                               s, error));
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
      {{"a.dll", "--figures"}, "--figures needs a value"},
      {{"a.dll", "--screenshot"}, "--screenshot needs a value"},
      {{"a.dll", "--wav"}, "--wav needs a value"},
      {{"a.dll", "--frames", "-3"}, "--frames takes a whole number of 0 or more, not '-3'"},
      {{"a.dll", "--frames", "12x"}, "--frames takes a whole number of 0 or more, not '12x'"},
      {{"a.dll", "--seconds", "0"}, "--seconds takes a positive number up to 10000000, not '0'"},
      {{"a.dll", "--seconds", "10000000.5"},
       "--seconds takes a positive number up to 10000000, not '10000000.5'"},
      {{"a.dll", "--seconds", "inf"},
       "--seconds takes a positive number up to 10000000, not 'inf'"},
      {{"a.dll", "--seconds", "nan"},
       "--seconds takes a positive number up to 10000000, not 'nan'"},
      {{"a.dll", "--bogus"}, "unknown option --bogus"},
      {{"a.dll", "--snapshot", "x.png"}, "--snapshot takes MS:FILE, not 'x.png'"},
      {{"a.dll", "--snapshot", "-1:x.png"}, "--snapshot takes MS:FILE, not '-1:x.png'"},
      {{"a.dll", "--snapshot", "10:"}, "--snapshot takes MS:FILE, not '10:'"},
      {{"a.dll", "b.dll"}, "more than one plug-in given ('a.dll', 'b.dll')"},
      {{"a.dll", "--wav", "x.wav", "--spectrum", "y.bin"},
       "--wav and --spectrum exclude each other"},
      {{"a.dll", "--cycles", "0"}, "--cycles takes a whole number from 1 to 10000000, not '0'"},
      {{"a.dll", "--cycles", "10000001"},
       "--cycles takes a whole number from 1 to 10000000, not '10000001'"},
      {{"a.dll", "--delay", "-1"}, "--delay takes milliseconds from 0 to 10000, not '-1'"},
      {{"a.dll", "--delay", "10001"}, "--delay takes milliseconds from 0 to 10000, not '10001'"},
      {{"a.dll", "--module", "-1"}, "--module takes a module index, not '-1'"},
      {{"a.dll", "--module", "1001"}, "--module takes a module index, not '1001'"},
  };
  // Shared by all cases: a failure that left the text unset would still hold the previous case's
  // message, which differs from the one expected.
  std::string error;
  for (const auto& c : cases) {
    HostOptions o;
    EXPECT_FALSE(ParseHostOptions(c.args, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // The upper limits are inclusive: 10000000 passes here, while 10000001 cycles and 10000000.5
  // seconds are refused above. A delay of 0 is valid, but 0 seconds or 0 cycles is not.
  HostOptions soak;
  ASSERT_TRUE(ParseHostOptions(
      {"--cycles", "10000000", "--delay", "0", "--seconds", "10000000", "p.dll"}, soak, error))
      << error;
  EXPECT_EQ(soak.seconds, 10000000);
  EXPECT_EQ(soak.cycles, 10000000);
  EXPECT_EQ(soak.delayMs, 0);
  EXPECT_TRUE(soak.resources);  // several cycles report what the process holds
  HostOptions one;
  ASSERT_TRUE(ParseHostOptions({"--cycles", "1", "--delay", "10000", "p.dll"}, one, error))
      << error;
  EXPECT_EQ(one.delayMs, 10000);
  EXPECT_FALSE(one.resources);
  HostOptions two;  // the fewest cycles that are several
  ASSERT_TRUE(ParseHostOptions({"--cycles", "2", "--module", "1000", "p.dll"}, two, error))
      << error;
  EXPECT_TRUE(two.resources);
  // The highest index accepted; 1001 is refused above.
  EXPECT_EQ(two.module, 1000);
  // The flag can also be asked for by itself, without several cycles.
  HostOptions probed;
  ASSERT_TRUE(ParseHostOptions({"--resources", "p.dll"}, probed, error)) << error;
  EXPECT_TRUE(probed.resources);
  HostOptions defaults;
  ASSERT_TRUE(ParseHostOptions({"p.dll"}, defaults, error));
  EXPECT_EQ(defaults.cycles, 1);
  // -1 lies outside the 0 to 10000 that --delay accepts, so an absent option stays distinct from
  // an explicit 0.
  EXPECT_EQ(defaults.delayMs, -1);

  // Help is the one accepted list without a plug-in; an empty list fails with "no plug-in DLL
  // given".
  HostOptions help;
  EXPECT_TRUE(ParseHostOptions({"--help"}, help, error));
  EXPECT_TRUE(help.help);
}

}  // namespace
}  // namespace quarn
