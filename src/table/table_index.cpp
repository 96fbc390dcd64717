/*
 * Answers table lookups from in-memory copies of four SQLite key/value tables, and falls back to
 * the SQLite queries whenever a table the lookup needs could not be copied exactly. build copies
 * each table once. Its keys and values go into one text buffer addressed by offsets, and by_key
 * orders row numbers by key for exact and prefix searches. The Cangjie table also gets, for each
 * code prefix of one to four letters, the rows that complete it, best rank first. values and
 * lookup then run exact, glob and completion searches over this index, which is not changed after
 * build.
 */
#include "table/table_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "base/utf8.h"
#include "table/canonical_candidate.h"
#include "table/common_characters.h"
#include "table/unicode_tables.h"
#include "table/wildcards.h"

namespace ferrolune::table {
namespace {

using model::ModelResult;
using Row = TableIndex::Row;
using Table = TableIndex::Table;

// These slots index both tables_ and kTableNames, so the two orders must agree; build gives only
// slot kCangjie its completion index.
constexpr std::size_t kCangjie = 0;
constexpr std::size_t kSimplex = 1;
constexpr std::size_t kMixed = 2;
constexpr std::size_t kHalf = 3;
constexpr const char* kTableNames[] = {"Generic-cj-cin", "Generic-simplex-cin", "Punctuations-cj-mixedwidth-cin",
                                       "Punctuations-cj-halfwidth-cin"};

// A Cangjie code of at most five letters can complete a shorter one. Completions are indexed only
// for prefixes of at most four letters, so a five-letter key never has any.
constexpr std::size_t kMaxPrefixKeyLength = 5;
constexpr std::size_t kMaxCompletedKeyLength = 4;

// Simplex has its own slot; every other table, Bopomofo included, maps to the Cangjie slot, so
// callers rule out Bopomofo first, as holds and lookup do.
std::size_t slot(DictionaryTable table) { return table == DictionaryTable::Simplex ? kSimplex : kCangjie; }

bool is_letter_code(std::string_view key, std::size_t max_length) {
  return !key.empty() && key.size() <= max_length &&
         std::all_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A code of one to four letters as a number; distinct codes get distinct
// numbers because no letter is 0.
std::uint32_t prefix_number(std::string_view letters) {
  // Base 27 with a=1 through z=26: "a" is 1, "aa" is 28, "ab" is 1*27+2 = 29. Four letters stay
  // below 27^4, well inside 32 bits.
  std::uint32_t number = 0;
  for (const char c : letters) number = number * 27 + static_cast<std::uint32_t>(c - 'a' + 1);
  return number;
}

// SQLite compares `key = ?1` byte for byte only under the BINARY collation
// and when the column does not convert a text operand to a number.
bool key_column_compares_bytes(const model::Connection& connection, const char* table) {
  const char* declared = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(connection.get(), "main", table, "key", &declared, &collation, nullptr,
                                    nullptr, nullptr) != SQLITE_OK) {
    // A missing table or column, or any metadata error, leaves the table uncopied, so its lookups
    // stay with SQLite.
    return false;
  }
  if (collation == nullptr || sqlite3_stricmp(collation, "BINARY") != 0) return false;
  std::string type = declared != nullptr ? declared : "";
  // ASCII upper-casing, because SQLite matches declared type names without regard to case.
  for (char& c : type) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // SQLite's affinity rules, in their order: INT, then CHAR/CLOB/TEXT,
  // then BLOB or nothing; everything else converts numbers.
  if (type.find("INT") != std::string::npos) return false;
  if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
      type.find("TEXT") != std::string::npos) {
    return true;
  }
  // An empty or BLOB declared type keeps text as text; any other type, such as DOUBLE or NUMERIC,
  // gets a converting affinity and is refused.
  return type.empty() || type.find("BLOB") != std::string::npos;
}

bool starts_with_symbol(std::string_view value) {
  std::size_t pos = 0;
  // An empty value, or one whose first scalar cannot be decoded, does not count as starting with a
  // symbol.
  const auto first = base::next_scalar(value, pos);
  return first && is_separator_punctuation_or_symbol(*first);
}

std::uint16_t stored_rank(std::string_view value) {
  // Every rank at or beyond kUnranked collapses to kUnranked, so those rows sort together after
  // all ranked rows and then by row order.
  const std::uint64_t rank = common_character_rank(canonical_candidate(value));
  return rank >= TableIndex::kUnranked ? TableIndex::kUnranked : static_cast<std::uint16_t>(rank);
}

std::string_view key_of(const Table& table, const Row& row) {
  return std::string_view(table.text).substr(row.key_at, row.key_size);
}
std::string_view value_of(const Table& table, const Row& row) {
  return std::string_view(table.text).substr(row.value_at, row.value_size);
}

// Reads the whole table in rowid order; false when any row is one the
// copy could not answer for exactly as SQLite would.
bool copy_rows(const model::Connection& connection, const char* name, bool cangjie, Table& table) {
  if (!key_column_compares_bytes(connection, name)) return false;
  model::Statement statement;
  const std::string sql = std::string("SELECT key, value FROM \"") + name + "\" ORDER BY rowid";
  if (statement.prepare(connection, sql) != SQLITE_OK) return false;
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
  for (;;) {
    const int rc = statement.step();
    if (rc == SQLITE_DONE) break;
    // Any row whose key is not stored as TEXT gives up the whole table.
    if (rc != SQLITE_ROW || statement.column_type(0) != SQLITE_TEXT) return false;
    const std::string_view key = statement.column_text(0);
    // An embedded NUL would cut the key short for sqlite3_strglob, which reads it as a C string;
    // invalid UTF-8 is refused as well.
    if (key.find('\0') != std::string_view::npos || !base::is_valid_utf8(key)) return false;
    auto value = model::read_model_text(statement, 1, "value");
    if (!value) return false;
    // Offsets and row numbers are 32-bit. The +1 is the NUL written after the key, and the check
    // refuses the table before any offset could wrap.
    if (table.text.size() + key.size() + value->size() + 1 >= kLimit || table.rows.size() >= kLimit) return false;
    Row row;
    row.key_at = static_cast<std::uint32_t>(table.text.size());
    row.key_size = static_cast<std::uint32_t>(key.size());
    table.text.append(key);
    table.text.push_back('\0');  // for sqlite3_strglob
    // Values carry no terminator: value_of uses the stored size, and the next key follows
    // directly.
    row.value_at = static_cast<std::uint32_t>(table.text.size());
    row.value_size = static_cast<std::uint32_t>(value->size());
    table.text.append(*value);
    // Only Cangjie rows can complete a prefix: codes of two to five letters a-z whose value is
    // non-empty and does not begin with a separator, punctuation or symbol. Only those rows get a
    // rank.
    if (cangjie) {
      row.completes = key.size() >= 2 && is_letter_code(key, kMaxPrefixKeyLength) && !value->empty() &&
                      !starts_with_symbol(*value);
      if (row.completes) row.rank = stored_rank(*value);
    }
    table.rows.push_back(row);
  }
  return true;
}

void sort_by_key(Table& table) {
  table.by_key.resize(table.rows.size());
  for (std::uint32_t i = 0; i < table.by_key.size(); ++i) table.by_key[i] = i;
  // The sort is stable, so rows with equal keys keep their rowid order, which key_range promises
  // and exact_values returns.
  std::stable_sort(table.by_key.begin(), table.by_key.end(), [&](std::uint32_t a, std::uint32_t b) {
    return key_of(table, table.rows[a]) < key_of(table, table.rows[b]);
  });
}

// For every prefix of one to four letters, the rows that complete it
// (longer codes of at most five letters a-z) by rank, then row order.
void index_completions(Table& table) {
  struct Entry {
    std::uint32_t prefix;
    std::uint16_t rank;
    std::uint32_t row;
  };
  std::vector<Entry> entries;
  for (std::uint32_t i = 0; i < table.rows.size(); ++i) {
    const Row& row = table.rows[i];
    if (!row.completes) continue;
    const std::string_view key = key_of(table, row);
    // Proper prefixes only, up to four letters: key "abcde" is listed under a, ab, abc and abcd,
    // key "ab" only under a, and no row completes its own code.
    for (std::size_t length = 1; length < key.size() && length <= kMaxCompletedKeyLength; ++length) {
      entries.push_back(Entry{prefix_number(key.substr(0, length)), row.rank, i});
    }
  }
  // Sorting by prefix brings each prefix's rows together, best rank first, with ties in row order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.prefix, a.rank, a.row) < std::tie(b.prefix, b.rank, b.row);
  });
  table.completions.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Each new prefix opens a span [begin, end) into completions. prefixes ends up sorted by
    // prefix number for lookup's binary search.
    if (i == 0 || entries[i].prefix != entries[i - 1].prefix) {
      const auto at = static_cast<std::uint32_t>(table.completions.size());
      table.prefixes.push_back(TableIndex::PrefixSpan{entries[i].prefix, at, at});
    }
    table.completions.push_back(entries[i].row);
    table.prefixes.back().end = static_cast<std::uint32_t>(table.completions.size());
  }
  table.completions.shrink_to_fit();
  table.prefixes.shrink_to_fit();
}

// The rows of `key` in rowid order.
std::pair<std::vector<std::uint32_t>::const_iterator, std::vector<std::uint32_t>::const_iterator> key_range(
    const Table& table, std::string_view key) {
  const auto less_row = [&](std::uint32_t row, std::string_view k) { return key_of(table, table.rows[row]) < k; };
  const auto less_key = [&](std::string_view k, std::uint32_t row) { return k < key_of(table, table.rows[row]); };
  // by_key is sorted by key, so the two bounds bracket exactly the rows of `key`; an absent key
  // gives an empty range.
  return {std::lower_bound(table.by_key.begin(), table.by_key.end(), key, less_row),
          std::upper_bound(table.by_key.begin(), table.by_key.end(), key, less_key)};
}

std::vector<std::string> exact_values(const Table& table, std::string_view key) {
  const auto [first, last] = key_range(table, key);
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it) out.emplace_back(value_of(table, table.rows[*it]));
  return out;
}

// The GLOB query in memory: SQLite's own matcher on every key, narrowed to
// the keys that start with the pattern's literal ASCII head.
std::vector<std::string> glob_values(const Table& table, const std::string& pattern) {
  // With no wildcard character, `special` is npos and the head is the whole pattern.
  const std::size_t special = pattern.find_first_of("*?[");
  const std::string_view head = std::string_view(pattern).substr(0, special);
  const bool ascii_head = std::all_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::vector<std::uint32_t> matches;
  const auto test = [&](std::uint32_t row) {
    // sqlite3_strglob returns 0 on a match and reads the key up to the NUL that copy_rows wrote
    // after it.
    if (sqlite3_strglob(pattern.c_str(), table.text.c_str() + table.rows[row].key_at) == 0) matches.push_back(row);
  };
  // Keys compare as bytes, so every key starting with the head lies in one run of by_key. Only a
  // non-empty ASCII head is used to narrow the search; otherwise every row is tested.
  if (!head.empty() && ascii_head) {
    const auto less_row = [&](std::uint32_t row, std::string_view k) { return key_of(table, table.rows[row]) < k; };
    for (auto it = std::lower_bound(table.by_key.begin(), table.by_key.end(), head, less_row);
         it != table.by_key.end() && key_of(table, table.rows[*it]).starts_with(head); ++it) {
      test(*it);
    }
    // The run arrives in key order; sorting the row numbers restores rowid order, the order the
    // full scan yields.
    std::sort(matches.begin(), matches.end());
  } else {
    for (std::uint32_t row = 0; row < table.rows.size(); ++row) test(row);
  }
  std::vector<std::string> out;
  out.reserve(matches.size());
  for (const std::uint32_t row : matches) out.emplace_back(value_of(table, table.rows[row]));
  return out;
}

bool keeps(const TableLookup& lookup, std::string_view value) { return !lookup.filter || lookup.filter->accepts(value); }

}  // namespace

std::shared_ptr<const TableIndex> TableIndex::build(const model::ModelDatabase& model) {
  auto index = std::make_shared<TableIndex>();
  for (std::size_t i = 0; i < index->tables_.size(); ++i) {
    Table& table = index->tables_[i];
    // Each table stands alone: one that fails to copy is reset to empty with held false, so its
    // lookups go to SQLite while the others are answered here.
    if (!copy_rows(model.connection(), kTableNames[i], i == kCangjie, table)) {
      table = Table{};
      continue;
    }
    // Trimming spare capacity also lowers the figure memory_bytes reports, since it counts
    // capacities.
    table.text.shrink_to_fit();
    table.rows.shrink_to_fit();
    sort_by_key(table);
    if (i == kCangjie) index_completions(table);
    table.held = true;
  }
  return index;
}

bool TableIndex::holds(DictionaryTable table) const noexcept {
  // Bopomofo is never copied, so its lookups always go to SQLite.
  return table != DictionaryTable::Bopomofo && tables_[slot(table)].held;
}

std::size_t TableIndex::memory_bytes() const noexcept {
  std::size_t bytes = sizeof(*this);
  for (const Table& table : tables_) {
    // Counts the heap buffers by capacity, plus the object itself; allocator overhead is not
    // included.
    bytes += table.text.capacity() + table.rows.capacity() * sizeof(Row) +
             table.by_key.capacity() * sizeof(std::uint32_t) + table.prefixes.capacity() * sizeof(PrefixSpan) +
             table.completions.capacity() * sizeof(std::uint32_t);
  }
  return bytes;
}

ModelResult<std::vector<std::string>> TableIndex::values(const model::ModelDatabase& model, DictionaryTable table,
                                                        std::string_view key) const {
  // An uncopied table goes to query_values. A copied one checks the key the same way, so both
  // paths report the same errors, and then returns the values in rowid order.
  if (!holds(table)) return query_values(model, table, key);
  if (auto checked = check_query_key(key); !checked) return std::unexpected(checked.error());
  return exact_values(tables_[slot(table)], key);
}

ModelResult<TableLookupResult> TableIndex::lookup(const model::ModelDatabase& model,
                                                  const TableLookup& lookup) const {
  const Wildcards wildcards = resolve_wildcards(lookup.method, lookup.wildcards);
  TableLookupResult result;
  result.wildcard_used = is_wildcard_key(lookup.key, wildcards);
  // Completions apply only to a Cangjie lookup that asks for them, has no wildcards, and has a key
  // of one to five letters a-z.
  result.prefix_applied = lookup.method == DictionaryTable::Cangjie && lookup.prefix && !result.wildcard_used &&
                          is_letter_code(lookup.key, kMaxPrefixKeyLength);

  // Everything the lookup may read must be here, or SQLite answers it all.
  const Table& method_table = tables_[slot(lookup.method)];
  // Punctuation tables are read only for a non-wildcard key with a style other than Original;
  // Mixed selects the mixed-width table and any other style the half-width one.
  const bool punctuation = !result.wildcard_used && lookup.punctuation != PunctuationStyle::Original;
  const Table* punctuation_table =
      punctuation ? &tables_[lookup.punctuation == PunctuationStyle::Mixed ? kMixed : kHalf] : nullptr;
  // If any table the lookup would read is not held, the whole lookup goes to SQLite rather than
  // mixing copied and queried answers.
  if (lookup.method == DictionaryTable::Bopomofo || !method_table.held ||
      (punctuation_table && !punctuation_table->held) || (result.prefix_applied && !tables_[kCangjie].held)) {
    return lookup_table_candidates(model, lookup);
  }
  if (auto checked = check_query_key(lookup.key); !checked) return std::unexpected(checked.error());

  std::vector<std::string> found;
  if (result.wildcard_used) {
    const std::string pattern = translate_wildcards(lookup.key, wildcards);
    // The translated pattern is checked too, because the glob runs on it rather than on the key.
    if (auto checked = check_query_key(pattern); !checked) return std::unexpected(checked.error());
    found = glob_values(method_table, pattern);
  } else {
    if (punctuation_table) found = exact_values(*punctuation_table, lookup.key);
    // The punctuation table takes precedence: the method table is read only when punctuation has
    // no row for the key.
    if (found.empty()) found = exact_values(method_table, lookup.key);
  }
  std::vector<std::string> filtered;
  filtered.reserve(found.size());
  for (std::string& value : found) {
    // Empty values bypass the filter and are always kept.
    if (value.empty() || keeps(lookup, value)) filtered.push_back(std::move(value));
  }
  if (!result.prefix_applied) {
    // Without completions, exact matches and candidates are the same list.
    result.exact_matches = filtered;
    result.candidates = std::move(filtered);
    return result;
  }

  std::unordered_set<std::string> seen;  // canonical forms already shown
  for (std::string& value : filtered) {
    // Among exact matches that share a canonical form only the first is kept, and `seen` then
    // stops completions from repeating any of them.
    if (seen.insert(canonical_candidate(value)).second) result.exact_matches.push_back(std::move(value));
  }
  result.candidates = result.exact_matches;
  // A five-letter key has no indexed prefix, so only its exact matches are returned.
  if (lookup.key.size() > kMaxCompletedKeyLength) return result;

  const Table& cangjie = tables_[kCangjie];
  const std::uint32_t prefix = prefix_number(lookup.key);
  // prefixes is sorted by prefix number: key "ab" looks up 29 and finds the rows whose codes have
  // three to five letters and begin with ab.
  const auto span = std::lower_bound(cangjie.prefixes.begin(), cangjie.prefixes.end(), prefix,
                                     [](const PrefixSpan& s, std::uint32_t p) { return s.prefix < p; });
  if (span == cangjie.prefixes.end() || span->prefix != prefix) return result;
  // Already in (rank, row) order: the first kMaxCompletions new canonical
  // forms the filter accepts are the completion list.
  std::size_t added = 0;
  for (std::uint32_t i = span->begin; i < span->end && added < kMaxCompletions; ++i) {
    const std::string_view value = value_of(cangjie, cangjie.rows[cangjie.completions[i]]);
    std::string canonical = canonical_candidate(value);
    // Skipped rows do not count toward kMaxCompletions, so the list fills with the next accepted
    // forms in rank order.
    if (seen.contains(canonical) || !keeps(lookup, value)) continue;
    seen.insert(std::move(canonical));
    result.candidates.emplace_back(value);
    ++added;
  }
  return result;
}

}  // namespace ferrolune::table
