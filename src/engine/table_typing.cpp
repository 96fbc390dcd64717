/*
 * Cangjie and Simplex typing, reaching the session state through a TableTypingHost. Each call
 * rebuilds Rules from the effective options; character() and backspace() edit state.table_code.
 * query() looks the code up in the table index, puts learned exact matches first, and fills
 * state.candidates, state.exact_set and state.page_size. Committing, selecting candidates and
 * dropping the composition are left to the host. A radical is a wildcard or any character that has
 * a key-name property in the table.
 */
#include "engine/table_typing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "table/wildcards.h"

namespace ferrolune::engine {
namespace {

using table::DictionaryTable;

constexpr std::string_view kKeyNamePrefix = "__property_keyname-";
constexpr std::string_view kEndKeyProperty = "__property_endkey";
constexpr std::size_t kMaxPrefixCodeLength = 5;

// What the effective options mean for one query or key.
struct Rules {
  DictionaryTable table = DictionaryTable::Cangjie;
  TableOptions options;
  table::Wildcards wildcards;
  std::size_t maximum = 5;
  bool lookup_prefix = false;  // prefix completion happens only while typing in real time
};

Rules rules_of(const TableTypingHost& host, InputMethod method) {
  Rules rules;
  const bool cangjie = method == InputMethod::Cangjie;
  rules.table = cangjie ? DictionaryTable::Cangjie : DictionaryTable::Simplex;
  rules.options = host.effective_table_options();
  rules.wildcards = table::resolve_wildcards(rules.table, rules.options.wildcards);
  // Without a configured length, Cangjie codes take up to 5 radicals and Simplex codes 2.
  rules.maximum = rules.options.maximum_radical_length.value_or(cangjie ? 5u : 2u);
  rules.lookup_prefix = rules.options.prefix && rules.options.realtime;
  return rules;
}

bool is_wildcard(const Rules& rules, char32_t c) { return rules.wildcards.one == c || rules.wildcards.many == c; }

bool is_letter_code(std::string_view code) {
  // Only codes of 1 to 5 lowercase ASCII letters count as having completions on show.
  return !code.empty() && code.size() <= kMaxPrefixCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Removes the last character (a whole UTF-8 sequence) of the code.
void drop_last_character(std::string& code) {
  std::size_t at = code.size();
  while (at > 0) {
    --at;
    // Steps back over continuation bytes to the lead byte, so a code ending in a three-byte
    // character loses all three bytes; an empty code stays empty.
    if ((static_cast<unsigned char>(code[at]) & 0xC0) != 0x80) break;
  }
  code.erase(at);
}

}  // namespace

Result<void> TableTyping::character(std::string_view text) {
  SessionState& state = host_.state();
  const Rules rules = rules_of(host_, state.method);
  std::size_t at = 0;
  const char32_t c = base::next_scalar(text, at).value_or(U'\uFFFD');

  bool radical = is_wildcard(rules, c);
  if (!radical) {
    auto names = host_.index().values(host_.model(), rules.table, std::string(kKeyNamePrefix) + std::string(text));
    if (!names) return std::unexpected(Error(names.error()));
    // Any value under the key-name property makes the character a radical.
    radical = !names->empty();
  }
  if (!radical) {
    // Outside a code, a non-radical is committed as is; inside one it is refused with a beep.
    if (host_.is_composition_empty()) host_.commit_text(text);
    else host_.effects().beep = true;
    return {};
  }

  // With a list shown and the code not still growing in real time, a radical first takes the
  // highlighted candidate: page 1 with page size 5 and highlight 2 selects 7.
  if (!state.candidates.empty() &&
      !(rules.options.realtime && base::scalar_count(state.table_code) < rules.maximum)) {
    // The list belongs to the code typed so far: its highlighted candidate
    // goes, and this radical starts the next code.
    if (auto selected = host_.select_candidate(state.page * state.page_size + state.highlight); !selected) {
      return selected;
    }
  }
  // A code already at the maximum takes no more radicals.
  if (base::scalar_count(state.table_code) >= rules.maximum) {
    host_.effects().beep = true;
    return {};
  }
  state.table_code += text;
  host_.clear_candidate_list();

  auto end_keys = host_.index().values(host_.model(), rules.table, kEndKeyProperty);
  if (!end_keys) return std::unexpected(Error(end_keys.error()));
  const std::size_t length = base::scalar_count(state.table_code);

  bool explicit_query = false;
  const bool wildcard_typed = length >= 2 && is_wildcard(rules, c);
  // The first end-key value lists the characters that end a code. Typing one queries explicitly,
  // except a wildcard typed after the first radical.
  if (!wildcard_typed && !end_keys->empty() && end_keys->front().find(text) != std::string::npos) {
    explicit_query = true;
  } else if (rules.options.query_at_maximum) {
    // With query_at_maximum, a Simplex code (maximum 2) is looked up explicitly on its second
    // radical; below that, only real-time typing queries.
    explicit_query = length >= rules.maximum;
    if (!rules.options.realtime && !explicit_query) return {};
  } else if (!rules.options.realtime) {
    return {};  // the user asks with Space or Enter
  }
  if (rules.options.realtime && rules.lookup_prefix && is_letter_code(state.table_code)) {
    // Completions are on show: a single candidate is not taken for the user.
    explicit_query = false;
  }
  return query(explicit_query);
}

Result<void> TableTyping::key(Key key) {
  switch (key) {
    case Key::Space:
    case Key::Return: return query(true);
    case Key::Backspace: return backspace();
    case Key::Escape: host_.drop_composition(); return {};
    default: host_.effects().beep = true; return {};
  }
}

Result<void> TableTyping::backspace() {
  SessionState& state = host_.state();
  host_.clear_candidate_list();
  drop_last_character(state.table_code);
  if (state.table_code.empty()) {
    // Erasing the last radical asks the host to discard the composition instead of querying an
    // empty code.
    host_.effects().discard_composition = true;
    return {};
  }
  // Only real-time typing queries again after a deletion, and never explicitly, so a single match
  // is not committed.
  if (rules_of(host_, state.method).options.realtime) return query(false);
  return {};
}

Result<void> TableTyping::requery() { return query(false); }

Result<std::string> TableTyping::code_display() {
  const SessionState& state = host_.state();
  const Rules rules = rules_of(host_, state.method);
  std::string shown;
  const std::string_view code = state.table_code;
  for (std::size_t at = 0; at < code.size();) {
    const std::size_t start = at;
    // A byte that does not decode is taken alone so the loop still advances.
    if (!base::next_scalar(code, at)) at = start + 1;
    const std::string_view radical = code.substr(start, at - start);
    auto names = host_.index().values(host_.model(), rules.table, std::string(kKeyNamePrefix) + std::string(radical));
    if (!names) return std::unexpected(Error(names.error()));
    // A radical with no key name is shown as typed.
    shown += names->empty() ? radical : std::string_view(names->front());
  }
  return shown;
}

Result<void> TableTyping::query(bool explicit_query) {
  SessionState& state = host_.state();
  const Rules rules = rules_of(host_, state.method);
  table::TableLookup lookup;
  lookup.method = rules.table;
  lookup.key = state.table_code;
  lookup.wildcards = rules.options.wildcards;
  lookup.prefix = rules.lookup_prefix;
  lookup.punctuation = rules.options.punctuation;
  lookup.filter = host_.filter();
  auto found = host_.index().lookup(host_.model(), lookup);
  if (!found) return std::unexpected(Error(found.error()));

  host_.clear_candidate_list();
  std::vector<std::string> list = std::move(found->candidates);
  // exact_set keeps the exact matches in lookup order; the learned reordering below relies on the
  // list starting with them.
  state.exact_set = std::move(found->exact_matches);

  const bool learn = rules.options.learn_selection && state.learning_options.table_learning;
  if (learn && state.learning) {
    const std::string_view method = method_name(state.method);
    std::vector<const userdata::TableLearning*> learned;
    for (const userdata::TableLearning& entry : state.learning->table_counts) {
      // Only learned choices for this method and this code that are still exact matches count.
      if (entry.method == method && entry.code == state.table_code &&
          std::find(state.exact_set.begin(), state.exact_set.end(), entry.current) != state.exact_set.end()) {
        learned.push_back(&entry);
      }
    }
    if (!learned.empty()) {
      // stable_sort keeps the stored order among equal counts, and a repeated text keeps its
      // first, highest-count place.
      std::stable_sort(learned.begin(), learned.end(),
                       [](const auto* a, const auto* b) { return a->count > b->count; });
      std::vector<std::string> ordered;
      ordered.reserve(list.size());
      for (const auto* entry : learned) {
        if (std::find(ordered.begin(), ordered.end(), entry->current) == ordered.end()) ordered.push_back(entry->current);
      }
      const std::size_t learned_count = ordered.size();
      const auto is_learned = [&](const std::string& text) {
        return std::find(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(learned_count), text) !=
               ordered.begin() + static_cast<std::ptrdiff_t>(learned_count);
      };
      // Example: exact matches A, B, C, with C learned at count 3 and A at count 1, and a lookup
      // list A, B, C, D, give C, A, B, D.
      for (const std::string& text : state.exact_set) {
        if (!is_learned(text)) ordered.push_back(text);
      }
      // Completions follow the exact matches in the lookup's list.
      for (std::size_t i = state.exact_set.size(); i < list.size(); ++i) ordered.push_back(std::move(list[i]));
      list = std::move(ordered);
    }
  }

  if (list.empty()) {
    // A query the user did not ask for stays silent when nothing matches.
    if (!explicit_query) return {};
    host_.effects().beep = true;
    // clear_on_error drops the code only outside real-time typing.
    if (rules.options.clear_on_error && !rules.options.realtime) host_.drop_composition();
    return {};
  }
  // An explicit query with exactly one match commits it without showing a list.
  if (explicit_query && list.size() == 1) {
    host_.commit_text(list.front());
    return {};
  }
  auto keys = host_.selection_keys();
  if (!keys) return std::unexpected(keys.error());
  // A page holds one candidate per selection key, fewer for a short list, and at least one: 3
  // candidates with 10 keys gives 3.
  state.page_size = std::max<std::size_t>(1, std::min(list.size(), keys->size()));
  state.candidates = std::move(list);
  return {};
}

}  // namespace ferrolune::engine
