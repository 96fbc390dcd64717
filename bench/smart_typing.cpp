// Smart Mandarin typed as a person types it: every clause of the
// development corpus key by key on the standard layout, through
// ferrolune_session_new and ferrolune_session_input on the compiled model,
// first choice, no learning. Prints character accuracy, exact clauses, the
// time of each key press (min, median, p99, max; also in the typing
// thread's CPU time, which leaves out preemption), of each clause (median,
// p99), of session creation, and a checksum of every converted clause so
// that a faster engine can show it converts exactly as before.
//
// Each clause is also converted the straightforward way, with a fresh
// converter on its own model connection and the same ten-reading limit,
// outside the session, its caches and its answers, asking the model for
// every key. The program exits
// non-zero when the two checksums differ: whatever the session does to be
// fast must not change a single converted character.
//
// Run from the project root. FERROLUNE_MODEL names the model (default
// build/release/model/ZezAri.db), FERROLUNE_CORPUS the corpus (default
// ../shared/corpus/dev.readings.tsv).
//
// A second benchmark measures the resident memory each further session
// adds while twenty sessions that have typed stay open in one process.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "bopomofo/composer.h"
#include "bopomofo/layouts.h"
#include "bopomofo/reading_codec.h"
#include "bopomofo/syllable.h"
#include "ferrolune.h"
#include "model/model_database.h"
#include "walker/smart_candidates.h"
#include "walker/smart_converter.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string environment_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The operation documents of one syllable's keys; a first tone is typed
// with Space.
std::vector<std::string> syllable_keys(const std::string& reading) {
  const auto syllable = ferrolune::bopomofo::bopomofo_syllable(reading);
  std::string keys = ferrolune::bopomofo::render_layout_keys(ferrolune::bopomofo::BopomofoLayout::Standard, syllable);
  if (!syllable.toned()) keys += ' ';
  std::vector<std::string> operations;
  for (const char key : keys) {
    if (key == ' ') operations.emplace_back(R"({"type":"key","key":"space"})");
    else if (key == '"' || key == '\\') operations.push_back(std::string(R"({"type":"character","text":"\)") + key + "\"}");
    else operations.push_back(std::string(R"({"type":"character","text":")") + key + "\"}");
  }
  return operations;
}

std::u32string scalars(const std::string& text) {
  std::u32string out;
  std::size_t at = 0;
  while (auto c = ferrolune::base::next_scalar(text, at)) out += *c;
  return out;
}

double at_quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The CPU time this thread has used, in microseconds: a key's share of it
// leaves out the time the scheduler gave other jobs while the key ran.
double thread_cpu_micros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

constexpr std::uint64_t kChecksumStart = 1469598103934665603ull;

void add_to_checksum(std::uint64_t& checksum, const std::string& converted) {
  for (const char byte : converted + "\n") checksum = (checksum ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
}

// The clause converted without the session: the same keys through a
// composer, every completed syllable inserted at the end of a fresh
// converter (a syllable the model does not know stays half typed, and the
// next keys go on with it), the leading word taken off past ten readings,
// as a session with the default options does.
std::string straightforward(const ferrolune::model::ModelDatabase& model, const std::string& readings) {
  using namespace ferrolune;
  walker::SmartConverter converter;
  converter.language_model().query_every_key();
  bopomofo::BopomofoComposer pending;
  std::string committed;
  const auto complete = [&] {
    if (pending.syllable.empty()) return;
    auto inserted = converter.insert_reading(model, converter.readings().size(),
                                             bopomofo::syllable_qstring(pending.syllable));
    if (!inserted || !*inserted) return;
    pending.clear();
    while (converter.readings().size() > 10) {
      auto taken = converter.take_leading_segment();
      if (!taken) break;
      committed += taken->text;
    }
  };
  std::istringstream syllables(readings);
  std::string reading;
  while (syllables >> reading) {
    const auto syllable = bopomofo::bopomofo_syllable(reading);
    std::string keys = bopomofo::render_layout_keys(bopomofo::BopomofoLayout::Standard, syllable);
    if (!syllable.toned()) keys += ' ';
    for (const char key : keys) {
      if (key == ' ') {
        complete();
      } else if (bopomofo::composer_feed(pending, static_cast<char32_t>(key)) && pending.syllable.toned()) {
        complete();
      }
    }
  }
  return committed + walker::composed_text(converter);
}

// Nonzero when the session converted anything differently.
int g_exit_status = 0;

// The committed text and the composition of an answer document: past
// the reading limit the leading words of a long clause are committed.
std::pair<std::string, std::string> text_of(const ferrolune_result* result) {
  uint64_t required = 0;
  ferrolune_result_read(result, nullptr, 0, &required);
  std::string text(required, '\0');
  ferrolune_result_read(result, text.data(), required, &required);
  rapidjson::Document document;
  document.Parse(text.c_str());
  if (!document.IsObject() || !document.HasMember("composition")) return {};
  return {document["effects"]["commit"].GetString(), document["composition"].GetString()};
}

// The model and the corpus a benchmark types (FERROLUNE_MODEL and
// FERROLUNE_CORPUS, by default the built model and the development
// clauses); nullopt, with the benchmark skipped, when one is missing.
struct BenchInputs {
  std::string model;
  std::string corpus;
};

std::optional<BenchInputs> bench_inputs(benchmark::State& state) {
  BenchInputs inputs{environment_or("FERROLUNE_MODEL", "build/release/model/ZezAri.db"),
                     environment_or("FERROLUNE_CORPUS", "../shared/corpus/dev.readings.tsv")};
  if (!std::filesystem::exists(inputs.model) || !std::filesystem::exists(inputs.corpus)) {
    state.SkipWithError(("needs " + inputs.model + " and " + inputs.corpus + " (run from the project root)").c_str());
    return std::nullopt;
  }
  return inputs;
}

void smart_typing_corpus(benchmark::State& state) {
  const auto inputs = bench_inputs(state);
  if (!inputs) return;
  const std::string& model = inputs->model;
  const std::string& corpus_path = inputs->corpus;
  const std::string config = R"({"method":"smart","layout":"standard"})";
  for (auto _ : state) {
    std::vector<double> creation_us;
    double first_creation_us = 0;
    for (int i = 0; i < 21; ++i) {
      ferrolune_session* session = nullptr;
      const auto begin = Clock::now();
      const int32_t status = ferrolune_session_new(model.data(), model.size(), config.data(), config.size(), &session);
      const double took = micros(Clock::now() - begin);
      if (i == 0) first_creation_us = took;
      else creation_us.push_back(took);
      if (status != FERROLUNE_OK) {
        state.SkipWithError("cannot create a session on the model");
        return;
      }
      ferrolune_session_free(&session);
    }

    ferrolune_session* session = nullptr;
    ferrolune_session_new(model.data(), model.size(), config.data(), config.size(), &session);
    std::ifstream corpus(corpus_path);
    std::string line;
    std::size_t characters = 0, correct = 0, clauses = 0, exact = 0, failures = 0;
    std::uint64_t checksum = kChecksumStart;
    std::uint64_t reference = kChecksumStart;
    auto reference_model = ferrolune::model::open_model_database(model);
    if (!reference_model) {
      state.SkipWithError(reference_model.error().message().c_str());
      return;
    }
    std::vector<double> key_us;
    std::vector<double> key_cpu_us;
    std::vector<double> clause_us;
    // The same times by kind of key: the key that completes a syllable
    // (one met before in this session, or met for the first time), the
    // first key of a clause, and the rest.
    std::vector<double> completing_us, new_syllable_us, first_us, other_us;
    std::set<std::string> met;
    const std::string reset = R"({"type":"reset"})";
    while (std::getline(corpus, line)) {
      const auto tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string clause = line.substr(0, tab);
      std::istringstream readings(line.substr(tab + 1));
      std::string reading;
      std::string committed;
      std::string composition;
      double clause_total = 0;
      bool first_key = true;
      while (readings >> reading) {
        const bool new_syllable = met.insert(reading).second;
        const auto operations = syllable_keys(reading);
        for (const std::string& operation : operations) {
          ferrolune_result* result = nullptr;
          const double cpu_begin = thread_cpu_micros();
          const auto begin = Clock::now();
          const int32_t status = ferrolune_session_input(session, operation.data(), operation.size(), &result);
          const double took = micros(Clock::now() - begin);
          key_cpu_us.push_back(thread_cpu_micros() - cpu_begin);
          key_us.push_back(took);
          const bool completing = &operation == &operations.back();
          (first_key              ? first_us
           : !completing          ? other_us
           : new_syllable         ? new_syllable_us
                                  : completing_us)
              .push_back(took);
          first_key = false;
          clause_total += took;
          if (status != FERROLUNE_OK) {
            ++failures;
            continue;
          }
          auto [commit, shown] = text_of(result);
          committed += commit;
          composition = std::move(shown);
          ferrolune_result_free(&result);
        }
      }
      clause_us.push_back(clause_total);
      const std::string converted = committed + composition;
      add_to_checksum(checksum, converted);
      const std::string expected = straightforward(*reference_model, line.substr(tab + 1));
      add_to_checksum(reference, expected);
      if (expected != converted && std::getenv("FERROLUNE_SHOW_DIFFERENCES") != nullptr) {
        std::fprintf(stderr, "differs: %s: session %s, straightforward %s\n", clause.c_str(), converted.c_str(),
                     expected.c_str());
      }
      const auto want = scalars(clause);
      const auto got = scalars(converted);
      for (std::size_t i = 0; i < want.size(); ++i) correct += i < got.size() && got[i] == want[i];
      characters += want.size();
      exact += want == got;
      ++clauses;
      ferrolune_result* result = nullptr;
      ferrolune_session_input(session, reset.data(), reset.size(), &result);
      ferrolune_result_free(&result);
    }
    ferrolune_session_free(&session);

    std::printf(
        "smart typing: %zu clauses, %zu key presses (%zu failed) on %s\n"
        "  character accuracy %.2f %%, exact clauses %.1f %%\n"
        "  per key press: min %.1f us, median %.1f us, p99 %.1f us, max %.1f us\n"
        "    the typing thread's CPU time (without time taken by other jobs): median %.1f us, p99 %.1f us, max %.1f us\n"
        "    completing a syllable met before (%zu): median %.1f us, p99 %.1f us, max %.1f us\n"
        "    completing a syllable met for the first time (%zu): median %.1f us, p99 %.1f us, max %.1f us\n"
        "    first of a clause (%zu): median %.1f us, p99 %.1f us, max %.1f us\n"
        "    other keys (%zu): median %.1f us, p99 %.1f us, max %.1f us\n"
        "  per clause: median %.2f ms, p99 %.2f ms\n"
        "  session creation: the first in the process %.2f ms (it starts reading the model's syllables ahead),\n"
        "    the %zu after it: median %.2f ms, max %.2f ms\n"
        "  checksum of the converted clauses: %016llx (straightforward conversion: %016llx)\n",
        clauses, key_us.size(), failures, corpus_path.c_str(),
        100.0 * static_cast<double>(correct) / static_cast<double>(std::max<std::size_t>(characters, 1)),
        100.0 * static_cast<double>(exact) / static_cast<double>(std::max<std::size_t>(clauses, 1)),
        at_quantile(key_us, 0), at_quantile(key_us, 0.5), at_quantile(key_us, 0.99), at_quantile(key_us, 1),
        at_quantile(key_cpu_us, 0.5), at_quantile(key_cpu_us, 0.99), at_quantile(key_cpu_us, 1),
        completing_us.size(), at_quantile(completing_us, 0.5), at_quantile(completing_us, 0.99),
        at_quantile(completing_us, 1), new_syllable_us.size(), at_quantile(new_syllable_us, 0.5),
        at_quantile(new_syllable_us, 0.99), at_quantile(new_syllable_us, 1), first_us.size(), at_quantile(first_us, 0.5), at_quantile(first_us, 0.99),
        at_quantile(first_us, 1), other_us.size(), at_quantile(other_us, 0.5), at_quantile(other_us, 0.99),
        at_quantile(other_us, 1),
        at_quantile(clause_us, 0.5) / 1000, at_quantile(clause_us, 0.99) / 1000, first_creation_us / 1000,
        creation_us.size(), at_quantile(creation_us, 0.5) / 1000, at_quantile(creation_us, 1) / 1000,
        static_cast<unsigned long long>(checksum),
        static_cast<unsigned long long>(reference));
    if (checksum != reference) {
      std::fprintf(stderr, "smart typing: the session converted differently from the straightforward conversion\n");
      g_exit_status = 1;
    }
    std::fflush(stdout);
    state.counters["key_p50_us"] = at_quantile(key_us, 0.5);
    state.counters["key_p99_us"] = at_quantile(key_us, 0.99);
  }
}
BENCHMARK(smart_typing_corpus)->Iterations(1)->Unit(benchmark::kMillisecond);

// The operation documents of the corpus's first clauses, each clause's
// keys followed by a reset.
std::vector<std::vector<std::string>> clause_operations(const std::string& corpus_path, std::size_t limit) {
  std::vector<std::vector<std::string>> clauses;
  std::ifstream corpus(corpus_path);
  std::string line;
  while (clauses.size() < limit && std::getline(corpus, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::istringstream readings(line.substr(tab + 1));
    std::vector<std::string> operations;
    std::string reading;
    while (readings >> reading) {
      for (auto& operation : syllable_keys(reading)) operations.push_back(std::move(operation));
    }
    operations.emplace_back(R"({"type":"reset"})");
    clauses.push_back(std::move(operations));
  }
  return clauses;
}

// The cost of each key's own work. On a shared machine another job can
// take the processor away in the middle of any key, for milliseconds; it
// falls on different keys each time. So the corpus is typed five times, in
// a fresh session each time (the same work: the syllables read ahead are
// the process's, every session's own memos start empty), and each key
// counts with its fastest typing.
void smart_typing_best_of_five(benchmark::State& state) {
  const auto inputs = bench_inputs(state);
  if (!inputs) return;
  const std::string& model = inputs->model;
  const std::string& corpus_path = inputs->corpus;
  constexpr int kRounds = 5;
  const auto clauses = clause_operations(corpus_path, std::numeric_limits<std::size_t>::max());
  const std::string config = R"({"method":"smart","layout":"standard"})";
  for (auto _ : state) {
    std::vector<double> best;
    double worst_single = 0;
    for (int round = 0; round < kRounds; ++round) {
      ferrolune_session* session = nullptr;
      if (ferrolune_session_new(model.data(), model.size(), config.data(), config.size(), &session) != FERROLUNE_OK) {
        state.SkipWithError("cannot create a session on the model");
        return;
      }
      std::size_t key = 0;
      for (const auto& operations : clauses) {
        for (const auto& operation : operations) {
          ferrolune_result* result = nullptr;
          const auto begin = Clock::now();
          ferrolune_session_input(session, operation.data(), operation.size(), &result);
          const double took = micros(Clock::now() - begin);
          ferrolune_result_free(&result);
          if (&operation == &operations.back()) continue;  // the reset between clauses
          worst_single = std::max(worst_single, took);
          if (round == 0) best.push_back(took);
          else best[key] = std::min(best[key], took);
          ++key;
        }
      }
      ferrolune_session_free(&session);
    }
    std::printf("smart typing, each key at its fastest of %d typings of the corpus (%zu key presses):\n"
                "  median %.1f us, p99 %.1f us, max %.1f us (the slowest key of any single typing: %.1f us)\n",
                kRounds, best.size(), at_quantile(best, 0.5), at_quantile(best, 0.99), at_quantile(best, 1),
                worst_single);
    if (std::getenv("FERROLUNE_SHOW_SLOWEST") != nullptr) {
      std::vector<std::size_t> order(best.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return best[a] > best[b]; });
      std::vector<std::pair<std::size_t, std::size_t>> where;  // clause, key in clause
      for (std::size_t c = 0; c < clauses.size(); ++c) {
        for (std::size_t k = 0; k + 1 < clauses[c].size(); ++k) where.emplace_back(c, k);
      }
      for (std::size_t i = 0; i < 10 && i < order.size(); ++i) {
        const auto [clause, at] = where[order[i]];
        std::printf("  %.1f us: clause %zu, key %zu of %zu: %s\n", best[order[i]], clause + 1, at + 1,
                    clauses[clause].size() - 1, clauses[clause][at].c_str());
      }
    }
    std::fflush(stdout);
    state.counters["best_p99_us"] = at_quantile(best, 0.99);
    state.counters["best_max_us"] = at_quantile(best, 1);
  }
}
BENCHMARK(smart_typing_best_of_five)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resident memory of the whole process, in bytes.
double resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0;
  double resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Resident memory that each further session adds: one session types the
// first clauses of the corpus, then nineteen more sessions in the same
// process type the same clauses, and all twenty stay open.
void smart_typing_memory(benchmark::State& state) {
  const auto inputs = bench_inputs(state);
  if (!inputs) return;
  const std::string& model = inputs->model;
  const std::string& corpus_path = inputs->corpus;
  constexpr std::size_t kSessions = 20;
  constexpr std::size_t kClauses = 200;
  const auto clauses = clause_operations(corpus_path, kClauses);
  const std::string config = R"({"method":"smart","layout":"standard"})";
  for (auto _ : state) {
    std::vector<ferrolune_session*> sessions;
    double first = 0;
    for (std::size_t i = 0; i < kSessions; ++i) {
      ferrolune_session* session = nullptr;
      if (ferrolune_session_new(model.data(), model.size(), config.data(), config.size(), &session) != FERROLUNE_OK) {
        state.SkipWithError("cannot create a session on the model");
        break;
      }
      sessions.push_back(session);
      for (const auto& operations : clauses) {
        for (const auto& operation : operations) {
          ferrolune_result* result = nullptr;
          ferrolune_session_input(session, operation.data(), operation.size(), &result);
          ferrolune_result_free(&result);
        }
      }
      if (i == 0) first = resident_bytes();
    }
    const double all = resident_bytes();
    const double per_session = (all - first) / static_cast<double>(kSessions - 1);
    std::printf("smart typing memory: %zu sessions, each typed %zu clauses: resident %.1f MB with one, %.1f MB with all,\n"
                "  %.2f MB per additional session\n",
                sessions.size(), clauses.size(), first / 1e6, all / 1e6, per_session / 1e6);
    std::fflush(stdout);
    state.counters["per_session_mb"] = per_session / 1e6;
    for (auto*& session : sessions) ferrolune_session_free(&session);
  }
}
BENCHMARK(smart_typing_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_exit_status;
}
