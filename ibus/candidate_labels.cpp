/*
 * Works out the keys that label candidate positions. Bopomofo methods use the keys given by the
 * caller, while Cangjie and Simplex read them from the model through a short-lived database handle
 * and the query interface. The JSON reply's first row supplies the keys, and any failure along
 * that path falls back to the digit keys.
 */
#include "candidate_labels.h"

#include <vector>

#include <json-c/json.h>

#include "ferrolune.h"

namespace ferrolune::ibus {

namespace {

constexpr std::string_view kTableDefaultKeys = "123456789";

// The first value of "__property_selkey" in the table of `kind`, or empty.
std::string dictionary_keys(std::uint32_t kind, std::string_view model_path) {
  ferrolune_database* database = nullptr;
  // When the model cannot be opened the result is empty, and selection_keys then falls back to
  // kTableDefaultKeys.
  if (ferrolune_database_open(model_path.data(), model_path.size(), &database) != FERROLUNE_OK) return {};
  std::string keys;
  constexpr std::string_view kKey = "__property_selkey";
  ferrolune_result* result = nullptr;
  if (ferrolune_model_query(database, kind, kKey.data(), kKey.size(), &result) == FERROLUNE_OK) {
    std::uint64_t required = 0;
    // The first read passes no buffer only to learn the size; any other status, or a size of zero,
    // leaves the keys empty.
    if (ferrolune_result_read(result, nullptr, 0, &required) == FERROLUNE_BUFFER_TOO_SMALL && required > 0) {
      std::vector<char> text(required);
      if (ferrolune_result_read(result, text.data(), required, &required) == FERROLUNE_OK) {
        json_object* document = json_tokener_parse(text.data());
        json_object* rows = nullptr;
        if (document != nullptr && json_object_object_get_ex(document, "rows", &rows) &&
            json_object_is_type(rows, json_type_array) && json_object_array_length(rows) > 0) {
          json_object* first = json_object_array_get_idx(rows, 0);
          // A first row that is not a string leaves the keys empty.
          if (json_object_is_type(first, json_type_string)) keys = json_object_get_string(first);
        }
        if (document != nullptr) json_object_put(document);
      }
    }
    ferrolune_result_free(&result);
  }
  // The handle lives only for this one lookup.
  ferrolune_database_close(&database);
  return keys;
}

}  // namespace

std::string selection_keys(std::int32_t method, std::string_view keyboard_keys, std::string_view model_path) {
  std::uint32_t kind = 0;
  // Methods 0 and 1 keep kind at 0 and return the keyboard's keys unchanged.
  if (method == 2) kind = FERROLUNE_QUERY_CANGJIE;
  if (method == 3) kind = FERROLUNE_QUERY_SIMPLEX;
  if (kind == 0) return std::string(keyboard_keys);
  std::string keys = dictionary_keys(kind, model_path);
  return keys.empty() ? std::string(kTableDefaultKeys) : keys;
}

// A space would be invisible as a label, so it is shown as a visible symbol.
std::string key_label(char key) { return key == ' ' ? "␣" : std::string(1, key); }

}  // namespace ferrolune::ibus
