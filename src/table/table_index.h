// TableIndex: an in-memory copy of the Cangjie, Simplex and punctuation
// tables of one model, built once and then only read, so that the lookup
// of every key press in real-time typing costs microseconds instead of a
// scan of the table.
//
// It answers exactly what the SQL path answers: `values` is query_values
// or query_punctuation, `lookup` is lookup_table_candidates, row for row
// and error for error. For each code prefix of one to four letters it
// keeps the completion rows already ordered by common-character rank and
// row order, so a prefix lookup walks only as far as it needs to fill the
// completion list; the session's filter is still asked at lookup time.
//
// A table is copied only when the copy is certain to behave like SQLite:
// keys compared with the BINARY collation in a column of text affinity,
// every key TEXT, valid UTF-8 and free of NUL, every value readable as the
// SQL path reads it. Any other table, and every failure while copying, is
// left to SQLite: the index then forwards those requests to the model.
//
// Thread-safe after construction (nothing is written).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "model/error.h"
#include "model/model_database.h"
#include "table/dictionary_queries.h"
#include "table/table_lookup.h"

namespace ferrolune::table {

class TableIndex {
 public:
  // Copies what it can of `model`; never fails (see above).
  static std::shared_ptr<const TableIndex> build(const model::ModelDatabase& model);

  // query_values on the Cangjie or Simplex table (the phonetic table is
  // always forwarded to the model).
  model::ModelResult<std::vector<std::string>> values(const model::ModelDatabase& model,
                                                      DictionaryTable table, std::string_view key) const;

  // lookup_table_candidates, from memory where the tables are held.
  model::ModelResult<TableLookupResult> lookup(const model::ModelDatabase& model,
                                               const TableLookup& lookup) const;

  // Whether the Cangjie or Simplex table is held in memory.
  bool holds(DictionaryTable table) const noexcept;

  // Bytes of memory the copy takes (its arrays and texts).
  std::size_t memory_bytes() const noexcept;

  // The layout of the copy; public only for the helpers in table_index.cpp.
  struct Row {
    std::uint32_t key_at = 0;
    std::uint32_t key_size = 0;
    std::uint32_t value_at = 0;
    std::uint32_t value_size = 0;
    std::uint16_t rank = 0;        // common-character rank, kUnranked when none
    bool completes = false;        // may complete a shorter code (Cangjie only)
  };
  struct PrefixSpan {
    std::uint32_t prefix = 0;  // the letters in base 27, see prefix_number
    std::uint32_t begin = 0;   // into `completions`
    std::uint32_t end = 0;
  };
  struct Table {
    bool held = false;
    std::string text;                      // keys and values, each key followed by NUL
    std::vector<Row> rows;                 // rowid order
    std::vector<std::uint32_t> by_key;     // rows sorted by key, equal keys in rowid order
    std::vector<PrefixSpan> prefixes;      // sorted by prefix
    std::vector<std::uint32_t> completions;  // per prefix: rows by (rank, rowid)
  };

  static constexpr std::uint16_t kUnranked = 0xFFFF;

 private:
  // Cangjie, Simplex, mixed-width and half-width punctuation.
  std::array<Table, 4> tables_;
};

}  // namespace ferrolune::table
