/*
 * Turns the front end's state into the IBus preedit, lookup table and page text. Lengths and the
 * caret are counted in UTF-8 characters, as IBus attribute ranges and cursors expect.
 */
#include "engine_view.h"

#include "candidate_labels.h"

namespace ferrolune::ibus {

namespace {

const char* composition(const frontend::FrontEndState& state) {
  // A null composition is treated as empty text.
  return state.visible_text != nullptr ? state.visible_text : "";
}

}  // namespace

IBusText* preedit_text(const frontend::FrontEndState& state) {
  const char* text = composition(state);
  IBusText* preedit = ibus_text_new_from_string(text);
  // This counts characters, not bytes: "你好" is 6 bytes but length 2, so the underline covers both
  // characters.
  auto length = static_cast<gint>(g_utf8_strlen(text, -1));
  if (length > 0) ibus_text_append_attribute(preedit, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0, length);
  return preedit;
}

guint preedit_cursor(const frontend::FrontEndState& state) {
  auto length = static_cast<guint>(g_utf8_strlen(composition(state), -1));
  // A negative cursor becomes 0, and one past the end is clamped; for example, cursor 5 on two
  // characters gives 2.
  auto cursor = static_cast<guint>(state.cursor > 0 ? state.cursor : 0);
  return cursor < length ? cursor : length;
}

IBusLookupTable* lookup_table(const frontend::FrontEndState& state, std::string_view keys) {
  if (state.displayed_candidates == nullptr) return nullptr;
  auto count = static_cast<guint>(json_object_array_length(state.displayed_candidates));
  if (count == 0) return nullptr;
  // An out-of-range highlight leaves the table's cursor hidden at position 0.
  bool highlighted = state.highlight >= 0 && static_cast<guint>(state.highlight) < count;
  IBusLookupTable* table = ibus_lookup_table_new(count, highlighted ? static_cast<guint>(state.highlight) : 0,
                                                 highlighted, FALSE);
  ibus_lookup_table_set_orientation(table, IBUS_ORIENTATION_SYSTEM);
  for (guint i = 0; i < count; ++i) {
    json_object* candidate = json_object_array_get_idx(state.displayed_candidates, i);
    // A candidate that is not a string is shown as empty text, so table positions still match the
    // candidate indices.
    const char* text = json_object_is_type(candidate, json_type_string) ? json_object_get_string(candidate) : "";
    ibus_lookup_table_append_candidate(table, ibus_text_new_from_string(text));
    // With 9 keys and 10 candidates, the tenth candidate gets no label.
    if (i < keys.size()) ibus_lookup_table_append_label(table, ibus_text_new_from_string(key_label(keys[i]).c_str()));
  }
  return table;
}

std::string page_indicator(const frontend::FrontEndState& state) {
  // The page is zero-based: page 1 with page_count 3 gives "2/3".
  if (state.displayed_candidates == nullptr || state.page_count <= 1) return {};
  return std::to_string(state.page + 1) + "/" + std::to_string(state.page_count);
}

}  // namespace ferrolune::ibus
