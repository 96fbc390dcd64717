// The keys of an open candidate list: the named keys that page, move the
// highlight, choose or close, and the typed selection keys.
#include "engine/input_session.h"
#include "engine/table_host.h"

namespace ferrolune::engine {

namespace {

// True only for Cangjie and Simplex, which share the table typing rules.
bool is_table_method(InputMethod method) {
  return method == InputMethod::Cangjie || method == InputMethod::Simplex;
}

}  // namespace

// Returns false when the text is not a single selection key, so the caller can treat it as typing.
// A key maps to the current page: with page 2, page size 9 and position 3, the candidate is 21. A
// key past the page or past the last candidate beeps and still returns true, so the key is used
// up.
Result<bool> InputSession::select_by_character(std::string_view text) {
  auto keys = selection_keys();
  if (!keys) return std::unexpected(keys.error());
  // Selection keys are ASCII, so a longer text is never one of them.
  if (text.size() != 1) return false;
  const std::size_t position = keys->find(text.front());
  if (position == std::string::npos) return false;
  const std::size_t absolute = state_.page * state_.page_size + position;
  if (position >= state_.page_size || absolute >= state_.candidates.size()) {
    effects_.beep = true;
    return true;
  }
  if (auto selected = select_candidate(absolute); !selected) return std::unexpected(selected.error());
  return true;
}

// The navigation keys beep when Shift is held, and otherwise page through the list, move the
// highlight, or jump to the first or last candidate. Return chooses the highlighted candidate on
// the current page. Delete and Tab only beep.
Result<void> InputSession::on_list_key(const op::KeyPress& press) {
  const bool smart = state_.method == InputMethod::Smart;
  const bool shift = press.modifiers.shift;
  switch (press.key) {
    case Key::Left:
    case Key::PageUp:
    case Key::Right:
    case Key::PageDown:
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
      if (shift) {
        effects_.beep = true;
        return {};
      }
      // on_key calls this only while the list is not empty, so candidates.size() - 1 for End
      // cannot wrap.
      if (press.key == Key::Left || press.key == Key::PageUp) move_page(-1);
      else if (press.key == Key::Right || press.key == Key::PageDown) move_page(1);
      else if (press.key == Key::Up) move_highlight(-1);
      else if (press.key == Key::Down) move_highlight(1);
      else if (press.key == Key::Home) jump_to(0);
      else jump_to(state_.candidates.size() - 1);
      return {};
    case Key::Return:
      if (smart && shift) {
        effects_.beep = true;
        return {};
      }
      return select_candidate(state_.page * state_.page_size + state_.highlight);
    case Key::Space:
      if (is_table_method(state_.method)) {
        const TableOptions options = effective_table_options();
        // Space then works as the first selection key and chooses the first candidate of the
        // current page.
        if (options.space_as_first_selection_key) return select_candidate(state_.page * state_.page_size);
        // When the option is unset, Cangjie defaults to committing and Simplex does not.
        const bool commit_single = options.space_commits_first_on_single_page.value_or(
            state_.method == InputMethod::Cangjie);
        if (commit_single && page_count() == 1) return select_candidate(0);
      }
      // Any other Space, including every Space in Traditional and Smart, moves to the next page.
      move_page(1);
      return {};
    case Key::Escape:
      // Escape in Smart Mandarin only closes the list and keeps the composition; the other methods
      // drop the composition.
      if (smart) {
        if (shift) effects_.beep = true;
        else clear_candidate_list();
        return {};
      }
      drop_composition();
      return {};
    case Key::Backspace:
      if (smart) {
        effects_.beep = true;
        return {};
      }
      if (is_table_method(state_.method)) {
        TableHost host(*this);
        return TableTyping(host).backspace();
      }
      traditional_backspace();
      return {};
    case Key::Delete:
    case Key::Tab: effects_.beep = true; return {};
  }
  return {};
}

}  // namespace ferrolune::engine
