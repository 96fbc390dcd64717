// The candidate list: selection keys, paging, the highlight, choosing a
// candidate and opening a list from the phonetic table.
#include <algorithm>

#include "engine/input_session.h"
#include "table/dictionary_queries.h"

namespace ferrolune::engine {

namespace {

using bopomofo::BopomofoLayout;

// Default selection keys when none are configured: Hsu and Eten26 get letter rows, and the other
// layouts get digits, eight for Smart and nine for Traditional.
std::string layout_default_keys(BopomofoLayout layout, bool smart) {
  if (layout == BopomofoLayout::Hsu) return "asdfzxcv";
  if (layout == BopomofoLayout::Eten26) return "asdfjkl;";
  return smart ? "12345678" : "123456789";
}

// Dictionary keys must be at most 32 printable ASCII bytes; an empty string passes.
bool valid_dictionary_keys(std::string_view keys) {
  if (keys.size() > 32) return false;
  return std::all_of(keys.begin(), keys.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
}

}  // namespace

// Stored options get the same fixes as SetTableOptions: realtime turns off clear_on_error, and
// Simplex never uses prefix. With no stored options, Simplex keeps going on errors, queries at the
// maximum code length and does not learn. Cangjie under the Touch profile gets realtime prefix
// matching, and otherwise the TableOptions defaults stand.
TableOptions InputSession::effective_table_options() const {
  const bool simplex = state_.method == InputMethod::Simplex;
  const std::optional<TableOptions>& stored = simplex ? state_.simplex_options : state_.cangjie_options;
  if (stored) {
    TableOptions options = *stored;
    if (options.realtime) options.clear_on_error = false;
    if (simplex) options.prefix = false;
    return options;
  }
  TableOptions options;
  if (simplex) {
    options.clear_on_error = false;
    options.query_at_maximum = true;
    options.learn_selection = false;
  } else if (state_.profile == BehaviorProfile::Touch) {
    options.realtime = true;
    options.prefix = true;
    options.clear_on_error = false;
  }
  return options;
}

// Traditional and Smart return their configured or default keys without checks. The table methods
// use the session override, then the dictionary's first __property_selkey value, then "123456789"
// when that is missing or empty, and only these keys are validated.
Result<std::string> InputSession::selection_keys() const {
  switch (state_.method) {
    case InputMethod::Traditional:
      return state_.traditional_selection_keys.value_or(layout_default_keys(state_.layout, false));
    case InputMethod::Smart:
      return state_.smart_options.candidate_selection_keys.value_or(layout_default_keys(state_.layout, true));
    case InputMethod::Cangjie:
    case InputMethod::Simplex: break;
  }
  const bool simplex = state_.method == InputMethod::Simplex;
  std::string keys;
  if (state_.table_selection_keys) {
    keys = *state_.table_selection_keys;
  } else {
    auto values = table_values(simplex ? table::DictionaryTable::Simplex : table::DictionaryTable::Cangjie,
                               "__property_selkey");
    if (!values) return std::unexpected(values.error());
    keys = values->empty() || values->front().empty() ? "123456789" : values->front();
  }
  if (!valid_dictionary_keys(keys)) return fail("invalid dictionary selection keys");
  const std::optional<TableOptions>& stored = simplex ? state_.simplex_options : state_.cangjie_options;
  // The space goes in after validation, so a 32-key string may grow to 33. For example "asdf"
  // becomes " asdf", while a string already starting with a space is left as it is.
  if (stored && stored->space_as_first_selection_key && (keys.empty() || keys.front() != ' ')) {
    keys.insert(keys.begin(), ' ');
  }
  return keys;
}

Result<void> InputSession::reset_page_size() {
  if (state_.method == InputMethod::Cangjie || state_.method == InputMethod::Simplex) table_index();
  auto keys = selection_keys();
  if (!keys) return std::unexpected(keys.error());
  // A dictionary may give no keys at all; a page still holds one candidate.
  state_.page_size = std::max<std::size_t>(keys->size(), 1);
  return {};
}

// Pages wrap around: with 3 pages, moving back from page 0 gives (0 - 1) % 3 = -1, which is
// corrected to 2. The highlight returns to the top of the new page, and a move with only one page
// just beeps.
void InputSession::move_page(std::int64_t delta) {
  const std::size_t count = page_count();
  if (count == 0) return;
  const auto pages = static_cast<std::int64_t>(count);
  std::int64_t page = (static_cast<std::int64_t>(state_.page) + delta) % pages;
  if (page < 0) page += pages;
  state_.page = static_cast<std::size_t>(page);
  state_.highlight = 0;
  if (count == 1 && delta != 0) effects_.beep = true;
}

void InputSession::move_highlight(std::int64_t delta) {
  if (state_.candidates.empty()) return;
  const auto size = static_cast<std::int64_t>(state_.candidates.size());
  // Works on the absolute index so that a move can cross pages.
  std::int64_t target = static_cast<std::int64_t>(state_.page * state_.page_size + state_.highlight) + delta;
  // A list of several pages wraps: with 12 candidates at index 11, one step forward gives 12 % 12
  // = 0. A single page clamps and beeps instead: with 5 candidates, index 4 plus 1 stays at 4.
  if (page_count() > 1) {
    target %= size;
    if (target < 0) target += size;
  } else if (target < 0 || target >= size) {
    target = std::clamp<std::int64_t>(target, 0, size - 1);
    effects_.beep = true;
  }
  jump_to(static_cast<std::size_t>(target));
}

// Splits an absolute index into page and highlight: with page_size 9, index 11 is page 1,
// highlight 2. This relies on page_size being at least 1, as reset_page_size sets it.
void InputSession::jump_to(std::size_t absolute) {
  state_.page = absolute / state_.page_size;
  state_.highlight = absolute % state_.page_size;
}

Result<void> InputSession::select_candidate(std::size_t absolute) {
  // Smart Mandarin keeps its own list, so the index goes to its editor without the range check
  // below.
  if (state_.method == InputMethod::Smart) return smart_editor().choose(absolute);
  if (absolute >= state_.candidates.size()) return fail("candidate index is outside the list");
  // Copied because commit_text drops the composition, and that clears the candidate list.
  const std::string chosen = state_.candidates[absolute];
  if (state_.method == InputMethod::Cangjie || state_.method == InputMethod::Simplex) {
    const std::optional<TableOptions>& stored =
        state_.method == InputMethod::Simplex ? state_.simplex_options : state_.cangjie_options;
    // With no stored options, only Cangjie learns by default.
    const bool learn = stored ? stored->learn_selection : state_.method == InputMethod::Cangjie;
    const bool exact = std::find(state_.exact_set.begin(), state_.exact_set.end(), chosen) != state_.exact_set.end();
    // A choice is counted only when table learning is on, the choice was not already first, and it
    // matched the code exactly. The count is only queued here.
    if (state_.learning_options.table_learning && learn && absolute != 0 && exact) {
      state_.pending_changes.push_back(
          userdata::change::TableCountIncrement{method_name(state_.method), state_.table_code, chosen});
    }
  }
  commit_text(chosen);
  return {};
}

Result<void> InputSession::open_phonetic_list(std::string_view key, bool symbol_list) {
  // Looks the key up in the model's Bopomofo table.
  auto values = table::query_values(resources_.model, table::DictionaryTable::Bopomofo, key);
  if (!values) return std::unexpected(Error(values.error()));
  return show_phonetic_values(std::move(*values), symbol_list);
}

Result<void> InputSession::show_phonetic_values(std::vector<std::string> values, bool symbol_list) {
  std::vector<std::string> kept;
  for (std::string& value : values) {
    // Empty values skip the filter and are always kept.
    if (value.empty() || filter_->accepts(value)) kept.push_back(std::move(value));
  }
  clear_candidate_list();
  // No value beeps, a single value commits at once, and two or more open a list whose first entry
  // is previewed in the composition.
  if (kept.empty()) {
    effects_.beep = true;
    return {};
  }
  if (kept.size() == 1) {
    commit_text(kept.front());
    return {};
  }
  state_.list_preview = kept.front();
  state_.candidates = std::move(kept);
  // The page size follows the selection keys of the current method.
  if (auto sized = reset_page_size(); !sized) return sized;
  // A symbol list also empties the traditional composer once the list is shown.
  if (symbol_list) state_.traditional.clear();
  return {};
}

}  // namespace ferrolune::engine
