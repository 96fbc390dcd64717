// Importing learned data from another database file: a user database of
// the older layout (application id 0: any of user_unigrams,
// user_candidate_override_cache, user_bigram_cache and user_frequency, with
// scores that may be stored as text), or a second user database of the
// current format. The source is opened read-only and never written; a
// source that a crashed writer left with an unfinished transaction is
// refused rather than recovered. The import merges the source's phrases and
// replaces the caches and counts that the source carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "model/sqlite.h"
#include "userdata/learning_change.h"
#include "userdata/learning_state.h"

namespace ferrolune::userdata {

// Which of the older layout's cache and count tables a source has.
struct LegacyTables {
  bool overrides = false;
  bool bigrams = false;
  bool frequency = false;
};

// The learned data of a source, read on `source` inside the caller's
// transaction. `method` ("cangjie" or "simplex") names the table method of
// the older user_frequency rows. The older layout's state has counters 0
// and is not held to the cache capacity (the import keeps the newest).
model::ModelResult<LearningState> read_legacy_source(const model::Connection& source,
                                                     std::optional<std::string_view> method);

// The changes of an import, resets first.
std::vector<LearningChange> legacy_import_changes(std::int64_t application_id,
                                                  const LegacyTables& tables,
                                                  std::optional<std::string_view> method,
                                                  const LearningState& state);

// The whole import of the file at `path`: the path checks (against the
// session's user database `destination`, when it has a file, and against
// the model), the read-only opening and the reading, and the changes with
// their records checked.
model::ModelResult<std::vector<LearningChange>> read_legacy_import(
    std::string_view path, std::optional<std::string_view> method,
    std::optional<std::string_view> destination, std::string_view model_path);

}  // namespace ferrolune::userdata
