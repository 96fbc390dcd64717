// Cangjie and Simplex typing. The user types shape-code radicals; the code
// collects in `table_code` and is looked up in the method's dictionary
// table (wildcards, the punctuation table, the session's filter, prefix
// completion), either when the user asks (Space, Enter, an end key, the
// maximum length) or, in real-time mode, after every key. A query with
// one candidate that the user asked for is committed at once; otherwise
// the candidates open as the list, the user's most chosen exact matches
// of that code first.
//
// The rules reach the session only through TableTypingHost: its state
// (the code, the list fields, the settings and learned data they read),
// its effects, the model with its shared TableIndex, and the shared list
// helpers. Every lookup failure fails the operation; refusals are beeps.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/options.h"
#include "engine/effects.h"
#include "engine/input_operation.h"
#include "engine/session_state.h"
#include "model/error.h"
#include "model/model_database.h"
#include "table/candidate_filter.h"
#include "table/table_index.h"

namespace ferrolune::engine {

class TableTypingHost {
 public:
  virtual ~TableTypingHost() = default;
  virtual SessionState& state() = 0;
  virtual Effects& effects() = 0;
  virtual const model::ModelDatabase& model() const = 0;
  virtual const table::TableIndex& index() = 0;
  virtual std::shared_ptr<const table::CandidateFilter> filter() const = 0;
  virtual TableOptions effective_table_options() const = 0;
  virtual Result<std::string> selection_keys() const = 0;
  virtual bool is_composition_empty() const = 0;
  virtual void clear_candidate_list() = 0;
  virtual void drop_composition() = 0;
  virtual void commit_text(std::string_view text) = 0;
  virtual Result<void> select_candidate(std::size_t absolute) = 0;
};

class TableTyping {
 public:
  explicit TableTyping(TableTypingHost& host) : host_(host) {}

  // A typed character that the modes and the selection keys left over.
  Result<void> character(std::string_view text);
  // A named key without Control, Alt or Command while no list is open and
  // something is typed (an empty composition treats keys as every method does).
  Result<void> key(Key key);
  // Backspace, also with a list open (the list closes first).
  Result<void> backspace();
  // The query again after the learned data changed under an open list, in
  // its real-time form (no commit, no beep).
  Result<void> requery();
  // The code with each radical shown by its key name.
  Result<std::string> code_display();

 private:
  Result<void> query(bool explicit_query);

  TableTypingHost& host_;
};

}  // namespace ferrolune::engine
