// Routing of each operation to its behaviour.
#include <type_traits>

#include "engine/input_session.h"
#include "userdata/archive_import.h"

namespace ferrolune::engine {

namespace {

// Merges the lambdas below into one visitor, so each operation type finds its own handler by
// overload.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool is_table_method(InputMethod method) {
  return method == InputMethod::Cangjie || method == InputMethod::Simplex;
}

}  // namespace

// Each alternative of InputOperation needs a handler here, or std::visit does not compile.
// Handlers change only state and effects_; run refreshes the display and writes learning
// afterwards.
Result<void> InputSession::dispatch(const InputOperation& operation) {
  return std::visit(
      Overloaded{
          [&](const op::Character& character) { return on_character(character); },
          [&](const op::DirectText& direct) -> Result<void> {
            // Smart Mandarin hands the text to its editor; the other methods drop the composition
            // and commit the text unchanged.
            if (state_.method == InputMethod::Smart) return smart_editor().direct_text(direct.text);
            drop_composition();
            effects_.commit += direct.text;
            return {};
          },
          [&](const op::KeyPress& key) { return on_key(key); },
          [&](const op::Select& select) -> Result<void> {
            // Select carries an index on the current page: index 2 on page 1 with page_size 9
            // becomes absolute index 11.
            if (select.index >= state_.page_size) return fail("candidate index is not page-local");
            return select_candidate(state_.page * state_.page_size + select.index);
          },
          [&](const op::Page& page) -> Result<void> {
            move_page(page.delta);
            return {};
          },
          [&](const op::MoveHighlight& move) -> Result<void> {
            move_highlight(move.delta);
            return {};
          },
          [&](const op::SetMethod& set) -> Result<void> {
            if (set.method == state_.method) return {};
            // The old method's composition is committed before the switch. Then Smart rows are
            // read ahead if needed, and the page size follows the new method's keys.
            flush_composition();
            state_.method = set.method;
            preload_smart_rows();
            return reset_page_size();
          },
          [&](const op::SetLayout& set) -> Result<void> {
            if (set.layout == state_.layout) return {};
            flush_composition();
            state_.layout = set.layout;
            // Both composers are emptied and set to the new layout, and the Smart mark and entries
            // are cleared too. Selection keys depend on the layout, so the page size is
            // recomputed.
            state_.traditional.clear();
            state_.traditional.layout = set.layout;
            state_.smart.pending.clear();
            state_.smart.pending.layout = set.layout;
            state_.smart.mark_anchor.reset();
            state_.smart.smart_entries.clear();
            return reset_page_size();
          },
          [&](const op::SetProfile& set) -> Result<void> {
            state_.profile = set.profile;
            return {};
          },
          [&](const op::SetTableOptions& set) -> Result<void> {
            // Only a change to the active method flushes its composition. The options are
            // normalised as in effective_table_options before they are stored.
            if (set.method == state_.method) flush_composition();
            TableOptions options = set.options;
            if (options.realtime) options.clear_on_error = false;
            if (set.method == InputMethod::Simplex) options.prefix = false;
            (set.method == InputMethod::Simplex ? state_.simplex_options : state_.cangjie_options) = options;
            return {};
          },
          [&](const op::SetBehaviors& set) -> Result<void> {
            state_.behaviors = set.behaviors;
            return {};
          },
          [&](const op::SetSmartOptions& set) -> Result<void> {
            // Cached Smart entries are cleared along with the new bigram setting, and an open
            // Smart list is closed.
            state_.smart.converter.set_use_bigrams(set.options.use_bigrams);
            state_.smart.smart_entries.clear();
            state_.smart_options = set.options;
            if (state_.method == InputMethod::Smart) clear_candidate_list();
            return {};
          },
          [&](const op::OpenCandidates& open) -> Result<void> {
            if (state_.method != InputMethod::Smart) return fail("open_candidates requires Smart Mandarin");
            // The target must be a completed reading; any list is closed before the editor opens a
            // new one.
            if (open.index >= state_.smart.readings().size()) {
              return fail("candidate target is outside completed readings");
            }
            clear_candidate_list();
            return smart_editor().open_candidates(static_cast<std::size_t>(open.index));
          },
          [&](const op::CloseCandidates&) -> Result<void> {
            if (state_.method != InputMethod::Smart) return fail("close_candidates requires Smart Mandarin");
            clear_candidate_list();
            return {};
          },
          [&](const op::SetLearningOptions& set) -> Result<void> {
            state_.learning_options = set.options;
            // New learning options reconfigure the converter before an open list is closed.
            if (auto configured = reconfigure_smart(); !configured) return configured;
            clear_candidate_list();
            return {};
          },
          [&](const op::AddUserPhrase& add) { return add_user_phrase(add); },
          [&](const op::UpdateUserPhrase& update) { return update_user_phrase(update); },
          [&](const op::RemoveUserPhrase& remove) -> Result<void> {
            // Query and text must be nonempty and free of NUL bytes; the delete is only queued
            // here.
            const auto usable = [](const std::string& text) {
              return !text.empty() && text.find('\0') == std::string::npos;
            };
            if (!usable(remove.qstring) || !usable(remove.text)) {
              return fail("phrase query and text must be nonempty without NUL");
            }
            state_.pending_changes.emplace_back(userdata::change::PhraseDelete{remove.qstring, remove.text});
            clear_candidate_list();
            return {};
          },
          [&](const op::ReplaceUserPhrases& replace) { return replace_user_phrases(replace); },
          [&](const op::ResetLearning&) -> Result<void> {
            state_.pending_changes.emplace_back(userdata::change::ResetAllLearning{});
            clear_candidate_list();
            return {};
          },
          [&](const op::ResetMethodLearning& reset) { return reset_method_learning(reset.method); },
          [&](const op::SaveLearning&) -> Result<void> { return {}; },
          [&](const op::ImportLegacyUserData& import) { return import_legacy_user_data(import); },
          [&](const op::ImportUserData& import) -> Result<void> {
            // An archive that fails to convert adds nothing. write_requested makes commit_learning
            // write even when the archive yields no changes.
            auto changes = userdata::archive_to_changes(import.archive);
            if (!changes) return std::unexpected(Error(changes.error()));
            for (auto& change : *changes) state_.pending_changes.push_back(std::move(change));
            state_.write_requested = true;
            clear_candidate_list();
            return {};
          },
          [&](const op::SetCursor& set) -> Result<void> {
            const SmartComposition& smart = state_.smart;
            // The cursor may sit at any completed-reading boundary, the end included, but only
            // while no reading is pending.
            if (state_.method != InputMethod::Smart || set.index > smart.readings().size() ||
                !smart.pending_empty()) {
              return fail("cursor is outside the completed reading range");
            }
            state_.smart.cursor = static_cast<std::size_t>(set.index);
            state_.smart.mark_anchor.reset();
            state_.smart.smart_entries.clear();
            clear_candidate_list();
            return {};
          },
          [&](const op::SetEnglish& set) -> Result<void> {
            if (set.enabled == state_.english) return {};
            // Flushes only when the mode really changes; ToggleEnglish below always flushes.
            flush_composition();
            state_.english = set.enabled;
            return {};
          },
          [&](const op::SetFullWidth& set) -> Result<void> {
            // Affects only later commits; the current composition stays as it is.
            state_.full_width = set.enabled;
            return {};
          },
          [&](const op::ToggleFullWidth&) -> Result<void> {
            state_.full_width = !state_.full_width;
            return {};
          },
          [&](const op::ToggleEnglish&) -> Result<void> {
            flush_composition();
            state_.english = !state_.english;
            return {};
          },
          [&](const op::FinishComposition& finish) { return on_finish_composition(finish); },
          [&](const op::Finish&) -> Result<void> {
            flush_composition();
            return {};
          },
          [&](const op::Reset&) -> Result<void> {
            drop_composition();
            return {};
          },
      },
      operation);
}

// Smart Mandarin may first complete its pending reading, then commits everything. Table methods
// may discard the code outright. Otherwise the highlighted candidate is committed when asked for
// and a list is open, or else the composition is flushed.
Result<void> InputSession::on_finish_composition(const op::FinishComposition& finish) {
  if (state_.method == InputMethod::Smart) {
    if (finish.complete_reading) {
      if (auto completed = smart_editor().complete_pending(); !completed) return completed;
    }
    flush_composition();
    return {};
  }
  if (is_table_method(state_.method) && finish.discard_table_code) {
    drop_composition();
    return {};
  }
  if (finish.select_highlighted_candidate && !state_.candidates.empty()) {
    // Uses the same page-local to absolute mapping as Select. The text is copied because
    // commit_text clears the list.
    const std::size_t index = state_.page * state_.page_size + state_.highlight;
    if (index >= state_.candidates.size()) return fail("candidate index is outside the list");
    const std::string chosen = state_.candidates[index];
    commit_text(chosen);
    return {};
  }
  flush_composition();
  return {};
}

}  // namespace ferrolune::engine
