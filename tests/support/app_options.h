#pragma once
// The command line of a test program. Each program names what it takes and
// where each value goes:
//
//   easel_test::Options options("ending_probe");
//   options.flag("--exit-draws", exitDraws)
//       .option("--rate", easel_test::value("N", rate))
//       .option("--caption", easel_test::value("BYTES", bytes), easel_test::value("UNIT", unit))
//       .positional(easel_test::value("WIDTH", width));
//   if (!options.parse(argc, argv)) return 2;
//
// A flag is "--name"; an option is "--name VALUE..." or "--name=VALUE ..."
// (the first value joined by '=', any further ones following, whatever they
// look like); positional values are the other arguments not starting with
// "--", "-5" included, in order, and all of them must be given. A value is
// text (std::string) or an integer, which must be the whole argument, in
// decimal, and fit its variable; a variable is changed only by a value that
// is right for it, and a std::optional one tells whether it was given at all.
// Anything else ends parse with one line "PROGRAM: REASON" and one
// "usage: PROGRAM ..." on standard error.
//
// Parsing runs in main, before anything that needs care: it may allocate.
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/app_output.h"

namespace easel_test {

// One value of an option or one positional value: the name it is shown by in
// messages and the usage line, what it must look like, and where it goes.
struct Value {
  std::string name;
  std::string wants;                        // for the message; empty: any text will do
  std::function<bool(const char*)> store;  // false: not a value for this variable
};

namespace options_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

inline bool store(const char* text, std::string& target) {
  target = text;
  return true;
}

template <class T>
std::enable_if_t<std::is_integral_v<T>, bool> store(const char* text, T& target) {
  static_assert(std::is_signed_v<T> && sizeof(T) <= sizeof(long long), "a signed integer up to 64 bits");
  // strtoll alone would skip leading blanks and read "12x" as 12.
  const char* digits = text[0] == '-' || text[0] == '+' ? text + 1 : text;
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long read = std::strtoll(text, &end, 10);
  if (*end != '\0' || errno == ERANGE) return false;
  if (read < std::numeric_limits<T>::min() || read > std::numeric_limits<T>::max()) return false;
  target = static_cast<T>(read);
  return true;
}

// An optional variable tells whether the option was given at all.
template <class T>
bool store(const char* text, std::optional<T>& target) {
  T read{};
  if (!store(text, read)) return false;
  target = std::move(read);
  return true;
}

template <class T>
std::string wants() {
  if constexpr (IsOptional<T>::value) {
    return wants<typename T::value_type>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "";
  } else {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "a value is text or an integer");
    return "an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
           std::to_string(std::numeric_limits<T>::max());
  }
}

}  // namespace options_detail

// A value stored into `target`: a std::string, a signed integer, or a
// std::optional of either.
template <class T>
Value value(std::string name, T& target) {
  return {std::move(name), options_detail::wants<T>(),
          [&target](const char* text) { return options_detail::store(text, target); }};
}

class Options {
 public:
  explicit Options(std::string program) : program(std::move(program)) {}

  Options& flag(std::string name, bool& on) {
    named.push_back({std::move(name), &on, {}});
    return *this;
  }

  template <class... Values>
  Options& option(std::string name, Values... values) {
    static_assert(sizeof...(Values) > 0, "an option without values is a flag");
    named.push_back({std::move(name), nullptr, {std::move(values)...}});
    return *this;
  }

  Options& positional(Value value) {
    positionals.push_back(std::move(value));
    return *this;
  }

  // Takes argv[1] to argv[argc - 1]; false, with the reason written, if they
  // are not what the program takes.
  bool parse(int argc, const char* const* argv) const {
    const std::string reason = fault(argc, argv);
    if (reason.empty()) return true;
    line(program, ": ", reason);
    line(usage());
    return false;
  }

  // What parse does without writing anything: stores the values and returns
  // why the arguments are not what the program takes, or "" when they are.
  std::string fault(int argc, const char* const* argv) const {
    std::size_t nextPositional = 0;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.compare(0, 2, "--") != 0) {
        if (nextPositional == positionals.size()) return "unexpected argument \"" + arg + "\"";
        const Value& v = positionals[nextPositional++];
        if (std::string why = stored(v, v.name, argv[i]); !why.empty()) return why;
        continue;
      }
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const Named* found = nullptr;
      for (const Named& n : named) {
        if (n.name == name) found = &n;
      }
      if (found == nullptr) return "unknown option " + arg;
      if (found->flag != nullptr) {
        if (equals != std::string::npos) return name + " takes no value";
        *found->flag = true;
        continue;
      }
      const std::size_t given = (equals != std::string::npos) + static_cast<std::size_t>(argc - 1 - i);
      if (given < found->values.size()) return name + " is missing " + found->values[given].name;
      for (std::size_t k = 0; k < found->values.size(); ++k) {
        const char* text = k == 0 && equals != std::string::npos ? argv[i] + equals + 1 : argv[++i];
        const Value& v = found->values[k];
        if (std::string why = stored(v, name + " " + v.name, text); !why.empty()) return why;
      }
    }
    if (nextPositional < positionals.size()) return positionals[nextPositional].name + " is missing";
    return "";
  }

  std::string usage() const {
    std::string text = "usage: " + program;
    for (const Value& v : positionals) text += " " + v.name;
    for (const Named& n : named) {
      text += " [" + n.name;
      for (const Value& v : n.values) text += " " + v.name;
      text += "]";
    }
    return text;
  }

 private:
  struct Named {
    std::string name;
    bool* flag;  // set for a flag, which has no values
    std::vector<Value> values;
  };

  static std::string stored(const Value& v, const std::string& shownAs, const char* text) {
    if (v.store(text)) return "";
    return shownAs + " must be " + v.wants + ", not \"" + text + "\"";
  }

  std::string program;
  std::vector<Named> named;
  std::vector<Value> positionals;
};

}  // namespace easel_test
