// The option parser of the test programs: every form it takes, the reason it
// gives for everything it refuses, and what it writes then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/app_options.h"

namespace {

using easel_test::Options;
using easel_test::value;

// The variables of a program that takes one of each kind of option.
struct Seen {
  bool full = false;
  int rate = 5;
  // Stays empty until the option is given, so a threshold of 0 can be told from none at all.
  std::optional<int> threshold;
  // The default differs from the empty string, so the row that passes "--again=" can show that
  // empty text was really stored.
  std::string again = "unset";
  long bytes = -1;
  std::string unit = "unset";

  // Compares all the fields. A field added to Seen must be added here too, or a wrong value in it
  // would go unnoticed by the tests.
  bool operator==(const Seen& o) const {
    return full == o.full && rate == o.rate && threshold == o.threshold && again == o.again && bytes == o.bytes &&
           unit == o.unit;
  }
};

// GoogleTest finds this by its name and argument type and uses it to show both values when an
// EXPECT_EQ on Seen fails.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{full " << s.full << ", rate " << s.rate << ", threshold "
      << (s.threshold ? std::to_string(*s.threshold) : "none") << ", again \"" << s.again << "\", bytes " << s.bytes
      << ", unit \"" << s.unit << "\"}";
}

// Binds the options to the fields of s. Parsing through the returned object writes into s, so s
// must outlive it.
Options optionsFor(Seen& s) {
  Options options("probe");
  // The order of these calls is also the order in the usage line, which the last test compares
  // word for word.
  options.flag("--full", s.full)
      .option("--rate", value("N", s.rate))
      .option("--threshold", value("N", s.threshold))
      .option("--again", value("WHAT", s.again))
      .option("--caption", value("BYTES", s.bytes), value("UNIT", s.unit));
  return options;
}

// Puts a program name in front, as argv[0] of a real command line. The list is taken by value, so
// the row's own arguments stay as they are. No null pointer follows the last argument; the count
// alone marks the end.
std::vector<const char*> commandLine(std::vector<const char*> args) {
  args.insert(args.begin(), "probe");
  return args;
}

struct OptionRow {
  const char* name;
  std::vector<const char*> args;
  std::string fault;                    // "" when the arguments are taken
  std::function<void(Seen&)> expected;  // what changes from the defaults
};

TEST(AppOptions, EachFormIsTakenAndEveryFaultNamed) {
  const char* intRange = "an integer from -2147483648 to 2147483647";
  // The rows append the refused text in quotes: for 12x the whole fault ends in: to 2147483647,
  // not "12x".
  const std::string rateFault = std::string("--rate N must be ") + intRange + ", not ";
  // Changes nothing, so a row that uses it demands that all the variables still hold their
  // defaults after the call.
  const auto none = [](Seen&) {};
  const std::vector<OptionRow> rows = {
      {"nothing", {}, "", none},
      {"a flag", {"--full"}, "", [](Seen& s) { s.full = true; }},
      {"value after the name", {"--rate", "30"}, "", [](Seen& s) { s.rate = 30; }},
      {"value joined by =", {"--rate=30"}, "", [](Seen& s) { s.rate = 30; }},
      {"negative", {"--rate", "-7"}, "", [](Seen& s) { s.rate = -7; }},
      {"plus sign", {"--rate", "+7"}, "", [](Seen& s) { s.rate = 7; }},
      {"INT_MIN", {"--rate=-2147483648"}, "", [](Seen& s) { s.rate = INT_MIN; }},
      {"INT_MAX", {"--rate", "2147483647"}, "", [](Seen& s) { s.rate = INT_MAX; }},
      {"the last one counts", {"--rate", "1", "--rate", "2"}, "", [](Seen& s) { s.rate = 2; }},
      {"an optional value given as 0", {"--threshold", "0"}, "", [](Seen& s) { s.threshold = 0; }},
      {"text", {"--again", "glutInit"}, "", [](Seen& s) { s.again = "glutInit"; }},
      {"empty text joined by =", {"--again="}, "", [](Seen& s) { s.again = ""; }},
      {"text that looks like an option", {"--again", "--full"}, "", [](Seen& s) { s.again = "--full"; }},
      {"two values", {"--caption", "120", "caption \xc3\xbc "}, "",
       [](Seen& s) {
         // The number is not checked against the text: 120 goes with a text of 11 bytes, whose
         // two-byte UTF-8 letter and trailing blank must both survive.
         s.bytes = 120;
         s.unit = "caption \xc3\xbc ";
       }},
      {"two values, the first joined", {"--caption=17000000", "a"}, "",
       [](Seen& s) {
         s.bytes = 17000000;
         s.unit = "a";
       }},
      {"64-bit value", {"--caption", "9223372036854775807", "a"}, "",
       [](Seen& s) {
         // Equals the number in the arguments only where long has 64 bits.
         s.bytes = LONG_MAX;
         s.unit = "a";
       }},
      {"several in any order", {"--caption", "1", "u", "--full", "--rate", "3"}, "",
       [](Seen& s) {
         s.bytes = 1;
         s.unit = "u";
         s.full = true;
         s.rate = 3;
       }},

      {"trailing letters", {"--rate", "12x"}, rateFault + "\"12x\"", none},
      {"empty", {"--rate", ""}, rateFault + "\"\"", none},
      {"joined and empty", {"--rate="}, rateFault + "\"\"", none},
      {"leading blank", {"--rate", " 5"}, rateFault + "\" 5\"", none},
      {"trailing blank", {"--rate", "5 "}, rateFault + "\"5 \"", none},
      {"a sign alone", {"--rate", "-"}, rateFault + "\"-\"", none},
      {"hexadecimal", {"--rate", "0x10"}, rateFault + "\"0x10\"", none},
      {"above INT_MAX", {"--rate", "2147483648"}, rateFault + "\"2147483648\"", none},
      {"below INT_MIN", {"--rate", "-2147483649"}, rateFault + "\"-2147483649\"", none},
      {"beyond 64 bits", {"--rate=99999999999999999999"}, rateFault + "\"99999999999999999999\"", none},
      {"the wrong one of two",
       {"--caption", "big", "a"},
       "--caption BYTES must be an integer from -9223372036854775808 to 9223372036854775807, not \"big\"",
       none},
      {"no value", {"--rate"}, "--rate is missing N", none},
      {"one of two values", {"--caption", "12"}, "--caption is missing UNIT", none},
      {"one of two values, joined", {"--caption=12"}, "--caption is missing UNIT", none},
      {"a flag with a value", {"--full=1"}, "--full takes no value", none},
      {"unknown", {"--fast"}, "unknown option --fast", none},
      {"unknown with a value", {"--fast=1"}, "unknown option --fast=1", none},
      {"two dashes alone", {"--"}, "unknown option --", none},
      {"a single dash", {"-r"}, "unexpected argument \"-r\"", none},
      {"a stray word", {"stray"}, "unexpected argument \"stray\"", none},
  };
  for (const OptionRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Both start from the defaults in each row, so nothing a former row stored can hide a missing
    // write.
    Seen seen;
    Seen want;
    row.expected(want);
    const std::vector<const char*> argv = commandLine(row.args);
    EXPECT_EQ(optionsFor(seen).fault(static_cast<int>(argv.size()), argv.data()), row.fault);
    // Checked for refused arguments too. After "--caption 12" without a unit, bytes must still be
    // -1: an option's first value is not stored when its second is missing.
    EXPECT_EQ(seen, want);
  }
}

struct PositionalRow {
  const char* name;
  std::vector<const char*> args;
  const char* fault;
  // The values expected afterwards, even when there is a fault: positional values taken before it
  // stay stored. With "320" and "x", width is 320 and height keeps its 0.
  int width, height;
  bool full;
};

// Unlike an option's values, each positional value is stored on its own. "1 2 3" therefore leaves
// width 1 and height 2, and only the third argument is reported.
TEST(AppOptions, PositionalValuesComeInOrderAndAllOfThemMustBeGiven) {
  const char* heightFault = "HEIGHT must be an integer from -2147483648 to 2147483647, not \"x\"";
  const PositionalRow rows[] = {
      {"both", {"320", "240"}, "", 320, 240, false},
      {"a flag after", {"320", "240", "--full"}, "", 320, 240, true},
      {"a flag before", {"--full", "320", "240"}, "", 320, 240, true},
      {"negative numbers are values", {"-5", "-0"}, "", -5, 0, false},
      {"none", {}, "WIDTH is missing", 0, 0, false},
      {"one", {"320"}, "HEIGHT is missing", 320, 0, false},
      {"not a number", {"320", "x"}, heightFault, 320, 0, false},
      {"one too many", {"1", "2", "3"}, "unexpected argument \"3\"", 1, 2, false},
  };
  for (const PositionalRow& row : rows) {
    SCOPED_TRACE(row.name);
    int width = 0, height = 0;
    bool full = false;
    Options options("sized_window");
    // The order of the two positional calls decides which variable gets the first value. The
    // flag's place among the calls does not matter, as rows with it before and after the numbers
    // show.
    options.positional(value("WIDTH", width)).positional(value("HEIGHT", height)).flag("--full", full);
    const std::vector<const char*> argv = commandLine(row.args);
    EXPECT_EQ(options.fault(static_cast<int>(argv.size()), argv.data()), row.fault);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
    EXPECT_EQ(full, row.full);
  }
}

// Sends standard error into a pipe while one good and one bad command line are parsed, then
// compares all that arrived. As both share the pipe, the exact match also proves that the good one
// wrote nothing.
TEST(AppOptions, AFaultIsWrittenWithTheUsageOnStandardError) {
  Seen seen;
  const Options options = optionsFor(seen);
  const std::vector<const char*> good = commandLine({"--rate", "3"});
  const std::vector<const char*> bad = commandLine({"--rate", "3", "--fast"});

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Keeps the real standard error reachable, since the next call replaces it.
  const int savedStderr = dup(STDERR_FILENO);
  dup2(fds[1], STDERR_FILENO);
  // Nobody reads the pipe until both calls have returned, so what they write has to fit in its
  // buffer; a longer text would block here.
  const bool goodTaken = options.parse(static_cast<int>(good.size()), good.data());
  const bool badTaken = options.parse(static_cast<int>(bad.size()), bad.data());
  // Restoring also closes the copy of the pipe's write end that stood in as standard error. That
  // copy and fds[1] must both be closed before the read loop, which would otherwise wait forever
  // for the end of the data.
  dup2(savedStderr, STDERR_FILENO);
  close(savedStderr);
  close(fds[1]);
  std::string written;
  char chunk[4096];
  // Collects the text however many writes it came in. The loop ends at 0, the end of the data, and
  // also at -1, a failed read.
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) written.append(chunk, static_cast<std::size_t>(n));
  close(fds[0]);

  EXPECT_TRUE(goodTaken);
  EXPECT_FALSE(badTaken);
  EXPECT_EQ(written,
            "probe: unknown option --fast\n"
            "usage: probe [--full] [--rate N] [--threshold N] [--again WHAT] [--caption BYTES UNIT]\n");
}

}  // namespace
