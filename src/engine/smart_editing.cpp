/*
 * Turns keys and host text into edits of the Smart Mandarin composition in the session state.
 * Completed syllables and pass-through characters become readings of the converter, which is then
 * asked for the text, text offsets, candidate entries and leading segments. The editor keeps the
 * reading cursor, the half-typed syllable and the marking anchor consistent with those readings.
 * It reports what the host must do (commit, beep, leave unhandled, discard) through the effects.
 * Each public entry point resynchronises the bigram setting first, and any model error is returned
 * at once, leaving the later steps undone.
 */
#include "engine/smart_editing.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "bopomofo/layouts.h"
#include "bopomofo/reading_codec.h"
#include "engine/model_keys.h"

namespace ferrolune::engine {

namespace {

// The byte offset of the scalar `count` of valid UTF-8 text (its size when
// the text is shorter).
std::size_t byte_offset(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // Each successful next_scalar moves `at` past one scalar; the end of the text or a failed decode
  // stops the walk early. Example: "你好" with count 1 gives 3, the UTF-8 length of its first
  // character.
  for (std::size_t i = 0; i < count && base::next_scalar(text, at); ++i) {
  }
  return at;
}

bool is_ascii(std::string_view text) {
  // Bytes at or above 0x80 belong to multi-byte UTF-8 sequences; an empty text also counts as
  // ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii_letter(std::string_view text) {
  // Only a single byte qualifies, so a letter arriving with other text is not treated as a Shift
  // letter.
  if (text.size() != 1) return false;
  const char c = text.front();
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

Result<bool> model_result(model::ModelResult<bool> result) {
  // Wraps the model's error in the engine's Error so callers can pass it on with std::unexpected.
  if (!result) return std::unexpected(Error(std::move(result.error())));
  return *result;
}

}  // namespace

std::string smart_visible_text(const SmartComposition& smart) {
  std::string text = walker::composed_text(smart.converter);
  const std::string pending = bopomofo::composer_text(smart.pending);
  if (pending.empty()) return text;
  // text_offset counts scalars up to reading `cursor`; byte_offset turns that count into the byte
  // position where the half-typed syllable is spliced in.
  const std::size_t at = byte_offset(text, walker::text_offset(smart.converter, smart.cursor));
  text.insert(at, pending);
  return text;
}

std::size_t smart_cursor(const SmartComposition& smart) {
  // The caret sits after the half-typed syllable: the cursor's text offset plus the scalars of the
  // pending text.
  return walker::text_offset(smart.converter, smart.cursor) +
         base::scalar_count(bopomofo::composer_text(smart.pending));
}

std::optional<MarkedPhrase> smart_marked_phrase(const SmartComposition& smart) {
  // Without an anchor nothing is marked; the walker may also find no phrase for the span, and both
  // cases give nullopt.
  if (!smart.mark_anchor) return std::nullopt;
  auto marked = walker::marked_phrase(smart.converter, *smart.mark_anchor, smart.cursor);
  if (!marked) return std::nullopt;
  return MarkedPhrase{marked->reading_start, marked->reading_count, marked->text_start,
                      marked->text_length,   marked->reading_key,   marked->text};
}

// Called at every entry point, so a change of the option reaches the converter before the next
// edit.
void SmartEditor::use_bigrams() { smart_.converter.set_use_bigrams(state_.smart_options.use_bigrams); }

std::size_t SmartEditor::insertion_position() const noexcept {
  // With selection_returns_to_end, new readings always go after the last one, whatever the cursor.
  return state_.smart_options.selection_returns_to_end ? smart_.readings().size() : smart_.cursor;
}

void SmartEditor::clear_composition() {
  smart_.converter.clear();
  smart_.cursor = 0;
  smart_.pending.clear();
  smart_.mark_anchor.reset();
  smart_.pending_phrase.reset();
  clear_candidate_list(state_);
}

void SmartEditor::commit_all() {
  // The visible text includes the half-typed syllable, so that syllable is committed exactly as
  // typed.
  effects_.commit += smart_visible_text(smart_);
  clear_composition();
}

void SmartEditor::cancel_marking() {
  if (!smart_.mark_anchor) return;
  // The clamp covers readings removed since marking began; the beep signals that the marked span
  // was abandoned.
  smart_.cursor = std::min(*smart_.mark_anchor, smart_.readings().size());
  smart_.mark_anchor.reset();
  effects_.beep = true;
}

Result<bool> SmartEditor::insert_reading(std::string key) {
  // The position is taken before inserting, because the cursor then moves just past the new
  // reading: inserting at 2 leaves the cursor at 3. An error or a refused key returns before
  // anything changes.
  const std::size_t position = insertion_position();
  auto inserted = model_result(smart_.converter.insert_reading(model_, position, std::move(key)));
  if (!inserted || !*inserted) return inserted;
  smart_.cursor = position + 1;
  smart_.smart_entries.clear();
  apply_limit();
  return true;
}

// Past the limit the leading words go out whole, even when only part of a
// word was over; a space that would then lead the composition goes with
// them.
void SmartEditor::apply_limit() {
  // Nothing is taken while a syllable is half typed; complete_pending clears its syllable before
  // calling here, so the new reading is counted.
  if (!smart_.pending_empty()) return;
  std::size_t limit = state_.smart_options.max_completed_syllables;
  // shift_at_limit keeps one reading in reserve: with a maximum of 20, words go out once there are
  // more than 19 readings. The test against 0 keeps the subtraction from wrapping.
  if (state_.smart_options.shift_at_limit && limit > 0) --limit;
  const auto take = [&] {
    auto taken = smart_.converter.take_leading_segment();
    if (!taken) return false;
    effects_.commit += taken->text;
    // The cursor and anchor move left by the span taken, stopping at 0: a cursor at 5 after a
    // two-reading word ends at 3.
    smart_.cursor = smart_.cursor > taken->span ? smart_.cursor - taken->span : 0;
    if (smart_.mark_anchor) {
      smart_.mark_anchor = *smart_.mark_anchor > taken->span ? *smart_.mark_anchor - taken->span : 0;
    }
    smart_.smart_entries.clear();
    return true;
  };
  // Each pass takes one leading word, then any words that leave the text starting with a space. A
  // take that finds nothing ends the loop, so it cannot spin.
  while (smart_.readings().size() > limit) {
    if (!take()) break;
    bool more = true;
    while (more && walker::composed_text(smart_.converter).starts_with(' ')) more = take();
    if (!more) break;
  }
  smart_.cursor = std::min(smart_.cursor, smart_.readings().size());
}

Result<void> SmartEditor::complete_pending() {
  if (smart_.pending_empty()) return {};
  // Raw text with no syllable has nothing to insert, so it beeps and stays pending.
  if (smart_.pending.syllable.empty()) {
    effects_.beep = true;
    return {};
  }
  const std::size_t position = insertion_position();
  auto inserted = model_result(
      smart_.converter.insert_reading(model_, position, bopomofo::syllable_qstring(smart_.pending.syllable)));
  if (!inserted) return std::unexpected(inserted.error());
  if (!*inserted) {
    effects_.beep = true;
    return {};
  }
  smart_.cursor = position + 1;
  // The pending syllable is cleared before apply_limit, which does nothing while a syllable is
  // pending.
  smart_.pending.clear();
  smart_.smart_entries.clear();
  apply_limit();
  return {};
}

Result<void> SmartEditor::insert_passthrough(std::string_view text) {
  // While a syllable is half typed, pass-through text is refused rather than spliced into it.
  if (!smart_.pending_empty()) {
    effects_.beep = true;
    return {};
  }
  // With nothing composed, the text skips the converter and is committed at once.
  if (smart_.readings().empty()) {
    effects_.commit += text;
    return {};
  }
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t from = at;
    // Each scalar becomes its own reading. A decoding failure ends the loop; a reading the model
    // refuses beeps but does not stop the scalars after it.
    if (!base::next_scalar(text, at)) break;
    auto inserted = insert_reading(passthrough_key(text.substr(from, at - from)));
    if (!inserted) return std::unexpected(inserted.error());
    if (!*inserted) effects_.beep = true;
  }
  return {};
}

Result<void> SmartEditor::type_character(std::string_view text, bool shift, bool caps_lock) {
  use_bigrams();
  // Caps Lock, or Shift with a single ASCII letter, types the character as text rather than as a
  // Bopomofo key, ending any marking first.
  if (caps_lock || (shift && is_ascii_letter(text))) {
    cancel_marking();
    std::string typed(text);
    // Only a lowercase ASCII letter is raised; text that already arrived uppercase is kept as it
    // is.
    if (shift && state_.smart_options.shift_always_uppercase && typed.size() == 1 && typed[0] >= 'a' &&
        typed[0] <= 'z') {
      typed[0] = static_cast<char>(typed[0] - 'a' + 'A');
    }
    return insert_passthrough(typed);
  }

  std::size_t at = 0;
  // An undecodable character becomes U+FFFD and then takes the non-layout path.
  const char32_t c = base::next_scalar(text, at).value_or(U'\uFFFD');
  // Uppercase A-Z never feeds the composer. This path leaves any marking in place.
  if (bopomofo::is_layout_key(smart_.pending.layout, c) && !(c >= U'A' && c <= U'Z')) {
    smart_.smart_entries.clear();
    if (!bopomofo::composer_feed(smart_.pending, c)) {
      effects_.beep = true;
      return {};
    }
    // A tone completes the syllable at once; without one the syllable stays pending.
    if (smart_.pending.syllable.toned()) return complete_pending();
    return {};
  }

  cancel_marking();
  // Reached only when the layout-key test above did not take the character: on Hsu a bare "q"
  // after completed readings opens the list.
  if (state_.layout == bopomofo::BopomofoLayout::Hsu && text == "q" && smart_.pending_empty() &&
      !smart_.readings().empty()) {
    return open_list();
  }
  if (!smart_.pending_empty()) {
    // An ASCII key outside the layout cannot interrupt a half-typed syllable; other text discards
    // that syllable and goes on.
    if (is_ascii(text)) {
      effects_.beep = true;
      return {};
    }
    smart_.pending.clear();
  }
  // The layout's own punctuation key is tried before the general one, and the first one the model
  // knows is inserted. If neither is known, the character goes in as pass-through text.
  for (std::string key : {layout_punctuation_key(state_.layout, text), general_punctuation_key(text)}) {
    auto known = model_result(smart_.converter.has_words(model_, key));
    if (!known) return std::unexpected(known.error());
    if (!*known) continue;
    auto inserted = insert_reading(std::move(key));
    if (!inserted) return std::unexpected(inserted.error());
    if (!*inserted) effects_.beep = true;
    return {};
  }
  return insert_passthrough(text);
}

Result<void> SmartEditor::type_control_character(std::string_view text, const Modifiers& modifiers) {
  use_bigrams();
  const bool pending = !smart_.pending_empty();
  const auto refuse = [&] {
    // When anything is composed a refused key beeps; when nothing is, the host is left to handle
    // it.
    if (!smart_.readings().empty() || pending) effects_.beep = true;
    else effects_.handled = false;
  };
  // Command, Alt alone, and Control with Caps Lock or a pending syllable are refused; plain
  // Control and Control with Alt go on.
  if (modifiers.command || (modifiers.alt && !modifiers.control) ||
      (modifiers.control && (modifiers.caps_lock || pending))) {
    refuse();
    return {};
  }
  cancel_marking();
  const std::string key = control_list_key(text, modifiers.alt);
  auto known = model_result(smart_.converter.has_words(model_, key));
  if (!known) return std::unexpected(known.error());
  if (!*known) {
    refuse();
    return {};
  }
  auto inserted = insert_reading(key);
  if (!inserted) return std::unexpected(inserted.error());
  if (!*inserted) {
    effects_.beep = true;
    return {};
  }
  auto several = model_result(smart_.converter.has_several_words(model_, key));
  if (!several) return std::unexpected(several.error());
  // A list opens only when the key has several words.
  if (!*several || smart_.cursor == 0) return {};
  // The list is for the reading just inserted, which ends at the cursor.
  const bool at_end = state_.smart_options.candidate_cursor_at_end;
  // After inserting at reading 3 the cursor is 4, so the list is asked for position 4 with
  // candidate_cursor_at_end, and for 3 otherwise.
  return show_entries(at_end ? smart_.cursor : smart_.cursor - 1, false);
}

// Shift with an arrow, Home or End extends the marked span from its
// anchor, at most six readings either way.
void SmartEditor::mark(Key key) {
  const std::size_t count = smart_.readings().size();
  // The first Shift-arrow fixes the anchor at the cursor; later ones move only the cursor.
  if (!smart_.mark_anchor) smart_.mark_anchor = smart_.cursor;
  const std::size_t anchor = *smart_.mark_anchor;
  std::size_t target = smart_.cursor;
  switch (key) {
    case Key::Left: target = target > 0 ? target - 1 : 0; break;
    case Key::Right: target = target + 1; break;
    case Key::Home: target = 0; break;
    // Only the four arrows reach this switch, so the default case is End.
    default: target = count; break;
  }
  // The window is six readings on each side of the anchor, cut at 0 and at the reading count:
  // anchor 8 with 10 readings allows 2 to 10. std::clamp needs low not above high, which holds
  // while the anchor is not past the last reading.
  const std::size_t low = anchor > 6 ? anchor - 6 : 0;
  const std::size_t high = std::min(count, anchor + 6);
  smart_.cursor = std::clamp(target, low, high);
  smart_.smart_entries.clear();
  // Moving back onto the anchor leaves an empty span, so marking ends with a beep.
  if (smart_.cursor == anchor) {
    smart_.mark_anchor.reset();
    effects_.beep = true;
  }
}

Result<void> SmartEditor::press_key(Key key, bool shift, bool caps_lock) {
  use_bigrams();
  // Taken before any edit, to tell later whether this key emptied the composition or found it
  // already empty.
  const bool was_empty = smart_.readings().empty() && smart_.pending_empty();
  const bool arrow = key == Key::Left || key == Key::Right || key == Key::Home || key == Key::End;
  if (shift && arrow && !smart_.readings().empty() && smart_.pending_empty()) {
    mark(key);
    return {};
  }
  if (smart_.mark_anchor) {
    // These keys end marking with the cursor left at the marked end, and do nothing more.
    if (key == Key::Left || key == Key::Right || key == Key::Escape) {
      smart_.mark_anchor.reset();
      smart_.smart_entries.clear();
      return {};
    }
    if (key == Key::Return) {
      // Return keeps the span as the pending user phrase (nullopt if the walker finds none) and
      // commits nothing.
      smart_.pending_phrase = smart_marked_phrase(smart_);
      smart_.mark_anchor.reset();
      smart_.smart_entries.clear();
      return {};
    }
    // Any other key abandons the marking, returning the cursor to the anchor, and is then handled
    // as usual.
    cancel_marking();
  }

  smart_.smart_entries.clear();
  const bool pending = !smart_.pending_empty();
  const std::size_t count = smart_.readings().size();
  const bool readings = count > 0;
  const bool space_opens = state_.smart_options.space_opens_candidates && !caps_lock;
  // A default-constructed Result<void> is success; only branches that call a fallible helper
  // change it.
  Result<void> done;
  switch (key) {
    case Key::Return:
      if (pending) done = complete_pending();
      else if (readings) commit_all();
      else effects_.handled = false;
      break;
    // With nothing composed, Space is left to the host when it would open lists, and is otherwise
    // committed as a space.
    case Key::Space:
      if (pending) done = complete_pending();
      else if (readings) done = space_opens ? open_list() : insert_passthrough(" ");
      else if (space_opens) effects_.handled = false;
      else effects_.commit += ' ';
      break;
    case Key::Down:
      if (pending) done = complete_pending();
      else if (readings) done = open_list();
      else effects_.handled = false;
      break;
    case Key::Backspace:
      if (pending) {
        bopomofo::composer_backspace(smart_.pending);
      } else if (readings && smart_.cursor > 0) {
        // The reading before the cursor goes, and the cursor steps back with it: cursor 3 deletes
        // reading 2 and ends at 2.
        if (auto deleted = smart_.converter.delete_reading(model_, smart_.cursor - 1); !deleted) {
          return std::unexpected(Error(std::move(deleted.error())));
        }
        --smart_.cursor;
      } else if (readings) {
        effects_.beep = true;
      } else {
        effects_.handled = false;
      }
      // Only a Backspace that empties a composition that had content asks the host to discard it.
      if (!was_empty && smart_.readings().empty() && smart_.pending_empty()) effects_.discard_composition = true;
      break;
    case Key::Delete:
      if (pending) {
        effects_.beep = true;
      } else if (readings && smart_.cursor < count) {
        // Delete removes the reading after the cursor, and the cursor stays where it is.
        if (auto deleted = smart_.converter.delete_reading(model_, smart_.cursor); !deleted) {
          return std::unexpected(Error(std::move(deleted.error())));
        }
        if (smart_.readings().empty()) effects_.discard_composition = true;
      } else if (readings) {
        effects_.beep = true;
      } else {
        effects_.handled = false;
      }
      break;
    case Key::Escape:
      if (pending) smart_.pending.clear();
      else if (readings && state_.smart_options.clear_composing_with_escape) clear_composition();
      else if (readings) effects_.beep = true;
      else effects_.handled = false;
      break;
    case Key::Left:
    case Key::Right:
    case Key::Home:
    case Key::End: {
      if (pending) {
        effects_.beep = true;
        break;
      }
      if (!readings) {
        effects_.handled = false;
        break;
      }
      const std::size_t before = smart_.cursor;
      if (key == Key::Left) smart_.cursor = before > 0 ? before - 1 : 0;
      else if (key == Key::Right) smart_.cursor = std::min(before + 1, count);
      else if (key == Key::Home) smart_.cursor = 0;
      else smart_.cursor = count;
      // A move that cannot go further, such as Left at 0 or Right at the end, beeps.
      if (smart_.cursor == before) effects_.beep = true;
      break;
    }
    case Key::Tab:
    case Key::Up:
    case Key::PageUp:
    case Key::PageDown:
      if (pending || readings) effects_.beep = true;
      else effects_.handled = false;
      break;
  }
  if (!done) return done;
  // Clamps the cursor again in case deletions or the limit shortened the readings.
  smart_.cursor = std::min(smart_.cursor, smart_.readings().size());

  // On a touch keyboard the composition's keys also edit the text around
  // it when nothing is being composed.
  if (was_empty && !effects_.handled && state_.profile == BehaviorProfile::Touch) {
    if (key == Key::Backspace) {
      effects_.handled = true;
      effects_.delete_backward = true;
    } else if (key == Key::Space) {
      effects_.handled = true;
      effects_.commit += ' ';
    } else if (key == Key::Return) {
      effects_.handled = true;
      effects_.send_return = true;
    }
  }
  return {};
}

Result<void> SmartEditor::show_entries(std::size_t position, bool quiet) {
  auto entries = walker::candidate_entries(smart_.converter, position,
                                           state_.smart_options.candidate_cursor_at_end);
  // A single entry offers no choice, so no list opens; quiet callers also skip the beep.
  if (entries.size() < 2) {
    if (!quiet) effects_.beep = true;
    return {};
  }
  smart_.smart_entries = std::move(entries);
  return {};
}

Result<void> SmartEditor::open_list() {
  use_bigrams();
  smart_.mark_anchor.reset();
  if (!smart_.pending_empty()) {
    effects_.beep = true;
    return {};
  }
  smart_.smart_entries.clear();
  const std::size_t count = smart_.readings().size();
  if (count == 0) {
    effects_.handled = false;
    return {};
  }
  // With candidate_cursor_at_end the list is for the reading ending at the cursor, otherwise for
  // the one starting there, both kept inside the readings. With 3 readings, cursor 0 gives 1 in
  // the first case and cursor 3 gives 2 in the second.
  const std::size_t position = state_.smart_options.candidate_cursor_at_end ? std::max<std::size_t>(smart_.cursor, 1)
                                                                           : std::min(smart_.cursor, count - 1);
  return show_entries(position, false);
}

Result<void> SmartEditor::reopen_list() {
  const std::size_t count = smart_.readings().size();
  // Unlike open_list, it neither beeps nor leaves the key unhandled, and it keeps any marking.
  if (count == 0 || !smart_.pending_empty()) return {};
  const std::size_t position = state_.smart_options.candidate_cursor_at_end ? std::max<std::size_t>(smart_.cursor, 1)
                                                                           : std::min(smart_.cursor, count - 1);
  return show_entries(position, true);
}

Result<void> SmartEditor::open_candidates(std::size_t index) {
  use_bigrams();
  smart_.mark_anchor.reset();
  if (!smart_.pending_empty()) {
    effects_.beep = true;
    return {};
  }
  smart_.smart_entries.clear();
  if (index >= smart_.readings().size()) return fail("smart candidate target is outside completed readings");
  // The cursor is placed where show_entries expects it for reading `index`: index 2 gives cursor 3
  // with candidate_cursor_at_end, and 2 otherwise.
  smart_.cursor = state_.smart_options.candidate_cursor_at_end ? index + 1 : index;
  return show_entries(smart_.cursor, false);
}

Result<void> SmartEditor::choose(std::size_t index) {
  use_bigrams();
  if (index >= smart_.smart_entries.size()) return fail("smart candidate index is outside the open list");
  // The entry is copied because clear_candidate_list below empties smart_entries.
  const SmartEntry entry = smart_.smart_entries[index];
  if (!walker::pin_entry(smart_.converter, entry)) return fail("smart candidate no longer belongs to the graph");
  const SmartOptions& options = state_.smart_options;
  // With candidate_cursor_at_end and no return to the end, the cursor stays put. Otherwise it goes
  // past the chosen span: start 2 with span 2 gives 4.
  if (options.selection_returns_to_end) smart_.cursor = smart_.readings().size();
  else if (!options.candidate_cursor_at_end) smart_.cursor = entry.reading_start + entry.reading_span;
  smart_.cursor = std::min(smart_.cursor, smart_.readings().size());
  clear_candidate_list(state_);
  return {};
}

Result<void> SmartEditor::direct_text(std::string_view text) {
  use_bigrams();
  // Host text drops any half-typed syllable instead of completing it.
  smart_.pending.clear();
  smart_.smart_entries.clear();
  cancel_marking();
  if (smart_.readings().empty()) {
    effects_.commit += text;
  } else {
    // The whole text becomes one reading, whereas insert_passthrough makes one reading per scalar.
    auto inserted = insert_reading(passthrough_key(text));
    if (!inserted) return std::unexpected(inserted.error());
    if (!*inserted) effects_.beep = true;
  }
  clear_candidate_list(state_);
  return {};
}

}  // namespace ferrolune::engine
