// What every Ferrolune command-line tool does the same way, as Unix tools
// do: --help (or -h) prints the usage on standard output and exits 0;
// --version prints "NAME VERSION" and exits 0; a usage error prints one
// line "NAME: MESSAGE" and the usage on standard error and exits 2; a
// failure prints one line "NAME: MESSAGE" on standard error and exits 1.
//
//   int main(int argc, char** argv) {
//     const tools::Tool tool{"ferrolune", kUsage};
//     if (const auto done = tool.standard_options(argc, argv)) return *done;
//     ... return tool.usage_error("unknown command x");
//     ... return tool.failure(error);
//     return tools::kExitSuccess;
//   }
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#ifndef FERROLUNE_VERSION
#error "FERROLUNE_VERSION must be defined by the build"
#endif

namespace ferrolune::tools {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Tool {
  std::string_view name;
  std::string_view usage;  // ends with a line feed

  // Handles --help, -h and --version anywhere before a "--" argument;
  // returns the exit status when one was given, nullopt otherwise.
  std::optional<int> standard_options(int argc, char** argv) const {
    for (int i = 1; i < argc; ++i) {
      const std::string_view argument = argv[i];
      if (argument == "--") break;
      if (argument == "--help" || argument == "-h") {
        std::cout << usage;
        return kExitSuccess;
      }
      if (argument == "--version") {
        std::cout << name << ' ' << FERROLUNE_VERSION << '\n';
        return kExitSuccess;
      }
    }
    return std::nullopt;
  }

  int usage_error(std::string_view message) const {
    std::cerr << name << ": " << one_line(message) << '\n' << usage;
    return kExitUsage;
  }

  int failure(std::string_view message) const {
    std::cerr << name << ": " << one_line(message) << '\n';
    return kExitFailure;
  }

  // A message on one line: line breaks inside it become blanks.
  static std::string one_line(std::string_view message) {
    std::string line(message);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
  }
};

}  // namespace ferrolune::tools
