// The key columns whose gaps the row memos learn: the reading keys of
// `unigrams` and of the phonetic dictionary, and the pair keys of
// `bigrams`. A gap is only sound when SQLite orders the column's keys as
// bytes (TEXT affinity, BINARY collation, a UTF-8 database), which
// `compares_as_bytes` checks; `next_key` asks for the smallest key after
// a given one in that order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/model_database.h"

namespace ferrolune::smart {

enum class KeyColumn { Unigrams, Dictionary, Bigrams };

bool compares_as_bytes(const model::ModelDatabase& model, KeyColumn column);

// The column's smallest key after `key`: the key, nullopt when there is
// none after it, or an error when the lookup failed (nothing is known).
struct NextKey {
  bool known = false;
  std::optional<std::string> key;
};
NextKey next_key(const model::ModelDatabase& model, KeyColumn column, std::string_view key);

}  // namespace ferrolune::smart
