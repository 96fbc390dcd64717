/*
 * Drives one input session. apply_operation validates an operation, takes one read lock on the
 * model, snapshots the state and runs the operation, restoring the snapshot on any error so that a
 * failed operation changes nothing. run first reloads learning if the user data changed since the
 * last read, which can cancel a choice made on a list that changed. It then dispatches, refreshes
 * the display and writes queued learning changes back, retrying once. The other accessors report
 * the composition, cursor, segments and codes, branching on the current method.
 */
#include "engine/input_session.h"

#include <utility>

#include "base/utf8.h"
#include "bopomofo/reading_codec.h"
#include "engine/full_width.h"
#include "engine/operation_checks.h"
#include "engine/table_host.h"
#include "smart/preloaded_rows.h"
#include "userdata/learning_store.h"
#include "userdata/user_schema.h"

namespace ferrolune::engine {

namespace {

// What the user is looking at when choosing; if another writer's change
// alters it, a pending choice must not be applied to the new list.
struct ViewSignature {
  std::vector<std::string> candidates;
  std::vector<SmartEntry> smart_entries;
  std::size_t page = 0;
  std::size_t highlight = 0;
  std::size_t page_size = 0;
  std::optional<std::size_t> mark_anchor;
  // Defaulted equality compares every field, so any change to the list, entries, page, highlight,
  // page size or mark counts as a changed view.
  friend bool operator==(const ViewSignature&, const ViewSignature&) = default;
};

ViewSignature view_signature(const SessionState& state) {
  return {state.candidates, state.smart.smart_entries, state.page, state.highlight, state.page_size,
          state.smart.mark_anchor};
}

// The operations that can pick from an open list; only these are cancelled when a reload changes
// the list.
bool is_choice(const InputOperation& operation) {
  return std::holds_alternative<op::Character>(operation) ||
         std::holds_alternative<op::KeyPress>(operation) ||
         std::holds_alternative<op::Select>(operation) ||
         std::holds_alternative<op::Page>(operation) ||
         std::holds_alternative<op::MoveHighlight>(operation);
}

}  // namespace

// Copies the configured method, layout, options and learning into the state, and starts both
// composers on the configured layout. A null filter is replaced by an accept-all filter before the
// converter is built on it.
InputSession::InputSession(SessionResources resources, std::string model_path,
                           std::shared_ptr<const table::CandidateFilter> filter)
    : resources_(std::move(resources)), model_path_(std::move(model_path)), filter_(std::move(filter)) {
  const SessionConfig& config = resources_.config;
  state_.method = config.method;
  state_.layout = config.layout;
  state_.profile = config.profile;
  state_.behaviors = config.behaviors;
  state_.smart_options = config.smart;
  state_.learning_options = config.learning;
  state_.cangjie_options = config.cangjie;
  state_.simplex_options = config.simplex;
  state_.traditional_selection_keys = config.traditional_selection_keys;
  state_.table_selection_keys = config.table_selection_keys;
  state_.smart.pending.layout = config.layout;
  state_.traditional.layout = config.layout;
  state_.learning = resources_.learning;
  if (!filter_) filter_ = table::CandidateFilter::accept_all();
  state_.smart.converter = walker::SmartConverter(filter_);
  preload_smart_rows();
  state_.smart.converter.set_use_bigrams(config.smart.use_bigrams);
}

// Only Smart Mandarin reads the syllables' rows; the other methods never
// wait for them.
void InputSession::preload_smart_rows() {
  auto& language_model = state_.smart.converter.language_model();
  // Reads ahead at most once; SetMethod calls this again when a session switches to Smart later.
  if (state_.method != InputMethod::Smart || language_model.has_read_ahead()) return;
  language_model.use_read_ahead(smart::read_ahead(resources_.model));
}

Result<std::unique_ptr<InputSession>> InputSession::create(
    SessionResources resources, std::string model_path,
    std::shared_ptr<const table::CandidateFilter> filter) {
  std::unique_ptr<InputSession> session(
      new InputSession(std::move(resources), std::move(model_path), std::move(filter)));
  // The page size and the converter are set up before the first display, and either failure makes
  // create fail.
  if (auto sized = session->reset_page_size(); !sized) return std::unexpected(sized.error());
  if (auto configured = session->reconfigure_smart(); !configured) return std::unexpected(configured.error());
  session->refresh_display();
  return session;
}

Result<Effects> InputSession::apply_operation(const InputOperation& operation) {
  // An invalid operation is rejected before any state is touched.
  if (auto valid = check_input_operation(operation); !valid) return std::unexpected(valid.error());
  // Every model query of the operation reads under one lock of the file.
  const model::ReadScope reading(resources_.model.connection());
  // Snapshot for rollback: if run fails, the state returns to this copy and the partial effects
  // are not returned.
  SessionState saved = state_;
  effects_ = Effects{};
  if (auto done = run(operation); !done) {
    state_ = std::move(saved);
    return std::unexpected(done.error());
  }
  return std::move(effects_);
}

Result<void> InputSession::run(const InputOperation& operation) {
  auto fresh = check_learning_freshness(operation);
  if (!fresh) return std::unexpected(fresh.error());
  // A cancelled choice skips dispatch, but the display is still refreshed and learning still
  // written.
  if (*fresh) {
    if (auto dispatched = dispatch(operation); !dispatched) return dispatched;
    if (auto phrase = apply_pending_phrase(); !phrase) return phrase;
  }
  // The display is refreshed after dispatch so it shows the operation's result. The converter's
  // learning changes are gathered after that and written with the rest.
  if (auto shown = refresh_table_display(); !shown) return shown;
  refresh_display();
  for (auto& change : state_.smart.converter.take_learning_changes()) {
    state_.pending_changes.push_back(std::move(change));
  }
  if (auto committed = commit_learning(); !committed) return committed;
  // Full-width conversion is applied here to the whole commit of the operation.
  if (state_.full_width) effects_.commit = to_full_width(effects_.commit);
  return {};
}

// Returns whether the operation may go on; false when a list the user was
// choosing from changed under them.
Result<bool> InputSession::check_learning_freshness(const InputOperation& operation) {
  auto metadata = userdata::read_user_metadata(resources_.user.connection());
  if (!metadata) return std::unexpected(Error(metadata.error()));
  const userdata::LearningState& current = *state_.learning;
  // reload_pending is set after this session's own writes, so the next operation reloads even when
  // generation and revision match.
  if (!state_.reload_pending && metadata->generation == current.generation &&
      metadata->revision == current.revision) {
    return true;
  }
  // The view, candidates, page and highlight are saved so that the position can be restored after
  // the reload and a changed list can be detected.
  const ViewSignature before = view_signature(state_);
  const bool list_open = !state_.candidates.empty() || state_.smart.mark_anchor.has_value();
  const std::vector<std::string> old_candidates = state_.candidates;
  const std::size_t page = state_.page;
  const std::size_t highlight = state_.highlight;

  auto refreshed = userdata::refresh_learning(resources_.user.connection());
  if (!refreshed) return std::unexpected(Error(refreshed.error()));
  state_.learning = std::make_shared<const userdata::LearningState>(std::move(*refreshed));
  state_.reload_pending = false;
  if (auto configured = reconfigure_smart(); !configured) return std::unexpected(configured.error());
  // Reconfiguring can clear the Smart entries while a list is still shown; the editor then reopens
  // that list from the new learning.
  if (state_.method == InputMethod::Smart && !state_.candidates.empty() && state_.smart.smart_entries.empty()) {
    if (auto reopened = smart_editor().reopen_list(); !reopened) return std::unexpected(reopened.error());
  }

  const bool table = state_.method == InputMethod::Cangjie || state_.method == InputMethod::Simplex;
  // A table list that was open is queried again under the new learning.
  if (table && !old_candidates.empty()) {
    TableHost host(*this);
    if (auto requeried = TableTyping(host).requery(); !requeried) return std::unexpected(requeried.error());
  }
  refresh_display();
  // If the list comes back identical, the user's page and highlight are kept; a highlight on page
  // 2 survives a reload that changed nothing visible.
  if (state_.candidates == old_candidates) {
    state_.page = page;
    state_.highlight = highlight;
  }
  // A choice on a list that changed is not applied: the list and Smart mark close, and the
  // operation ends as handled with a beep.
  if (list_open && !(view_signature(state_) == before) && is_choice(operation)) {
    clear_candidate_list();
    state_.smart.mark_anchor.reset();
    state_.smart.pending_phrase.reset();
    effects_.handled = true;
    effects_.beep = true;
    return false;
  }
  return true;
}

Result<void> InputSession::commit_learning() {
  // The queue is taken so each change is written once; write_requested forces a write even with no
  // changes, as after an import.
  std::vector<userdata::LearningChange> changes = std::move(state_.pending_changes);
  state_.pending_changes.clear();
  const bool requested = std::exchange(state_.write_requested, false);
  if (changes.empty() && !requested) return {};
  bool all_cache = true;
  for (const auto& change : changes) all_cache = all_cache && userdata::is_cache_change(change);

  std::shared_ptr<const userdata::LearningState> base = state_.learning;
  // Up to two attempts. Each applies the changes locally, refreshes the view and then writes
  // against base's generation. An Applied status ends the loop, and a batch of cache changes only
  // is accepted whatever the status. Otherwise the stored state becomes the base for one more try,
  // and a second miss fails.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto applied = userdata::apply_learning_changes(*base, changes);
    if (!applied) return std::unexpected(Error(applied.error()));
    state_.learning = std::make_shared<const userdata::LearningState>(std::move(*applied));
    if (auto configured = reconfigure_smart(); !configured) return configured;
    refresh_display();

    auto written = userdata::write_learning_changes(resources_.user.connection(), base->generation, changes);
    if (!written) return std::unexpected(Error(written.error()));
    auto stored = std::make_shared<const userdata::LearningState>(std::move(written->state));
    state_.learning = stored;
    // Makes the next operation reload from the store, so it sees the state as written.
    state_.reload_pending = true;
    if (written->status == userdata::WriteStatus::Applied) return {};
    if (all_cache) return {};
    base = stored;
  }
  return fail(model::ModelErrorKind::QueryFailed,
              "user data changed during dictionary edit; retry the operation");
}

Result<void> InputSession::reconfigure_smart() {
  auto changed = state_.smart.converter.reconfigure(resources_.model, state_.learning, state_.learning_options);
  if (!changed) return std::unexpected(Error(std::move(changed.error())));
  // A changed converter makes the cached Smart entries stale, so they are cleared.
  if (*changed) state_.smart.smart_entries.clear();
  return {};
}

// Reloads learning unconditionally, reconfigures the converter and returns the new state; unlike
// check_learning_freshness, it leaves the list and the view alone.
Result<std::shared_ptr<const userdata::LearningState>> InputSession::refreshed_learning() {
  auto refreshed = userdata::refresh_learning(resources_.user.connection());
  if (!refreshed) return std::unexpected(Error(refreshed.error()));
  auto shared = std::make_shared<const userdata::LearningState>(std::move(*refreshed));
  state_.learning = shared;
  state_.reload_pending = false;
  if (auto configured = reconfigure_smart(); !configured) return std::unexpected(configured.error());
  return shared;
}

void InputSession::refresh_display() {
  if (state_.method == InputMethod::Smart) {
    // Smart candidates are the texts of its entries; a list that differs from the shown one resets
    // page and highlight to the top.
    std::vector<std::string> texts;
    texts.reserve(state_.smart.smart_entries.size());
    for (const SmartEntry& entry : state_.smart.smart_entries) texts.push_back(entry.text);
    if (texts != state_.candidates) {
      state_.page = 0;
      state_.highlight = 0;
    }
    state_.candidates = std::move(texts);
    state_.display_text = visible_text();
    // The page size follows the selection keys when they can be read; an error or an empty key
    // string keeps the old size.
    if (auto keys = selection_keys(); keys && !keys->empty()) state_.page_size = keys->size();
    return;
  }
  // Other methods show a list preview first, else the table code display for table methods, else
  // the phonetic composer.
  if (state_.list_preview) {
    state_.display_text = *state_.list_preview;
  } else if (state_.method == InputMethod::Cangjie || state_.method == InputMethod::Simplex) {
    state_.display_text = state_.table_code_display;
  } else {
    state_.display_text = bopomofo::composer_text(state_.traditional);
  }
}

std::string InputSession::composition() const {
  if (state_.method != InputMethod::Smart) return state_.display_text;
  return walker::composed_text(state_.smart.converter);
}

std::string InputSession::visible_text() const {
  if (state_.method != InputMethod::Smart) return state_.display_text;
  return smart_visible_text(state_.smart);
}

std::size_t InputSession::cursor() const {
  if (state_.method == InputMethod::Smart) return smart_cursor(state_.smart);
  // Outside Smart Mandarin the cursor always sits at the end of the display text, counted in
  // Unicode scalars.
  return base::scalar_count(state_.display_text);
}

std::vector<walker::Segment> InputSession::segments() const {
  if (state_.method != InputMethod::Smart) return {};
  return state_.smart.converter.segments();
}

std::optional<MarkedPhrase> InputSession::marked_phrase() const {
  if (state_.method != InputMethod::Smart) return std::nullopt;
  return smart_marked_phrase(state_.smart);
}

std::string InputSession::reading() const {
  if (state_.method == InputMethod::Smart) return bopomofo::composer_text(state_.smart.pending);
  return state_.display_text;
}

std::string InputSession::phonetic() const {
  if (state_.method == InputMethod::Smart) return bopomofo::composer_text(state_.smart.pending);
  return bopomofo::composer_text(state_.traditional);
}

std::string InputSession::code() const {
  if (state_.method == InputMethod::Traditional) {
    // A Traditional session with no syllable has no code; the other methods return table_code.
    if (state_.traditional.syllable.value == 0) return {};
    return bopomofo::syllable_qstring(state_.traditional.syllable);
  }
  return state_.table_code;
}

std::size_t InputSession::page_count() const noexcept {
  if (state_.candidates.empty()) return 0;
  // Ceiling division: 10 candidates at page_size 9 make 2 pages. page_size must be nonzero, which
  // reset_page_size ensures.
  return (state_.candidates.size() + state_.page_size - 1) / state_.page_size;
}

}  // namespace ferrolune::engine
