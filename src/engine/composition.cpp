// The helpers every method shares: emptiness, clearing the list, dropping
// and committing the composition.
#include "engine/input_session.h"

#include "engine/full_width.h"

namespace ferrolune::engine {

bool InputSession::is_composition_empty() const {
  if (state_.method == InputMethod::Smart) {
    // Smart Mandarin counts as empty when it has no completed and no pending readings; the other
    // methods also count an open list or a preview as content.
    return state_.smart.readings().empty() && state_.smart.pending_empty();
  }
  return state_.traditional.syllable.value == 0 && state_.traditional.raw_text.empty() &&
         state_.table_code.empty() && state_.candidates.empty() && !state_.list_preview;
}

// Works on a bare SessionState, and the member below forwards to it; page and highlight return to
// zero along with the list.
void clear_candidate_list(SessionState& state) {
  state.candidates.clear();
  state.exact_set.clear();
  state.smart.smart_entries.clear();
  state.list_preview.reset();
  state.page = 0;
  state.highlight = 0;
}

void InputSession::clear_candidate_list() { engine::clear_candidate_list(state_); }

void InputSession::drop_composition() {
  SmartComposition& smart = state_.smart;
  smart.converter.clear();
  smart.cursor = 0;
  smart.pending.clear();
  smart.mark_anchor.reset();
  smart.pending_phrase.reset();
  smart.smart_entries.clear();
  clear_candidate_list();
  state_.traditional.clear();
  state_.table_code.clear();
  state_.display_text.clear();
}

// Full-width conversion is applied to the text before the composition is dropped.
void InputSession::commit_text(std::string_view text) {
  effects_.commit += state_.full_width ? to_full_width(text) : std::string(text);
  drop_composition();
}

void InputSession::flush_composition() {
  // Smart Mandarin commits its visible text rather than display_text.
  if (state_.method == InputMethod::Smart) {
    effects_.commit += visible_text();
    drop_composition();
    return;
  }
  const std::string text = state_.display_text;
  commit_text(text);
}

}  // namespace ferrolune::engine
