/*
 * Checks how command-line arguments turn into start options, or into a one-line refusal. Each
 * table row goes through ParseStartOptions, which returns either the options or an empty optional
 * with the reason written to the caller's string. The accepted rows compare the resulting fields,
 * and the refused rows compare the whole message, so rewording an error means changing its row
 * here. The help and version texts are checked only for the parts they must contain.
 */
#include "shell/start_options.h"

#include <gtest/gtest.h>

namespace quafflin {
namespace {

using Action = StartOptions::Action;

struct GoodCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // only letters, digits or underscores.
  const char* name;
  std::vector<std::string> args;
  Action action;
  bool fullscreen;
  bool mute;
};

class StartOptionsGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(StartOptionsGood, AreTaken) {
  std::string error;
  const auto options = ParseStartOptions(GetParam().args, &error);
  // Stops here on a refusal, since the checks below dereference the optional.
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->action, GetParam().action);
  EXPECT_EQ(options->fullscreen, GetParam().fullscreen);
  EXPECT_EQ(options->mute, GetParam().mute);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartOptionsGood,
    ::testing::Values(GoodCase{"None", {}, Action::kPlay, false, false},
                      GoodCase{"Fullscreen", {"--fullscreen"}, Action::kPlay, true, false},
                      GoodCase{"Mute", {"--mute"}, Action::kPlay, false, true},
                      GoodCase{"BothAnyOrder", {"--mute", "--fullscreen"}, Action::kPlay, true, true},
                      GoodCase{"Help", {"--help"}, Action::kHelp, false, false},
                      GoodCase{"ShortHelp", {"-h"}, Action::kHelp, false, false},
                      GoodCase{"Version", {"--version"}, Action::kVersion, false, false},
                      GoodCase{"HelpWinsOverVersion", {"--version", "--help"}, Action::kHelp, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One bad argument refuses the whole list, even after a good one such as "--mute". The echoed
// argument is made fit for one line: a newline shows as '?', and 100 letters are cut to the first
// 40 plus "...".
TEST(StartOptionsBad, OneLineNamingWhatWasTyped) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (try --help)"},
      {{"--mute", "-x"}, "unknown option '-x' (try --help)"},
      {{"game.txt"}, "unexpected argument 'game.txt' (try --help)"},
      {{"--full\nscreen"}, "unknown option '--full?screen' (try --help)"},
      {{std::string(100, 'a')}, "unexpected argument '" + std::string(40, 'a') + "...' (try --help)"},
      {{""}, "unexpected argument '' (try --help)"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseStartOptions(c.args, &error).has_value());
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// A port or an address turns remote on without "--remote". The given flag records that a port was
// typed, not that it differs from the default: "--remote-port=8765" sets it, while an address
// alone leaves it false with the port at 8765.
TEST(StartOptionsRemote, OffUnlessAskedForAndAPortOrAddressAsksForIt) {
  const struct {
    std::vector<std::string> args;
    bool remote;
    int port;
    std::string address;
    bool port_given = false;  // the port or none; otherwise the next free one may do
  } cases[] = {
      {{}, false, 8765, ""},
      {{"--remote"}, true, 8765, ""},
      {{"--remote-port", "9000"}, true, 9000, "", true},
      {{"--remote-port=1"}, true, 1, "", true},
      {{"--remote-port=8765", "--remote"}, true, 8765, "", true},
      {{"--remote-address", "192.168.1.20"}, true, 8765, "192.168.1.20"},
      {{"--remote-address=0.0.0.0", "--remote-port=65535"}, true, 65535, "0.0.0.0", true},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = ParseStartOptions(c.args, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->remote, c.remote);
    EXPECT_EQ(options->remote_port, c.port);
    EXPECT_EQ(options->remote_address, c.address);
    EXPECT_EQ(options->remote_port_given, c.port_given);
  }
}

// The port rows 0 and 65536 sit just outside the range 1 to 65535, and "80x" shows that trailing
// characters are not ignored. "inf" is refused as a seed although the standard number parsers
// would read it as a floating-point value.
TEST(StartOptionsValues, RefuseWhatIsNotAValue) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--remote-port"}, "--remote-port wants a value (try --help)"},
      {{"--remote-port", "0"}, "--remote-port wants a port from 1 to 65535, not '0'"},
      {{"--remote-port=65536"}, "--remote-port wants a port from 1 to 65535, not '65536'"},
      {{"--remote-port=80x"}, "--remote-port wants a port from 1 to 65535, not '80x'"},
      {{"--remote-address", "my.host"}, "--remote-address wants an IPv4 address such as 192.168.1.20, not 'my.host'"},
      {{"--seed", "abc"}, "--seed wants a number, not 'abc'"},
      {{"--seed=inf"}, "--seed wants a number, not 'inf'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseStartOptions(c.args, &error).has_value()) << c.message;
    EXPECT_EQ(error, c.message);
  }
  std::string error;
  // The accepted counterpart to the refused seeds, with the value as a separate argument.
  const auto seeded = ParseStartOptions({"--seed", "42"}, &error);
  ASSERT_TRUE(seeded.has_value()) << error;
  EXPECT_EQ(seeded->seed, 42.0);
}

TEST(StartOptionsText, HelpNamesEveryOptionAndVersionNamesTheProgram) {
  const std::string help = StartHelpText();
  for (const char* option : {"--fullscreen", "--mute", "--seed", "--remote", "--remote-port",
                             "--remote-address", "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(VersionText().rfind("quafflin ", 0), 0u);
  EXPECT_EQ(VersionText().back(), '\n');
}

}  // namespace
}  // namespace quafflin
