// Nothing the engine acknowledged is ever lost: four processes sharing one
// user database for a long run, and a writer killed at random moments.
// Both tests print their counts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "engine/session_fixture.h"
#include "support/processes.h"
#include "support/report.h"
#include "support/temp_dir.h"
#include "userdata/learning_store.h"
#include "userdata/user_database.h"
#include "userdata/user_schema.h"

namespace ferrolune::engine {
namespace {

namespace fs = std::filesystem;
using Phrase = std::pair<std::string, std::string>;  // reading key, text
using test::learned;

// The one reading key every phrase in both tests is stored under.
constexpr const char* kKey = "fG";

// UTF-8 text of a single code point.
std::string character(char32_t code) {
  std::string text;
  base::append_utf8(text, code);
  return text;
}

// The phrases and the validity of the file as a fresh reader finds them.
std::set<Phrase> stored_phrases(const fs::path& user) {
  // Each step throws on failure, so the caller's ASSERT_NO_THROW reports the message; the set
  // collapses duplicate pairs.
  auto source = userdata::open_source_database(user.string());
  if (!source) throw std::runtime_error(source.error().message());
  auto metadata = userdata::validate_user_database(*source);
  if (!metadata) throw std::runtime_error(metadata.error().message());
  auto state = userdata::load_learning(*source);
  if (!state) throw std::runtime_error(state.error().message());
  std::set<Phrase> phrases;
  for (const auto& phrase : state->phrases) phrases.emplace(phrase.qstring, phrase.current);
  return phrases;
}

// Three overrides and no phrases, keyed by n. The soak passes index*500+step, so process 1's first
// import uses 500, past every number process 0 uses, and keys never repeat.
userdata::UserArchive overrides_archive(int n) {
  userdata::UserArchive archive;
  archive.smart = userdata::SmartLearning{};
  for (int i = 0; i < 3; ++i) {
    archive.smart->overrides.push_back({"k" + std::to_string(n) + "-" + std::to_string(i), "v"});
  }
  return archive;
}

// --- Soak ---------------------------------------------------------------

constexpr int kSoakProcesses = 4;
constexpr int kSoakOperations = 500;

// One process of the soak: its own phrases (texts no other process uses),
// edited among resets, imports, saves and Cangjie selections that learn
// counts. Every success is logged, as "A text", "R text", "U text new", "C"
// for a selection or "X" for the rest; a failure as "F message".
int soak_process(int index, const fs::path& model, const fs::path& user, const fs::path& log_path) {
  std::ofstream log(log_path);
  SessionConfig config;
  config.method = InputMethod::Cangjie;
  config.learning.table_learning = true;
  auto opened = test::try_open_session(model, user, config);
  if (!opened) {
    log << "S " << opened.error().message() << "\n";
    return 3;
  }
  InputSession& session = **opened;
  // Seeded per process, so each process's picks repeat from run to run.
  std::mt19937 random(static_cast<std::uint32_t>(1000 + index));
  std::vector<std::string> live;
  // Each process takes new texts from its own block of 1200 code points; at most 500 operations
  // add at most 500 characters, so blocks never meet and no process touches another's phrases.
  char32_t next = 0x4E00 + static_cast<char32_t>(index) * 1200;
  for (int step = 0; step < kSoakOperations; ++step) {
    // Under 40 adds, 40 to 54 removes, 55 to 64 updates, 65 to 71 resets, 72 to 76 resets one
    // method (odd picks Smart), 77 to 89 imports, 90 and up selects. With no live phrase every
    // pick adds, since the others need one.
    const int pick = static_cast<int>(random() % 100);
    InputOperation operation = op::SaveLearning{};
    std::string record = "X";
    std::string removed;
    std::string added;
    if (pick < 40 || live.empty()) {
      added = character(next++);
      operation = op::AddUserPhrase{kKey, added};
      record = "A " + added;
    } else if (pick < 55) {
      removed = live[random() % live.size()];
      operation = op::RemoveUserPhrase{kKey, removed};
      record = "R " + removed;
    } else if (pick < 65) {
      removed = live[random() % live.size()];
      added = character(next++);
      operation = op::UpdateUserPhrase{kKey, removed, kKey, added};
      record = "U " + removed + " " + added;
    } else if (pick < 72) {
      operation = op::ResetLearning{};
    } else if (pick < 77) {
      operation = op::ResetMethodLearning{pick % 2 ? InputMethod::Smart : InputMethod::Cangjie};
    } else if (pick < 90) {
      operation = op::ImportUserData{overrides_archive(index * kSoakOperations + step)};
    }
    if (pick >= 90 && !live.empty()) {
      // A Cangjie selection of the second candidate, which learns a count.
      Result<Effects> typed = session.apply_operation(op::Character{"a", {}});
      if (typed) typed = session.apply_operation(op::KeyPress{Key::Space, {}});
      if (typed) typed = session.apply_operation(op::Select{1});
      if (!typed) {
        log << "F " << typed.error().message() << "\n";
        (void)session.apply_operation(op::Reset{});
        continue;
      }
      log << "C\n";
      continue;
    }
    auto effects = session.apply_operation(operation);
    if (!effects) {
      log << "F " << effects.error().message() << "\n";
      continue;
    }
    log << record << "\n";
    // live changes only after success, matching the log, so a failed edit is neither expected nor
    // edited again.
    if (!removed.empty()) std::erase(live, removed);
    if (!added.empty()) live.push_back(added);
  }
  // A failed log stream gives a non-zero code, which the exit-code check catches.
  return log ? 0 : 4;
}

TEST(Durability, FourProcessesShareOneNewDatabaseAndLoseNoAcknowledgedEdit) {
  ferrolune::test::TempDir dir;
  const fs::path model = dir.file("ZezAri.db");
  const fs::path user = dir.file("user.db");
  test::write_learning_model(model);
  // Gives Cangjie key a two candidates, so the second-candidate selection has one to pick.
  ferrolune::test::write_sqlite(model, "INSERT INTO \"Generic-cj-cin\" VALUES('__property_keyname-a','日');"
                                       "INSERT INTO \"Generic-cj-cin\" VALUES('a','日');"
                                       "INSERT INTO \"Generic-cj-cin\" VALUES('a','曰');");
  const auto log_of = [&](int index) { return dir.file("soak-" + std::to_string(index) + ".log"); };

  const auto started = std::chrono::steady_clock::now();
  const std::vector<int> codes = ferrolune::test::run_together(
      kSoakProcesses, [&](int index) { return soak_process(index, model, user, log_of(index)); });
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(codes, std::vector<int>(kSoakProcesses, 0)) << "every process starts and finishes";

  std::set<Phrase> expected;
  std::map<std::string, int> outcomes;
  std::map<std::string, int> failures;
  for (int index = 0; index < kSoakProcesses; ++index) {
    std::ifstream log(log_of(index));
    for (std::string line; std::getline(log, line);) {
      std::istringstream fields(line);
      std::string kind, text, replacement;
      // Lines with fewer fields leave text and replacement empty; only A, R and U lines change the
      // expected set.
      fields >> kind >> text >> replacement;
      ++outcomes[kind];
      // Replaying each log in its own order suffices: a process edits only its own texts, so the
      // interleaving of processes cannot change the result. Resets, imports and selections are not
      // replayed, so the test requires them to leave user phrases as they were.
      if (kind == "A") expected.emplace(kKey, text);
      if (kind == "R") expected.erase({kKey, text});
      if (kind == "U") {
        expected.erase({kKey, text});
        expected.emplace(kKey, replacement);
      }
      // Failures are tallied by message for the report.
      if (kind == "F") ++failures[line.substr(2)];
      if (kind == "S") ADD_FAILURE() << "process " << index << " did not start: " << line;
    }
  }
  std::set<Phrase> stored;
  ASSERT_NO_THROW(stored = stored_phrases(user)) << "the file validates";
  EXPECT_EQ(stored, expected) << "every acknowledged phrase edit, and nothing else, is in the file";

  std::ostringstream counts;
  counts << "soak: " << kSoakProcesses << " processes x " << kSoakOperations << " operations in " << seconds
         << " s; succeeded: " << outcomes["A"] << " adds, " << outcomes["R"] << " removes, " << outcomes["U"]
         << " updates, " << outcomes["C"] << " Cangjie selections, " << outcomes["X"]
         << " resets, imports and saves; failed: " << outcomes["F"];
  for (const auto& [message, count] : failures) counts << " (" << count << "x " << message << ")";
  counts << "; phrases in the file: " << stored.size() << ", all acknowledged";
  ferrolune::test::report_counts("soak", counts.str());
}

// --- Crash --------------------------------------------------------------

constexpr int kKills = 50;

// Added and updated texts come from separate ranges, 0x4E00+n and 0x7000+n, which stay apart while
// n is below 0x2200.
std::string added_text(int n) { return character(0x4E00 + static_cast<char32_t>(n)); }
std::string updated_text(int n) { return character(0x7000 + static_cast<char32_t>(n)); }

// The n-th operation of the writer's endless sequence. Each may run twice
// (the writer may be killed after its commit and before reporting it) with
// the same result.
InputOperation crash_operation(int n) {
  // Steps 6 and 7 of each ten remove and update the adds from four steps before: 16 removes
  // added_text(12) and 17 turns added_text(13) into updated_text(17), both targets being adds (2
  // and 3 of ten).
  switch (n % 10) {
    case 6: return op::RemoveUserPhrase{kKey, added_text(n - 4)};
    case 7: return op::UpdateUserPhrase{kKey, added_text(n - 4), kKey, updated_text(n)};
    case 8: return op::ImportUserData{overrides_archive(n)};
    case 9: return op::ResetLearning{};
    default: return op::AddUserPhrase{kKey, added_text(n)};
  }
}

// The phrases after the operations 0 to `last`.
std::set<Phrase> phrases_after(int last) {
  // Only adds, removes and updates are replayed; last -1 gives the empty set.
  std::set<Phrase> phrases;
  for (int n = 0; n <= last; ++n) {
    const InputOperation operation = crash_operation(n);
    if (const auto* add = std::get_if<op::AddUserPhrase>(&operation)) phrases.emplace(add->qstring, add->text);
    if (const auto* remove = std::get_if<op::RemoveUserPhrase>(&operation)) {
      phrases.erase({remove->qstring, remove->text});
    }
    if (const auto* update = std::get_if<op::UpdateUserPhrase>(&operation)) {
      phrases.erase({update->qstring, update->text});
      phrases.emplace(update->new_qstring, update->new_text);
    }
  }
  return phrases;
}

// The writer: runs the sequence from `first` on, reporting each finished
// operation's number on `report`, until it is killed.
[[noreturn]] void crash_writer(const fs::path& model, const fs::path& user, int first, int report) {
  // Distinct _exit codes end the child without running the parent's exit handlers, and any of them
  // fails the parent's kill check.
  auto opened = test::try_open_session(model, user);
  if (!opened) ::_exit(3);
  InputSession& session = **opened;
  for (int n = first;; ++n) {
    const InputOperation operation = crash_operation(n);
    // A rerun update would find its old text already gone, so it is skipped when its new text is
    // already learned.
    const auto* update = std::get_if<op::UpdateUserPhrase>(&operation);
    const auto& phrases = learned(session).phrases;
    const bool done = update && std::ranges::any_of(phrases, [&](const model::Unigram& phrase) {
                        return phrase.current == update->new_text;
                      });
    if (!done && !session.apply_operation(operation)) ::_exit(4);
    // A number is written only after its operation returned, so every reported number was
    // acknowledged; four bytes go into a pipe at once, so the parent never reads half a number.
    if (::write(report, &n, sizeof n) != sizeof n) ::_exit(5);
  }
}

TEST(Durability, AWriterKilledAtRandomMomentsLosesNothingItReported) {
  ferrolune::test::TempDir dir;
  const fs::path model = dir.file("ZezAri.db");
  const fs::path user = dir.file("user.db");
  test::write_learning_model(model);
  // A fixed seed makes the kill timings the same in every run.
  std::mt19937 random(20261212);
  int last_reported = -1;
  int unfinished = 0;
  int operations = 0;
  int failed_starts = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      // The writer resumes at the first unreported operation, which may already be committed,
      // hence each operation must tolerate a rerun.
      crash_writer(model, user, last_reported + 1, report[1]);
    }
    ::close(report[1]);
    // Waits from 5 to just under 100 milliseconds before the kill.
    std::this_thread::sleep_for(std::chrono::microseconds(5000 + random() % 95000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The writer's loop never ends, so only the kill may end it; 128 + SIGKILL is the code the
    // test expects for that.
    ASSERT_EQ(ferrolune::test::exit_code_of(status), 128 + SIGKILL) << "the writer failed on its own";
    // Drains every number the dead writer reported; operations counts reports over all kills.
    for (int n = 0; ::read(report[0], &n, sizeof n) == sizeof n;) {
      last_reported = n;
      ++operations;
    }
    ::close(report[0]);
    std::error_code size_error;
    if (fs::exists(user.string() + "-journal") || fs::file_size(user.string() + "-wal", size_error) > 0) ++unfinished;

    auto session = test::try_open_session(model, user);
    if (!session) {
      ++failed_starts;
      ADD_FAILURE() << "start after kill " << kill << ": " << session.error().message();
      continue;
    }
    // Resets the session pointer, closing the reopened session before a fresh reader checks the
    // file.
    session->reset();
    std::set<Phrase> stored;
    ASSERT_NO_THROW(stored = stored_phrases(user)) << "the file validates after kill " << kill;
    // The operation after the last reported one may or may not have been
    // committed before the kill.
    const std::set<Phrase> without = phrases_after(last_reported);
    const std::set<Phrase> with = phrases_after(last_reported + 1);
    EXPECT_TRUE(stored == without || stored == with) << "after kill " << kill << " (last reported " << last_reported << ")";
  }
  std::ostringstream counts;
  counts << "crash: " << kKills << " kills, " << unfinished << " of them left a journal or a write-ahead log to recover, "
         << operations << " operations reported and kept, " << failed_starts << " failed starts";
  ferrolune::test::report_counts("crash", counts.str());
}

}  // namespace
}  // namespace ferrolune::engine
