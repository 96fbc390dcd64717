// Counts that a long test reports (how many runs, starts, failures): the
// line goes to standard output and to NAME-report.txt in the working
// directory, which scripts/test prints after the tests, because CTest shows
// the output of passing tests only when asked.
#pragma once

#include <fstream>
#include <iostream>
#include <string>

namespace ferrolune::test {

inline void report_counts(const std::string& name, const std::string& line) {
  std::cout << line << "\n";
  std::ofstream(name + "-report.txt") << line << "\n";
}

}  // namespace ferrolune::test
