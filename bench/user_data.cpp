// What learning costs a user: starting a session on a user database that
// holds 1,000 phrases (the read-only check, the recovery probe, the
// validation and the load), one phrase edit written to disk, and an
// export of the whole user data. Prints the median and the slowest of the
// repetitions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ferrolune.h"

namespace {

// Size of the user database every benchmark starts from; the constructor writes the phrases p0
// through p999.
constexpr int kPhrases = 1000;

// A model and a user database with kPhrases phrases, in a temporary
// directory removed at exit.
class BenchFiles {
 public:
  // Builds the files in order: a model database with five empty tables and one unigram row, then a
  // session on the new user database that replaces its phrases with kPhrases entries. That session
  // is freed before any benchmark opens its own.
  BenchFiles() {
    char pattern[] = "/tmp/ferrolune-bench-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX of pattern in place with a unique name and creates that
    // directory.
    dir_ = mkdtemp(pattern);
    model_ = dir_ + "/model.db";
    user_ = dir_ + "/user.db";
    sqlite3* db = nullptr;
    sqlite3_open(model_.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE unigrams (qstring, current, probability, backoff);"
                 "CREATE TABLE bigrams (qstring, previous, current, probability);"
                 "CREATE TABLE \"Mandarin-bpmf-cin\" (key, value);"
                 "CREATE TABLE \"Generic-cj-cin\" (key, value);"
                 "CREATE TABLE \"Generic-simplex-cin\" (key, value);"
                 "INSERT INTO unigrams VALUES ('*', '', -5, -1.5);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ferrolune_session* session = open();
    std::string phrases;
    for (int i = 0; i < kPhrases; ++i) {
      // Commas go only between entries, so the list has no leading comma; entry 0 reads
      // {"qstring":"fG","current":"p0","probability":-5,"backoff":0}.
      if (i) phrases += ",";
      phrases += R"({"qstring":"fG","current":"p)" + std::to_string(i) + R"(","probability":-5,"backoff":0})";
    }
    input(session, R"({"type":"replace_user_phrases","phrases":[)" + phrases + "]}");
    ferrolune_session_free(&session);
  }
  ~BenchFiles() { std::filesystem::remove_all(dir_); }

  // Every benchmark session uses the same model and user database; a failed start aborts the run
  // instead of timing a session that does not exist.
  ferrolune_session* open() const {
    const std::string config = R"({"user_database":")" + user_ + R"("})";
    ferrolune_session* session = nullptr;
    if (ferrolune_session_new(model_.data(), model_.size(), config.data(), config.size(), &session) != FERROLUNE_OK) {
      std::abort();
    }
    return session;
  }

  // Sends one JSON operation and frees its result; a failed operation aborts the run.
  static void input(ferrolune_session* session, const std::string& operation) {
    ferrolune_result* result = nullptr;
    if (ferrolune_session_input(session, operation.data(), operation.size(), &result) != FERROLUNE_OK) std::abort();
    ferrolune_result_free(&result);
  }

 private:
  std::string dir_;
  std::string model_;
  std::string user_;
};

// The function-local static builds the files on the first call only, and its destructor removes
// the directory at program exit.
const BenchFiles& files() {
  static const BenchFiles instance;
  return instance;
}

// Extra statistic reported beside the median: the largest per-repetition value. The nine
// repetitions mean values is never empty.
double slowest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

void BM_SessionStart(benchmark::State& state) {
  // Each iteration opens and frees a session, so the time covers a whole start on the
  // kPhrases-phrase database.
  for (auto _ : state) {
    ferrolune_session* session = files().open();
    ferrolune_session_free(&session);
  }
}
BENCHMARK(BM_SessionStart)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("max", slowest);

void BM_PhraseEdit(benchmark::State& state) {
  // Opened once, outside the loop, so only the edits are timed.
  ferrolune_session* session = files().open();
  // Adding and removing the same phrase in turn keeps the database at kPhrases plus at most one
  // entry, so every iteration makes a comparable edit.
  bool add = true;
  for (auto _ : state) {
    BenchFiles::input(session, add ? R"({"type":"add_user_phrase","qstring":"fG","text":"彪"})"
                                   : R"({"type":"remove_user_phrase","qstring":"fG","text":"彪"})");
    add = !add;
  }
  ferrolune_session_free(&session);
}
BENCHMARK(BM_PhraseEdit)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("max", slowest);

void BM_ExportUserData(benchmark::State& state) {
  ferrolune_session* session = files().open();
  // Each iteration builds a full export of the user data and frees it; the session stays open
  // across iterations.
  for (auto _ : state) {
    ferrolune_result* result = nullptr;
    if (ferrolune_session_export_user_data(session, &result) != FERROLUNE_OK) std::abort();
    ferrolune_result_free(&result);
  }
  ferrolune_session_free(&session);
}
BENCHMARK(BM_ExportUserData)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("max", slowest);

}  // namespace
