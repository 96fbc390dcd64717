// Both command-line tools follow the Unix conventions: --help on standard
// output with status 0, --version, usage errors with status 2 and the
// usage on standard error, failures with status 1 and exactly one line on
// standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace ferrolune {
namespace {

// status stays -1 when the command could not be started or did not exit normally.
struct Streams {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs program through the shell with each argument in single quotes. Standard output is read from
// the pipe; standard error goes to a file in dir that each run overwrites.
Streams run(const test::TempDir& dir, const std::string& program, const std::vector<std::string>& arguments) {
  const std::string err_file = dir.file("stderr.txt").string();
  std::string command = "'" + program + "'";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  command += " 2>'" + err_file + "'";
  Streams streams;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return streams;
  char buffer[4096];
  // Reads until fread returns 0, at end of output, so all the child's output is taken before
  // pclose waits for it.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) streams.out.append(buffer, n);
  const int wait_status = pclose(pipe);
  // pclose returns a wait status, and WEXITSTATUS is read from it only after a normal exit.
  if (wait_status != -1 && WIFEXITED(wait_status)) streams.status = WEXITSTATUS(wait_status);
  // The error file is read after pclose, once the command has finished writing it.
  std::ifstream err(err_file);
  std::ostringstream text;
  text << err.rdbuf();
  streams.err = text.str();
  return streams;
}

struct Case {
  const char* program;  // FERROLUNE_CLI or FERROLUNE_MODEL_COMPILER
  std::vector<std::string> arguments;
  int status;
  const char* out;  // a regular expression for the whole standard output
  const char* err;  // and for the whole standard error
};

TEST(CommandLine, HelpVersionUsageErrorsAndFailures) {
  test::TempDir dir;
  const std::string missing = dir.file("missing.db").string();
  const std::string output = dir.file("out.db").string();
  // [\s\S]* matches any text including newlines, which . does not in std::regex, so multi-line
  // outputs can be matched whole.
  constexpr const char* kUsageOut = "usage: [\\s\\S]*\n";
  const Case cases[] = {
      {FERROLUNE_CLI, {"--help"}, 0, "usage: ferrolune type[\\s\\S]*--version\n[\\s\\S]*", ""},
      {FERROLUNE_CLI, {"query", "-h"}, 0, kUsageOut, ""},
      {FERROLUNE_CLI, {"--version"}, 0, "ferrolune [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
      {FERROLUNE_CLI, {}, 2, "", "ferrolune: no command given\nusage: [\\s\\S]*"},
      {FERROLUNE_CLI, {"--bogus"}, 2, "", "ferrolune: unknown option --bogus\nusage: [\\s\\S]*"},
      {FERROLUNE_CLI, {"frobnicate"}, 2, "", "ferrolune: unknown command frobnicate\nusage: [\\s\\S]*"},
      {FERROLUNE_CLI, {"query", "cangjie"}, 2, "", "ferrolune: query needs a KIND and a KEY\nusage: [\\s\\S]*"},
      {FERROLUNE_CLI, {"query", "--model"}, 2, "", "ferrolune: --model needs a value\nusage: [\\s\\S]*"},
      {FERROLUNE_CLI, {"query", "cangjie", "a", "--model", missing}, 1, "", "ferrolune: could not open model: [^\n]*\n"},
      {FERROLUNE_CLI, {"codec", "decode", "\x01"}, 1, "", "ferrolune: [^\n]+\n"},
      {FERROLUNE_MODEL_COMPILER, {"--help"}, 0, "usage: ferrolune-model-compiler --output[\\s\\S]*", ""},
      {FERROLUNE_MODEL_COMPILER, {"--version"}, 0, "ferrolune-model-compiler [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
      {FERROLUNE_MODEL_COMPILER, {}, 2, "", "ferrolune-model-compiler: --output is required\nusage: [\\s\\S]*"},
      {FERROLUNE_MODEL_COMPILER, {"--output"}, 2, "", "ferrolune-model-compiler: --output needs a value\nusage: [\\s\\S]*"},
      {FERROLUNE_MODEL_COMPILER, {"--output", output, "--pinyin", missing}, 1, "",
       "ferrolune-model-compiler: [^\n]*missing.db[^\n]*\n"},
  };
  // Every case reuses dir, so stderr.txt holds only the latest run's errors.
  for (const Case& c : cases) {
    std::string what = c.program;
    for (const auto& argument : c.arguments) what += " " + argument;
    const Streams streams = run(dir, c.program, c.arguments);
    EXPECT_EQ(streams.status, c.status) << what << "\n" << streams.err;
    // regex_match requires the whole stream to match, so an empty pattern demands empty output.
    EXPECT_TRUE(std::regex_match(streams.out, std::regex(c.out))) << what << "\nstdout: " << streams.out;
    EXPECT_TRUE(std::regex_match(streams.err, std::regex(c.err))) << what << "\nstderr: " << streams.err;
  }
}

}  // namespace
}  // namespace ferrolune
