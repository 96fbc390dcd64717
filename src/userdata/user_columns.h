// Reading the columns of stored learning rows. Every reader refuses a
// value of the wrong storage class instead of letting SQLite convert it:
// InvalidData "user text must be SQLite TEXT", "user text is not valid
// UTF-8", "user probability must be numeric" (INTEGER is widened), "user
// probability must be finite", "user frequency must be SQLite INTEGER";
// QueryFailed for a column index outside the row.
#pragma once

#include <cstdint>
#include <string>

#include "model/error.h"
#include "model/sqlite.h"

namespace ferrolune::userdata {

model::ModelResult<std::string> read_user_text(const model::Statement& row, int column);
model::ModelResult<double> read_user_double(const model::Statement& row, int column);
model::ModelResult<std::int64_t> read_user_count(const model::Statement& row, int column);

// As read_user_double, but TEXT holding a whole decimal number is read as
// that number (older user databases stored scores as text): InvalidData
// "legacy probability text is not valid UTF-8", "legacy probability text
// must be a complete number", "legacy probability must be finite".
model::ModelResult<double> read_legacy_probability(const model::Statement& row, int column);

}  // namespace ferrolune::userdata
