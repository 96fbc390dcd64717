// What the IBus engine shows for a front-end state: the preedit with its
// caret and underline, the lookup table with labels and highlight, the
// page indicator, and where the selection keys come from.
#include "engine_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "candidate_labels.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace ferrolune::ibus {
namespace {

using frontend::FrontEndState;

// Frees the old text and stores a copy, and releases the old candidate array. A new JSON array is
// built only when candidates are given, so an empty list leaves displayed_candidates null. A
// highlight of -1 means none.
void set_answer(FrontEndState& state, const char* text, int cursor, std::vector<const char*> candidates = {},
                int highlight = -1, int page = 0, int page_count = 0) {
  g_free(state.visible_text);
  state.visible_text = g_strdup(text);
  state.cursor = cursor;
  if (state.displayed_candidates != nullptr) json_object_put(state.displayed_candidates);
  state.displayed_candidates = nullptr;
  if (!candidates.empty()) {
    state.displayed_candidates = json_object_new_array();
    for (const char* candidate : candidates) {
      json_object_array_add(state.displayed_candidates, json_object_new_string(candidate));
    }
  }
  state.highlight = highlight;
  state.page = page;
  state.page_count = page_count;
}

// Takes ownership of a floating IBus object so that the test can free it.
template <typename T>
T* owned(T* object) {
  // Null passes through, so owned can wrap lookup_table, which returns null when there are no
  // candidates.
  if (object != nullptr) g_object_ref_sink(object);
  return object;
}

TEST(PreeditView, UnderlinesTheCompositionAndClampsTheCaret) {
  struct Case {
    const char* text;
    int cursor;
    guint expected_cursor;
  };
  // The caret is clamped to the character count: 9 on two characters gives 2, -1 gives 0, and any
  // caret on empty text gives 0.
  for (Case c : {Case{"我們今天", 2, 2}, Case{"我們", 9, 2}, Case{"我們", -1, 0}, Case{"", 3, 0}}) {
    FrontEndState state;
    set_answer(state, c.text, c.cursor);
    IBusText* text = owned(preedit_text(state));
    EXPECT_STREQ(ibus_text_get_text(text), c.text);
    EXPECT_EQ(preedit_cursor(state), c.expected_cursor) << c.text;
    IBusAttrList* attributes = ibus_text_get_attributes(text);
    // The attribute list may be null, so the lookup is guarded.
    IBusAttribute* underline = attributes != nullptr ? ibus_attr_list_get(attributes, 0) : nullptr;
    if (c.text[0] == '\0') {
      EXPECT_EQ(underline, nullptr);
    } else {
      ASSERT_NE(underline, nullptr) << c.text;
      EXPECT_EQ(ibus_attribute_get_attr_type(underline), guint{IBUS_ATTR_TYPE_UNDERLINE});
      EXPECT_EQ(ibus_attribute_get_start_index(underline), 0u);
      // The underline counts characters, not bytes: g_utf8_strlen gives 4 for the 12 bytes of
      // 我們今天.
      EXPECT_EQ(ibus_attribute_get_end_index(underline), static_cast<guint>(g_utf8_strlen(c.text, -1)));
    }
    g_object_unref(text);
  }
}

TEST(PreeditView, NullTextShowsNothing) {
  FrontEndState state;
  IBusText* text = owned(preedit_text(state));
  // With no text, preedit_text still returns an object, which is empty and has caret 0.
  EXPECT_EQ(ibus_text_get_length(text), 0u);
  EXPECT_EQ(preedit_cursor(state), 0u);
  g_object_unref(text);
}

// Reads labels until the table returns null, and candidates up to the count the table reports.
// count stays 0 in label mode, since only candidates use it.
std::vector<std::string> texts(IBusLookupTable* table, bool labels) {
  std::vector<std::string> result;
  guint count = labels ? 0 : ibus_lookup_table_get_number_of_candidates(table);
  for (guint i = 0;; ++i) {
    IBusText* text = labels ? ibus_lookup_table_get_label(table, i) : (i < count ? ibus_lookup_table_get_candidate(table, i) : nullptr);
    if (text == nullptr) break;
    result.emplace_back(ibus_text_get_text(text));
  }
  return result;
}

TEST(LookupTableView, HoldsThePageWithLabelsAndHighlight) {
  FrontEndState state;
  set_answer(state, "把", 1, {"把", "靶", "鈀"}, 1, 1, 3);
  IBusLookupTable* table = owned(lookup_table(state, "as df"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(texts(table, false), (std::vector<std::string>{"把", "靶", "鈀"}));
  // Each character of the key string labels one candidate in turn, and the space in "as df" shows
  // as ␣.
  EXPECT_EQ(texts(table, true), (std::vector<std::string>{"a", "s", "␣"}));
  EXPECT_EQ(ibus_lookup_table_get_page_size(table), 3u);
  // The cursor position is the highlight index.
  EXPECT_EQ(ibus_lookup_table_get_cursor_pos(table), 1u);
  EXPECT_TRUE(ibus_lookup_table_is_cursor_visible(table));
  // The page is zero-based in the state and one-based in the indicator, so page 1 of 3 shows 2/3.
  EXPECT_EQ(page_indicator(state), "2/3");
  g_object_unref(table);
}

TEST(LookupTableView, WithoutHighlightOrEnoughKeys) {
  FrontEndState state;
  set_answer(state, "把", 1, {"把", "靶", "鈀"}, -1, 0, 1);
  // Two keys for three candidates give only two labels, and a single page gives an empty
  // indicator.
  IBusLookupTable* table = owned(lookup_table(state, "12"));
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(ibus_lookup_table_is_cursor_visible(table));
  EXPECT_EQ(texts(table, true), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(page_indicator(state), "");
  g_object_unref(table);

  set_answer(state, "把", 1);
  EXPECT_EQ(lookup_table(state, "12"), nullptr);
  EXPECT_EQ(page_indicator(state), "");
}

TEST(SelectionKeys, BopomofoUsesTheKeyboardFileAndTablesTheirDictionary) {
  test::TempDir dir;
  auto with_keys = dir.path() / "with_keys.db";
  auto without_keys = dir.path() / "without_keys.db";
  // The cj table has a selkey row, and the simplex table has one with an empty value.
  test::write_sqlite(with_keys, std::string(test::kMinimalModelSchema) +
                                    "INSERT INTO \"Generic-cj-cin\" VALUES ('__property_selkey', 'qwertyuio');"
                                    "INSERT INTO \"Generic-simplex-cin\" VALUES ('__property_selkey', '');");
  test::write_sqlite(without_keys, test::kMinimalModelSchema);
  struct Case {
    std::int32_t method;
    std::filesystem::path model;
    const char* expected;
  };
  // Methods 0 and 1 take the keyboard keys passed in, and method 2 reads qwertyuio from the model.
  // Method 3 finds an empty value and falls back to 123456789, as method 2 does when the row or
  // the model file is missing.
  for (const Case& c : {Case{0, with_keys, "asdfghjkl"}, Case{1, with_keys, "asdfghjkl"},
                        Case{2, with_keys, "qwertyuio"}, Case{3, with_keys, "123456789"},
                        Case{2, without_keys, "123456789"}, Case{2, dir.path() / "missing.db", "123456789"}}) {
    EXPECT_EQ(selection_keys(c.method, "asdfghjkl", c.model.string()), c.expected)
        << c.method << " " << c.model;
  }
}

}  // namespace
}  // namespace ferrolune::ibus
