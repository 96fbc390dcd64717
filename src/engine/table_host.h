// InputSession::TableHost: lends the session to the Cangjie and Simplex
// rules of table_typing.h. Only the session's own files include this.
#pragma once

#include "engine/input_session.h"
#include "engine/table_typing.h"

namespace ferrolune::engine {

// Every override forwards to the session member with the same role. The host holds a reference, so
// it must not outlive the session, and the table rules' changes land directly in the session's
// state and effects.
class InputSession::TableHost final : public TableTypingHost {
 public:
  explicit TableHost(InputSession& session) : session_(session) {}

  SessionState& state() override { return session_.state_; }
  Effects& effects() override { return session_.effects_; }
  const model::ModelDatabase& model() const override { return session_.resources_.model; }
  // The session builds its shared table index on the first call to table_index() and reuses it
  // afterwards.
  const table::TableIndex& index() override { return session_.table_index(); }
  std::shared_ptr<const table::CandidateFilter> filter() const override { return session_.filter_; }
  TableOptions effective_table_options() const override { return session_.effective_table_options(); }
  Result<std::string> selection_keys() const override { return session_.selection_keys(); }
  bool is_composition_empty() const override { return session_.is_composition_empty(); }
  void clear_candidate_list() override { session_.clear_candidate_list(); }
  void drop_composition() override { session_.drop_composition(); }
  void commit_text(std::string_view text) override { session_.commit_text(text); }
  // The index is absolute across pages, as the table rules compute it from page * page_size +
  // highlight.
  Result<void> select_candidate(std::size_t absolute) override { return session_.select_candidate(absolute); }

 private:
  InputSession& session_;
};

}  // namespace ferrolune::engine
