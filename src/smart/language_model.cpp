/*
 * Builds and caches the lists a converter scores. word_list merges a reading key's model unigrams,
 * the user's phrases and phonetic dictionary values into one best-first WordList. pair_list gives
 * a learned bigram or the model's filtered bigram rows, and apply_override reorders a node's lists
 * when asked. The first word list also reads the "*" rows, whose best score and backoff go to
 * dictionary and pass-through words. install swaps the learned data and empties the caches, while
 * the set_ and remove_ calls change the shared learning copy-on-write.
 */
#include "smart/language_model.h"

#include <algorithm>
#include <utility>

namespace ferrolune::smart {

namespace {

// Reading key whose model rows give the scoring defaults; first_use also caches its filtered rows
// under this same key.
constexpr std::string_view kDefaultsKey = "*";

// Stable, so rows of equal probability keep their order, and phrases appended after the stored
// rows stay behind them on ties.
void sort_best_first(std::vector<model::Unigram>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.probability > b.probability; });
}

// The text of a pass-through key "_passthru_" T " ": T must be non-empty
// with no blank except possibly its first character; "space" stands for a
// blank.
std::optional<std::string> passthrough_text(std::string_view key) {
  if (!key.starts_with(kPassthroughPrefix) || !key.ends_with(' ')) return std::nullopt;
  std::string_view text = key.substr(kPassthroughPrefix.size());
  // text still holds the trailing blank, so fewer than two bytes means T is empty, as in
  // "_passthru_ ".
  if (text.size() < 2) return std::nullopt;
  text.remove_suffix(1);
  // Only T's first character may be a blank: "_passthru_  " yields a single blank, while
  // "_passthru_a b " is refused.
  if (text.substr(1).find(' ') != std::string_view::npos) return std::nullopt;
  if (text == "space") return std::string(" ");
  return std::string(text);
}

// One shared empty list for every key without words, so such keys allocate nothing.
const std::shared_ptr<const WordList>& empty_list() {
  static const auto kEmpty = std::make_shared<const WordList>();
  return kEmpty;
}

}  // namespace

LearningSwitches learning_switches(const LearningOptions& options) noexcept {
  return {options.user_phrases, options.candidate_overrides, options.bigrams};
}

// A null filter becomes one that accepts everything, so filter_ is never null; every shared member
// starts non-null and empty, and later code dereferences them unchecked.
LanguageModel::LanguageModel(std::shared_ptr<const table::CandidateFilter> filter)
    : filter_(filter ? std::move(filter) : table::CandidateFilter::accept_all()),
      rows_(std::make_shared<ModelRows>()),
      caches_(std::make_shared<ListCaches>()),
      phrases_source_(std::make_shared<const userdata::LearningState>()),
      phrases_(std::make_shared<const std::unordered_map<std::string, UnigramRows, TextHash,
                                                         std::equal_to<>>>()),
      smart_learning_(std::make_shared<const userdata::SmartLearning>()) {}

bool LanguageModel::same_learning(const userdata::LearningState& learning,
                                  LearningSwitches switches) const {
  // Switches change what the lists hold, so differing switches mean different learning even with
  // equal data.
  if (switches != switches_) return false;
  // The same object means the same phrases; otherwise the phrases are compared by value.
  if (&learning != phrases_source_.get() && learning.phrases != phrases_source_->phrases) {
    return false;
  }
  // Compared with smart_learning_, not the installed state, since the set_ and remove_ calls may
  // have changed it since install.
  return learning.overrides == smart_learning_->overrides &&
         learning.bigrams == smart_learning_->bigrams;
}

void LanguageModel::install(std::shared_ptr<const userdata::LearningState> learning,
                            LearningSwitches switches) {
  // A null state installs empty learning rather than keeping the old one.
  if (!learning) learning = std::make_shared<const userdata::LearningState>();
  // The phrase index is rebuilt only when the phrases differ by value; otherwise the existing
  // index, possibly shared with copies, is kept.
  if (learning->phrases != phrases_source_->phrases) {
    auto index = std::make_shared<
        std::unordered_map<std::string, UnigramRows, TextHash, std::equal_to<>>>();
    // Several phrases may share a reading, so each index entry is a vector in the state's order.
    for (const auto& phrase : learning->phrases) (*index)[phrase.qstring].push_back(phrase);
    phrases_ = std::move(index);
  }
  smart_learning_ = std::make_shared<const userdata::SmartLearning>(
      userdata::SmartLearning{learning->overrides, learning->bigrams});
  phrases_source_ = std::move(learning);
  switches_ = switches;
  // Cached lists were built from the old learning, so the caches start fresh; rows_ is kept
  // because it depends on the model alone.
  caches_ = std::make_shared<ListCaches>();
  // Makes the next word_list reread the defaults and recache the "*" list.
  first_use_done_ = false;
}

model::ModelResult<void> LanguageModel::first_use(const model::ModelDatabase& model) {
  // The maximum is read only when bigrams are learned; otherwise max_probability_ keeps its
  // initial value.
  if (switches_.bigrams) {
    auto maximum = rows_->max_probability(model);
    if (!maximum) return std::unexpected(std::move(maximum.error()));
    max_probability_ = *maximum;
  }
  auto stars = rows_->unigrams(model, kDefaultsKey);
  if (!stars) return std::unexpected(std::move(stars.error()));
  std::vector<model::Unigram> rows = **stars;
  sort_best_first(rows);
  // With no "*" rows, defaults_ keeps its previous value.
  if (!rows.empty()) defaults_ = {rows.front().probability, rows.front().backoff};
  // Filtered after the defaults are taken, so a refused best word still sets the scores.
  std::erase_if(rows, [&](const auto& row) { return !accepts(row.current); });
  caches_->words.insert(kDefaultsKey, std::make_shared<const WordList>(std::move(rows)));
  // Set only on success, so after a failure the next word_list call runs first_use again.
  first_use_done_ = true;
  return {};
}

model::ModelResult<std::shared_ptr<const WordList>> LanguageModel::word_list(
    const model::ModelDatabase& model, std::string_view key) {
  if (!first_use_done_) {
    if (auto done = first_use(model); !done) return std::unexpected(std::move(done.error()));
  }
  if (const auto* hit = caches_->words.find(key)) return *hit;
  // A list that fell out of the cache is the same list again; handing it
  // out from the memo spares the cache's churn of evictions.
  if (const auto* built = caches_->built_words.find(key)) return *built;

  auto stored = rows_->unigrams(model, key);
  if (!stored) return std::unexpected(std::move(stored.error()));
  const UnigramRows* phrases = nullptr;
  if (switches_.user_phrases) {
    if (auto found = phrases_->find(key); found != phrases_->end()) phrases = &found->second;
  }
  // The stored rows are the list as they are unless a phrase joins them,
  // the filter refuses one of them, or they are out of order.
  const UnigramRows& stored_rows = **stored;
  const auto best_first = [](const auto& a, const auto& b) { return a.probability > b.probability; };
  // When this holds, the memo's own shared vector becomes the list's storage with no copy.
  bool as_stored =
      std::all_of(stored_rows.begin(), stored_rows.end(), [&](const auto& row) { return accepts(row.current); }) &&
      std::is_sorted(stored_rows.begin(), stored_rows.end(), best_first);
  if (as_stored && phrases != nullptr) {
    // A phrase equal to a stored row adds nothing; any other phrase forces a rebuilt list.
    as_stored = std::all_of(phrases->begin(), phrases->end(), [&](const auto& phrase) {
      return std::find(stored_rows.begin(), stored_rows.end(), phrase) != stored_rows.end();
    });
  }
  std::vector<model::Unigram> rows;
  if (!as_stored) {
    rows = stored_rows;
    // Phrases go after the stored rows, skipping ones already there, before the filter and the
    // stable sort place them.
    if (phrases != nullptr) {
      for (const auto& phrase : *phrases) {
        if (std::find(rows.begin(), rows.end(), phrase) == rows.end()) rows.push_back(phrase);
      }
    }
    std::erase_if(rows, [&](const auto& row) { return !accepts(row.current); });
    sort_best_first(rows);
  }

  auto values = rows_->dictionary_values(model, key);
  if (!values) return std::unexpected(std::move(values.error()));
  // The scored words by word: what the dictionary's values are checked
  // against, and the list's own map when the dictionary adds nothing.
  const UnigramRows& scored = as_stored ? stored_rows : rows;
  // Built over the vector the list will hold, to look words up by text.
  BackoffMap scored_words(scored);
  std::vector<model::Unigram> extras;
  if (!(*values)->empty()) {
    // `added` stays sorted, so lower_bound both spots a duplicate value and gives the insert
    // position.
    std::vector<std::string_view> added;  // sorted
    for (const auto& value : **values) {
      // A value is skipped when the filter refuses it, a scored row already has that word, or an
      // earlier value added it.
      if (!filter_->accepts(value)) continue;
      if (scored_words.find(scored, value)) continue;
      auto place = std::lower_bound(added.begin(), added.end(), std::string_view(value));
      if (place != added.end() && *place == value) continue;
      added.insert(place, value);
      // Dictionary-only words have no model score, so they take the best "*" row's probability and
      // backoff.
      extras.push_back(model::Unigram{std::string(key), value, defaults_.word_score, defaults_.backoff});
    }
  }
  // With nothing to add, the list keeps the map already built; an empty scored list falls through
  // to the pass-through check.
  if (extras.empty() && !scored.empty()) {
    auto storage = as_stored ? *stored : std::make_shared<const UnigramRows>(std::move(rows));
    auto list = std::make_shared<const WordList>(std::move(storage), std::move(scored_words));
    caches_->words.insert(key, list);
    caches_->built_words.insert(key, list);
    return list;
  }
  // Extras are appended without re-sorting, so dictionary words come after every scored row
  // whatever the defaults are.
  if (as_stored) rows = stored_rows;
  rows.insert(rows.end(), std::make_move_iterator(extras.begin()), std::make_move_iterator(extras.end()));
  if (rows.empty()) {
    // Pass-through text is used only when neither the model, the phrases nor the dictionary gave a
    // word.
    if (auto text = passthrough_text(key)) {
      rows.push_back(model::Unigram{std::string(key), std::move(*text), defaults_.word_score,
                                    defaults_.backoff});
    }
  }
  // Most spans of a lattice have no words. They share one empty list and
  // take no place in the caches: asking the model's rows again is cheaper
  // than a large cache of keys without words (they are mostly answered
  // from known gaps).
  if (rows.empty()) return empty_list();
  auto list = std::make_shared<const WordList>(std::move(rows));
  caches_->words.insert(key, list);
  caches_->built_words.insert(key, list);
  return list;
}

model::ModelResult<std::shared_ptr<const PairTable>> LanguageModel::pair_list(
    const model::ModelDatabase& model, std::string_view pair_key) {
  // Learned bigrams are checked before the caches, so one learned after the key's table was cached
  // still takes effect.
  if (switches_.bigrams) {
    const auto& learned = smart_learning_->bigrams;
    // The newest learned bigram is last, so the scan runs backwards; the first accepted match
    // becomes a one-row table that is not cached.
    for (auto it = learned.rbegin(); it != learned.rend(); ++it) {
      if (it->qstring == pair_key && accepts(it->current)) {
        return std::make_shared<const PairTable>(std::span<const model::Bigram>(&*it, 1));
      }
    }
  }
  if (const auto* hit = caches_->pairs.find(pair_key)) return *hit;
  if (const auto* built = caches_->built_pairs.find(pair_key)) return *built;
  auto stored = rows_->bigrams(model, pair_key);
  if (!stored) return std::unexpected(std::move(stored.error()));
  std::vector<model::Bigram> rows = **stored;
  // Filtered before caching; a row with an empty current word is always kept.
  std::erase_if(rows, [&](const auto& row) { return !accepts(row.current); });
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.probability > b.probability; });
  auto table = std::make_shared<const PairTable>(rows);
  caches_->pairs.insert(pair_key, table);
  caches_->built_pairs.insert(pair_key, table);
  return table;
}

void LanguageModel::apply_override(std::string_view key, std::shared_ptr<const WordList>& words,
                                   std::shared_ptr<const PairTable>& pairs) const {
  // With the switch off or no word list, both lists are left untouched.
  if (!switches_.candidate_overrides || !words) return;
  const auto& overrides = smart_learning_->overrides;
  // Overrides are kept oldest first, so the reverse search finds the key's newest override with a
  // non-empty, accepted word.
  auto newest = std::find_if(overrides.rbegin(), overrides.rend(), [&](const auto& entry) {
    return entry.qstring == key && !entry.current.empty() && filter_->accepts(entry.current);
  });
  if (newest == overrides.rend()) return;
  const std::string& word = newest->current;
  auto found = std::find_if(words->rows.begin(), words->rows.end(),
                            [&](const auto& row) { return row.current == word; });
  // An override word the list lacks changes neither list.
  if (found == words->rows.end()) return;
  // The shared list is const, so a reordered copy replaces the caller's pointer; a word already
  // first leaves `words` as it is.
  if (found != words->rows.begin()) {
    std::vector<model::Unigram> moved(words->rows.begin(), words->rows.end());
    auto position = moved.begin() + (found - words->rows.begin());
    // rotate moves the word to the front and keeps the others' order: [A, B, C] with C overridden
    // becomes [C, A, B].
    std::rotate(moved.begin(), position, position + 1);
    words = std::make_shared<const WordList>(std::move(moved));
  }
  if (pairs) {
    // The empty previous key is the start-of-composition entry; it changes only when present and
    // non-empty, since its front probability is reused.
    if (const auto* start = pairs->find(std::string_view()); start != nullptr && !start->empty()) {
      auto changed = std::make_shared<PairTable>(*pairs);
      auto* entry = changed->find(std::string_view());
      // The override word takes the current best probability, so it ties with the former first
      // entry and precedes it.
      entry->insert(entry->begin(), PairWord{word, entry->front().probability});
      pairs = std::move(changed);
    }
  }
}

bool LanguageModel::remove_override(std::string_view key) {
  const auto& overrides = smart_learning_->overrides;
  // With no override of the key, nothing is copied and the shared learning stays as it is.
  if (std::none_of(overrides.begin(), overrides.end(),
                   [&](const auto& entry) { return entry.qstring == key; })) {
    return false;
  }
  // Copy-on-write: copies of this model share the learning and must not see the change.
  auto changed = std::make_shared<userdata::SmartLearning>(*smart_learning_);
  std::erase_if(changed->overrides, [&](const auto& entry) { return entry.qstring == key; });
  smart_learning_ = std::move(changed);
  return true;
}

void LanguageModel::set_override(std::string key, std::string text) {
  auto changed = std::make_shared<userdata::SmartLearning>(*smart_learning_);
  auto& overrides = changed->overrides;
  // Older overrides of the key go, so the new one is the key's only entry and the newest overall.
  std::erase_if(overrides, [&](const auto& entry) { return entry.qstring == key; });
  overrides.push_back(userdata::CandidateOverride{std::move(key), std::move(text)});
  // Past kCacheCapacity the oldest entries at the front are dropped; one over capacity erases just
  // the first entry.
  if (overrides.size() > userdata::kCacheCapacity) {
    overrides.erase(overrides.begin(),
                    overrides.end() - static_cast<std::ptrdiff_t>(userdata::kCacheCapacity));
  }
  smart_learning_ = std::move(changed);
}

void LanguageModel::set_learned_bigram(model::Bigram bigram) {
  auto changed = std::make_shared<userdata::SmartLearning>(*smart_learning_);
  auto& bigrams = changed->bigrams;
  // As with overrides: one entry per pair key, newest last, trimmed from the oldest end.
  std::erase_if(bigrams, [&](const auto& entry) { return entry.qstring == bigram.qstring; });
  bigrams.push_back(std::move(bigram));
  if (bigrams.size() > userdata::kCacheCapacity) {
    bigrams.erase(bigrams.begin(),
                  bigrams.end() - static_cast<std::ptrdiff_t>(userdata::kCacheCapacity));
  }
  smart_learning_ = std::move(changed);
}

}  // namespace ferrolune::smart
