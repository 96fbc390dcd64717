// SmartEditor: the editing rules of Smart Mandarin over the session's
// smart slice. Every completed syllable becomes a reading of the
// conversion, which keeps the best text for the whole composition; the
// user moves a cursor between readings, deletes them, corrects a span from
// a candidate list, marks a span with Shift to save it as a phrase, and
// commits with Enter. Past the reading limit the leading words are
// committed on their own.
//
// An editor lives for one operation: it works on the session state and
// the effects being built, and reads the model. What it does not decide
// (the modes, the open list's keys, the learning commit) stays with the
// session; with a list open the session handles the keys and calls
// choose().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/effects.h"
#include "engine/input_operation.h"
#include "engine/session_state.h"
#include "model/error.h"
#include "model/model_database.h"

namespace ferrolune::engine {

// The composed text with the half-typed syllable shown at the cursor:
// what the user sees, and what a flush commits.
std::string smart_visible_text(const SmartComposition& smart);
// The caret in the visible text, in Unicode scalar values.
std::size_t smart_cursor(const SmartComposition& smart);
// The phrase between the marking anchor and the cursor, while marking.
std::optional<MarkedPhrase> smart_marked_phrase(const SmartComposition& smart);

class SmartEditor {
 public:
  SmartEditor(SessionState& state, Effects& effects, const model::ModelDatabase& model) noexcept
      : state_(state), smart_(state.smart), effects_(effects), model_(model) {}

  // A character with no Control, Alt or Command and no list open, after
  // the Caps Lock normalisation.
  Result<void> type_character(std::string_view text, bool shift, bool caps_lock);
  // A character held with Control, Alt or Command, no list open.
  Result<void> type_control_character(std::string_view text, const Modifiers& modifiers);
  // A named key with no list open and none of Control, Alt, Command.
  Result<void> press_key(Key key, bool shift, bool caps_lock);

  // Opens the list at the cursor (Down, Space, the Hsu "q").
  Result<void> open_list();
  // Opens the list for reading `index` (below the number of readings).
  Result<void> open_candidates(std::size_t index);
  // After the learned data changed under an open list: the list at the
  // cursor again, or none, without a beep.
  Result<void> reopen_list();
  // Chooses entry `index` of the open list; the list is closed after.
  Result<void> choose(std::size_t index);

  // Text from the host: one pass-through reading, or committed at once.
  Result<void> direct_text(std::string_view text);
  // Completes the half-typed syllable into a reading (beep when the model
  // does not know it).
  Result<void> complete_pending();
  // Commits the visible text and empties the composition.
  void commit_all();

 private:
  std::size_t insertion_position() const noexcept;
  // Inserts a reading at the insertion position, moves the cursor past it
  // and applies the reading limit. False when the model has no word for it.
  Result<bool> insert_reading(std::string key);
  void apply_limit();
  Result<void> insert_passthrough(std::string_view text);
  void cancel_marking();
  void mark(Key key);
  Result<void> show_entries(std::size_t position, bool quiet);
  void clear_composition();
  void use_bigrams();

  SessionState& state_;
  SmartComposition& smart_;
  Effects& effects_;
  const model::ModelDatabase& model_;
};

}  // namespace ferrolune::engine
