// The operations that edit user phrases and reset learned data. They only
// queue learning changes; the end of the operation applies and writes them.
#include <algorithm>

#include "bopomofo/reading_codec.h"
#include "engine/input_session.h"
#include "table/dictionary_queries.h"
#include "userdata/legacy_import.h"

namespace ferrolune::engine {

namespace {

namespace change = userdata::change;

// Turns the reading codec's check of a phrase's text against its reading key into a Result<void>
// that callers can return as it stands.
Result<void> check_phrase_key(std::string_view text, std::string_view qstring) {
  if (auto valid = bopomofo::validate_phrase_key(text, qstring); !valid) return fail(valid.error());
  return {};
}

}  // namespace

// A phrase exists when the learned phrases hold the same key and text, or when the model's
// unigrams for that key include the text. The learned list is searched first, so a match there
// needs no model query, and a failing model query fails the whole check.
Result<bool> InputSession::phrase_exists(std::string_view qstring, std::string_view text) const {
  const auto& phrases = state_.learning->phrases;
  if (std::any_of(phrases.begin(), phrases.end(),
                  [&](const model::Unigram& p) { return p.qstring == qstring && p.current == text; })) {
    return true;
  }
  auto unigrams = table::query_unigrams(resources_.model, qstring);
  if (!unigrams) return std::unexpected(Error(unigrams.error()));
  return std::any_of(unigrams->begin(), unigrams->end(),
                     [&](const model::Unigram& u) { return u.current == text; });
}

// A new phrase gets the model's largest unigram probability, so it can rank as high as any model
// word, and the backoff of the most probable unigram stored under the key "*". If "*" has no
// unigrams, the backoff stays 0.0.
Result<model::Unigram> InputSession::new_phrase(std::string qstring, std::string text) const {
  auto maximum = table::max_unigram_probability(resources_.model);
  if (!maximum) return std::unexpected(Error(maximum.error()));
  auto defaults = table::query_unigrams(resources_.model, "*");
  if (!defaults) return std::unexpected(Error(defaults.error()));
  double backoff = 0.0;
  const model::Unigram* best = nullptr;
  // Strict greater-than keeps the first of several equally probable entries; for probabilities -3
  // and -1, best ends on the -1 entry.
  for (const model::Unigram& unigram : *defaults) {
    if (!best || unigram.probability > best->probability) best = &unigram;
  }
  if (best) backoff = best->backoff;
  return model::Unigram{std::move(qstring), std::move(text), *maximum, backoff};
}

// Adding a phrase that is already in the learned data or the model succeeds without queuing
// anything. Otherwise one upsert is queued and the open list is cleared, because its entries were
// read before the change.
Result<void> InputSession::add_user_phrase(const op::AddUserPhrase& add) {
  if (auto valid = check_phrase_key(add.text, add.qstring); !valid) return valid;
  auto exists = phrase_exists(add.qstring, add.text);
  if (!exists) return std::unexpected(exists.error());
  if (*exists) return {};
  auto phrase = new_phrase(add.qstring, add.text);
  if (!phrase) return std::unexpected(phrase.error());
  state_.pending_changes.emplace_back(change::PhraseUpsert{std::move(*phrase)});
  clear_candidate_list();
  return {};
}

// Only a learned phrase can be edited; a word that exists only in the model fails with "user
// phrase does not exist".
Result<void> InputSession::update_user_phrase(const op::UpdateUserPhrase& update) {
  const auto& phrases = state_.learning->phrases;
  const bool is_user_phrase = std::any_of(phrases.begin(), phrases.end(), [&](const model::Unigram& p) {
    return p.qstring == update.qstring && p.current == update.text;
  });
  if (!is_user_phrase) return fail("user phrase does not exist");
  if (auto valid = check_phrase_key(update.new_text, update.new_qstring); !valid) return valid;
  // This comes before phrase_exists, because the unchanged phrase would find itself and be refused
  // as already existing.
  if (update.new_qstring == update.qstring && update.new_text == update.text) return {};
  auto exists = phrase_exists(update.new_qstring, update.new_text);
  if (!exists) return std::unexpected(exists.error());
  if (*exists) return fail("replacement phrase already exists");
  auto phrase = new_phrase(update.new_qstring, update.new_text);
  if (!phrase) return std::unexpected(phrase.error());
  // The delete of the old key and text is queued before the upsert of the new phrase.
  state_.pending_changes.emplace_back(change::PhraseDelete{update.qstring, update.text});
  state_.pending_changes.emplace_back(change::PhraseUpsert{std::move(*phrase)});
  clear_candidate_list();
  return {};
}

// The whole new list is validated before anything is queued, so a bad list leaves the queue
// untouched. When the list differs, every current phrase gets a delete and then every new one an
// upsert, so phrases that are in both lists are deleted and added again.
Result<void> InputSession::replace_user_phrases(const op::ReplaceUserPhrases& replace) {
  userdata::LearningState candidate;
  candidate.phrases = replace.phrases;
  if (auto valid = userdata::validate_learning_state(candidate); !valid) {
    return std::unexpected(Error(valid.error()));
  }
  if (replace.phrases == state_.learning->phrases) return {};
  for (const model::Unigram& phrase : state_.learning->phrases) {
    state_.pending_changes.emplace_back(change::PhraseDelete{phrase.qstring, phrase.current});
  }
  for (const model::Unigram& phrase : replace.phrases) {
    state_.pending_changes.emplace_back(change::PhraseUpsert{phrase});
  }
  clear_candidate_list();
  return {};
}

// Traditional Bopomofo fails. Smart queues a reset of its learning, and the table methods queue a
// reset under the method's name. The list is cleared only when the reset method is the session's
// current one.
Result<void> InputSession::reset_method_learning(InputMethod method) {
  switch (method) {
    case InputMethod::Traditional: return fail("Traditional Bopomofo has no learned data");
    case InputMethod::Smart: state_.pending_changes.emplace_back(change::ResetSmartLearning{}); break;
    case InputMethod::Cangjie:
    case InputMethod::Simplex:
      state_.pending_changes.emplace_back(change::ResetTableMethod{method_name(method)});
      break;
  }
  if (method == state_.method) clear_candidate_list();
  return {};
}

// A destination is passed only when the user database is not in memory and the configuration names
// its path. The changes that were read are appended in order, and a failed read queues nothing.
Result<void> InputSession::import_legacy_user_data(const op::ImportLegacyUserData& import) {
  std::optional<std::string_view> method;
  if (import.method) {
    if (*import.method != InputMethod::Cangjie && *import.method != InputMethod::Simplex) {
      return fail("legacy table import requires Cangjie or Simplex");
    }
    method = method_name(*import.method);
  }
  std::optional<std::string_view> destination;
  if (!resources_.user.in_memory() && resources_.config.user_database) {
    destination = *resources_.config.user_database;
  }
  auto changes = userdata::read_legacy_import(import.path, method, destination, model_path_);
  if (!changes) return std::unexpected(Error(changes.error()));
  for (auto& change : *changes) state_.pending_changes.push_back(std::move(change));
  clear_candidate_list();
  return {};
}

// The phrase marked in Smart Mandarin is taken out of the state before it is checked, so it is
// used only once. A phrase that already exists only sets feedback with false; a new one queues an
// insert-if-absent and sets feedback with true.
Result<void> InputSession::apply_pending_phrase() {
  if (!state_.smart.pending_phrase) return {};
  MarkedPhrase marked = std::move(*state_.smart.pending_phrase);
  state_.smart.pending_phrase.reset();
  auto exists = phrase_exists(marked.qstring, marked.text);
  if (!exists) return std::unexpected(exists.error());
  if (*exists) {
    effects_.phrase_feedback = PhraseFeedback{marked.text, false};
    return {};
  }
  auto phrase = new_phrase(marked.qstring, marked.text);
  if (!phrase) return std::unexpected(phrase.error());
  state_.pending_changes.emplace_back(change::PhraseInsertIfAbsent{std::move(*phrase)});
  effects_.phrase_feedback = PhraseFeedback{marked.text, true};
  return {};
}

}  // namespace ferrolune::engine
