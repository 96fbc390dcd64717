/*
 * Reads typed values from the current row of a stepped SQLite statement and refuses any storage
 * class other than the expected one rather than letting SQLite convert it. Each public reader
 * checks the column index first, then the storage class, then the value itself (valid UTF-8, a
 * finite number). The legacy reader hands every non-TEXT value to the numeric reader and parses
 * TEXT itself with std::from_chars, so the number it reads never depends on the locale.
 */
#include "userdata/user_columns.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "base/utf8.h"

namespace ferrolune::userdata {

namespace {

using model::ModelErrorKind;
using model::ModelResult;
using model::model_failure;
using model::Statement;

std::unexpected<model::ModelError> invalid_data(std::string detail) {
  return model_failure(ModelErrorKind::InvalidData, std::move(detail));
}

// An index outside the row is reported as QueryFailed, which keeps it apart from the InvalidData
// of a bad stored value.
ModelResult<void> check_column(const Statement& statement, int column) {
  if (column < 0 || column >= statement.column_count()) {
    return model_failure(ModelErrorKind::QueryFailed, "column index out of range");
  }
  return {};
}

// The number a whole text spells in decimal (an optional sign, digits, a
// point, an exponent; no blanks around it), independent of the locale.
ModelResult<double> parse_probability_text(std::string_view text) {
  const auto incomplete = [] { return invalid_data("legacy probability text must be a complete number"); };
  std::string_view number = text;
  // std::from_chars accepts a leading '-' but not '+', so a '+' is stripped first; "+-0.5" would
  // then parse as -0.5, so a sign after the '+' is refused.
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    if (number.starts_with('-')) return incomplete();
  }
  // Empty text, or a lone "+", is refused before parsing.
  if (number.empty()) return incomplete();
  double value = 0;
  const char* const last = number.data() + number.size();
  const auto [end, error] = std::from_chars(number.data(), last, value, std::chars_format::general);
  // The end check refuses trailing text such as "0.5 " or "0.5x", and leading blanks fail because
  // from_chars does not skip them; out of range is let through so that "1e999" gets the finiteness
  // message.
  if (end != last || (error != std::errc() && error != std::errc::result_out_of_range)) {
    return incomplete();
  }
  // Also catches "inf" and "nan", which from_chars parses without error.
  if (error == std::errc::result_out_of_range || !std::isfinite(value)) {
    return invalid_data("legacy probability must be finite");
  }
  return value;
}

}  // namespace

ModelResult<std::string> read_user_text(const Statement& statement, int column) {
  if (auto valid = check_column(statement, column); !valid) return std::unexpected(valid.error());
  if (statement.column_type(column) != SQLITE_TEXT) {
    return invalid_data("user text must be SQLite TEXT");
  }
  const auto text = statement.column_text(column);
  if (!base::is_valid_utf8(text)) return invalid_data("user text is not valid UTF-8");
  return std::string(text);
}

ModelResult<double> read_user_double(const Statement& statement, int column) {
  if (auto valid = check_column(statement, column); !valid) return std::unexpected(valid.error());
  const int type = statement.column_type(column);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
    return invalid_data("user probability must be numeric");
  }
  // A score stored as INTEGER 1 reads as 1.0.
  const double value = type == SQLITE_INTEGER ? static_cast<double>(statement.column_int64(column))
                                              : statement.column_double(column);
  if (!std::isfinite(value)) return invalid_data("user probability must be finite");
  return value;
}

ModelResult<std::int64_t> read_user_count(const Statement& statement, int column) {
  if (auto valid = check_column(statement, column); !valid) return std::unexpected(valid.error());
  if (statement.column_type(column) != SQLITE_INTEGER) {
    return invalid_data("user frequency must be SQLite INTEGER");
  }
  return statement.column_int64(column);
}

ModelResult<double> read_legacy_probability(const Statement& statement, int column) {
  if (auto valid = check_column(statement, column); !valid) return std::unexpected(valid.error());
  // NULL and BLOB values also take this path and fail there as not numeric.
  if (statement.column_type(column) != SQLITE_TEXT) return read_user_double(statement, column);
  const auto text = statement.column_text(column);
  if (!base::is_valid_utf8(text)) return invalid_data("legacy probability text is not valid UTF-8");
  return parse_probability_text(text);
}

}  // namespace ferrolune::userdata
