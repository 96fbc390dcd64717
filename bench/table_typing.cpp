// Real-time Cangjie typing on the compiled model: the codes of the 1500
// common characters typed key by key through ferrolune_session_input in
// real-time prefix mode (every key looks the code up), each code ended by
// choosing the first candidate. Prints the per-key latency of the session
// (median, p99, max, in microseconds), the same figures for the lookups
// those keys make, once by the straightforward SQL lookup and once by the
// shared in-memory index, whether the two ever differed, and the memory
// the index takes.
//
// The model is FERROLUNE_MODEL when set, else the one built in this tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "ferrolune.h"
#include "model/model_database.h"
#include "table/common_characters.h"
#include "table/shared_table_index.h"
#include "table/table_lookup.h"

namespace {

using namespace ferrolune;
using Clock = std::chrono::steady_clock;

// The calling thread's CPU time: on a machine shared with other work, the
// wall-clock maximum of a key is the scheduler's time slice, not ours.
Clock::duration thread_cpu_now() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::string model_path() {
  if (const char* given = std::getenv("FERROLUNE_MODEL")) return given;
#ifdef FERROLUNE_BENCH_MODEL
  return FERROLUNE_BENCH_MODEL;
#else
  return "ZezAri.db";
#endif
}

// The first all-letter code of each common character, in rank order.
std::vector<std::string> common_codes(const model::ModelDatabase& model) {
  std::vector<std::string> codes;
  model::Statement statement;
  statement.prepare(model.connection(),
                    "SELECT key FROM \"Generic-cj-cin\" WHERE value = ?1 AND key NOT GLOB '*[^a-z]*' "
                    "ORDER BY rowid LIMIT 1");
  for (std::size_t at = 0; at < table::kCommonCharacterList.size();) {
    std::string character;
    base::append_utf8(character, *base::next_scalar(table::kCommonCharacterList, at));
    statement.reset();
    statement.bind_text(1, character);
    if (statement.step() == SQLITE_ROW) codes.emplace_back(statement.column_text(0));
  }
  return codes;
}

struct Figures {
  std::vector<double> micros;
  void add(Clock::duration elapsed) {
    micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
  }
  double at(double fraction) {
    std::sort(micros.begin(), micros.end());
    return micros.empty() ? 0 : micros[static_cast<std::size_t>(fraction * static_cast<double>(micros.size() - 1))];
  }
  void report(benchmark::State& state, const std::string& name) {
    state.counters[name + "_p50_us"] = at(0.5);
    state.counters[name + "_p99_us"] = at(0.99);
    state.counters[name + "_p999_us"] = at(0.999);
    state.counters[name + "_max_us"] = at(1.0);
    state.counters[name + "_over_2ms"] =
        static_cast<double>(std::count_if(micros.begin(), micros.end(), [](double us) { return us > 2000; }));
  }
};

bool input(ferrolune_session* session, const std::string& operation, std::string& answer) {
  ferrolune_result* result = nullptr;
  if (ferrolune_session_input(session, operation.data(), operation.size(), &result) != FERROLUNE_OK) return false;
  uint64_t required = 0;
  ferrolune_result_read(result, nullptr, 0, &required);
  answer.resize(required);
  ferrolune_result_read(result, answer.data(), required, &required);
  ferrolune_result_free(&result);
  return true;
}

void BM_RealtimeCangjieTyping(benchmark::State& state) {
  const std::string path = model_path();
  auto opened = model::open_model_database(path);
  if (!opened) {
    state.SkipWithError(("no model: " + opened.error().message()).c_str());
    return;
  }
  const std::vector<std::string> codes = common_codes(*opened);
  const std::string config = R"({"method":"cangjie","cangjie":{"realtime":true,"prefix":true}})";

  Figures keys;
  Figures key_cpu;
  // Every pass types the same keys into a fresh session, so each key does
  // the same work each time: its fastest pass is its cost without the
  // interruptions of other processes.
  std::vector<double> best_of_passes;
  std::size_t pass_key = 0;
  Figures sql;
  Figures memory;
  std::size_t differing = 0;
  double create_ms = 0;
  for (auto _ : state) {
    const auto created = Clock::now();
    ferrolune_session* session = nullptr;
    if (ferrolune_session_new(path.data(), path.size(), config.data(), config.size(), &session) != FERROLUNE_OK) {
      state.SkipWithError("could not create a session");
      return;
    }
    // The first session builds the shared index; later ones find it.
    if (create_ms == 0) create_ms = std::chrono::duration<double, std::milli>(Clock::now() - created).count();
    pass_key = 0;
    std::string answer;
    for (const std::string& code : codes) {
      for (const char c : code) {
        const std::string operation = std::string(R"({"type":"character","text":")") + c + R"("})";
        const auto cpu = thread_cpu_now();
        const auto start = Clock::now();
        const bool ok = input(session, operation, answer);
        keys.add(Clock::now() - start);
        key_cpu.add(thread_cpu_now() - cpu);
        if (pass_key == best_of_passes.size()) best_of_passes.push_back(keys.micros.back());
        best_of_passes[pass_key] = std::min(best_of_passes[pass_key], keys.micros.back());
        ++pass_key;
        if (!ok) {
          state.SkipWithError("a key failed");
          ferrolune_session_free(&session);
          return;
        }
      }
      input(session, R"({"type":"select","index":0})", answer);
    }
    ferrolune_session_free(&session);
  }

  // The lookups those keys made, by SQL and from the index.
  const auto index = table::shared_table_index(path, *opened);
  for (const std::string& code : codes) {
    for (std::size_t length = 1; length <= code.size(); ++length) {
      table::TableLookup lookup;
      lookup.key = code.substr(0, length);
      lookup.prefix = true;
      auto start = Clock::now();
      const auto expected = table::lookup_table_candidates(*opened, lookup);
      sql.add(Clock::now() - start);
      start = Clock::now();
      const auto actual = index->lookup(*opened, lookup);
      memory.add(Clock::now() - start);
      if (expected != actual) ++differing;
    }
  }
  // Wildcard patterns, answered by a scan of the keys (the whole table when
  // the pattern starts with a wildcard).
  for (const char* pattern : {"?a", "*a", "h?i", "a*"}) {
    table::TableLookup lookup;
    lookup.key = pattern;
    Figures sql_glob;
    Figures index_glob;
    for (int i = 0; i < 5; ++i) {
      auto start = Clock::now();
      const auto expected = table::lookup_table_candidates(*opened, lookup);
      sql_glob.add(Clock::now() - start);
      start = Clock::now();
      const auto actual = index->lookup(*opened, lookup);
      index_glob.add(Clock::now() - start);
      if (expected != actual) ++differing;
    }
    state.counters[std::string("glob_") + pattern + "_sql_best_us"] = sql_glob.at(0.0);
    state.counters[std::string("glob_") + pattern + "_index_best_us"] = index_glob.at(0.0);
  }
  keys.report(state, "session_key");
  key_cpu.report(state, "session_key_cpu");
  Figures best{best_of_passes};
  best.report(state, "session_key_best_pass");
  sql.report(state, "sql_lookup");
  memory.report(state, "index_lookup");
  state.counters["keys"] = static_cast<double>(keys.micros.size());
  state.counters["differing_lookups"] = static_cast<double>(differing);
  state.counters["index_MiB"] = static_cast<double>(index->memory_bytes()) / (1024.0 * 1024.0);
  state.counters["first_session_new_ms"] = create_ms;
}

BENCHMARK(BM_RealtimeCangjieTyping)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
