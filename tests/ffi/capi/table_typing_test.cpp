// Cangjie and Simplex typed through ferrolune_session_input: collecting a
// code, when it is looked up, the list and its keys, real-time typing,
// the options and learned order, on a small model built here and on the
// model compiled in this tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "capi_session.h"
#include "capi_support.h"
#include "ferrolune.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace ferrolune::capi {
namespace {

// Builds one INSERT statement for a two-column table, with each pair spliced between single quotes
// as it stands; the SQL from these calls is appended to the schema text in fixture_model.
std::string rows(const char* table, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string sql = std::string("INSERT INTO \"") + table + "\" VALUES ";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // The first pair opens with "(" and later pairs with ",(", so two pairs give
    // ('a','日'),('b','月').
    sql += (i ? ",('" : "('") + pairs[i].first + "','" + pairs[i].second + "')";
  }
  return sql + ";";
}

// Twelve values under "b" (two pages of nine) and 25 under "c".
std::vector<std::pair<std::string, std::string>> many(const std::string& code, char32_t first, int count) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<char32_t>(first + static_cast<char32_t>(i));
    std::string text;
    // Three-byte UTF-8 encoding, which holds only for code points from U+0800 to U+FFFF; U+4E00
    // becomes E4 B8 80.
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
    pairs.emplace_back(code, text);
  }
  return pairs;
}

// Cangjie: radicals a-f, h, i, q and the end key z; Simplex: a, b, h, i
// with its own selection keys.
std::string fixture_model() {
  // The schema text comes first so that the tables exist before the INSERT statements appended
  // below run.
  std::string sql(test::kMinimalModelSchema);
  // The keyname rows supply the radical names shown as visible text; the endkey row makes "z"
  // finish a code and query it at once.
  sql += rows("Generic-cj-cin", {{"__property_keyname-a", "日"}, {"__property_keyname-b", "月"},
                                 {"__property_keyname-c", "金"}, {"__property_keyname-d", "木"},
                                 {"__property_keyname-e", "水"}, {"__property_keyname-f", "火"},
                                 {"__property_keyname-h", "竹"}, {"__property_keyname-i", "戈"},
                                 {"__property_keyname-q", "手"}, {"__property_keyname-z", "重"},
                                 {"__property_endkey", "z"}});
  // Lookup entries chosen to give each case in the tests: "a" has two values, "ab" one (committed
  // at once), "az" ends in the end key, "hqi" three, and "abcde" two at the five-radical limit.
  sql += rows("Generic-cj-cin", {{"a", "日"}, {"a", "曰"}, {"aa", "昌"}, {"ab", "明"}, {"az", "晶"},
                                 {"hqi", "我"}, {"hqi", "牫"}, {"hqi", "鵝"}, {"abcde", "甲"}, {"abcde", "乙"}});
  // The twelve "b" values fill two pages of nine, and the 25 "c" values fill three pages of ten
  // when space also selects.
  sql += rows("Generic-cj-cin", many("b", U'\u4E00', 12));
  sql += rows("Generic-cj-cin", many("c", U'\u5000', 25));
  // Simplex uses its own selection keys, "0987654321", so "9" picks the second candidate, as the
  // Simplex case with t:9 expects.
  sql += rows("Generic-simplex-cin", {{"__property_keyname-a", "日"}, {"__property_keyname-b", "月"},
                                      {"__property_keyname-h", "竹"}, {"__property_keyname-i", "戈"},
                                      {"__property_selkey", "0987654321"}, {"ab", "易"}, {"hi", "的"},
                                      {"hi", "我"}});
  return sql;
}

// "t:keys" types each character, "k:name" presses a named key, anything
// else is an operation document.
std::vector<std::string> expand(const std::string& step) {
  // rfind(prefix, 0) == 0 is a prefix test; "k:space" becomes one key operation named space.
  if (step.rfind("k:", 0) == 0) return {R"({"type":"key","key":")" + step.substr(2) + R"("})"};
  // With neither prefix, the step is already a JSON operation and is passed through unchanged.
  if (step.rfind("t:", 0) != 0) return {step};
  std::vector<std::string> operations;
  // One character operation per byte, so only ASCII keys belong after "t:"; "t:hqi" becomes three
  // operations.
  for (const char c : step.substr(2)) {
    operations.push_back(std::string(R"({"type":"character","text":")") + c + R"("})");
  }
  return operations;
}

// Turns an answer into the space-separated words the cases expect, always in the order pass, beep,
// delete, return, discard; an answer with none of these members set gives "".
std::string flags(const std::string& answer) {
  std::string out;
  // The separator goes in only after the first word, so handled false plus beep true gives "pass
  // beep".
  const auto add = [&](const char* word) { out += out.empty() ? word : std::string(" ") + word; };
  if (member(answer, "handled") == "false") add("pass");
  if (member(answer, "beep") == "true") add("beep");
  if (member(answer, "delete_backward") == "true") add("delete");
  if (member(answer, "send_return") == "true") add("return");
  if (member(answer, "discard_composition") == "true") add("discard");
  return out;
}

// visible text | code | page/page_count | highlight | displayed candidates
std::string view(const std::string& document) {
  std::string shown;
  // Strips quotes and brackets from the JSON array, so ["日","曰"] becomes 日,曰.
  for (const char c : member(document, "displayed_candidates")) {
    if (c != '"' && c != '[' && c != ']') shown += c;
  }
  // Text and code are unquoted, but page, page_count and highlight stay raw JSON, so an absent
  // highlight reads "null" and an idle session gives kEmpty.
  return unquote(member(document, "visible_text")) + "|" + unquote(member(document, "code")) + "|" +
         member(document, "page") + "/" + member(document, "page_count") + "|" + member(document, "highlight") +
         "|" + shown;
}

struct Outcome {
  std::string commits;  // "|" between operations that committed
  std::string flags;    // of the last operation
  std::string view;     // of the final snapshot
};

// Feeds every expanded operation to the session in order; commits build up across all steps, while
// flags and view reflect only the end.
Outcome run(Session& session, const std::vector<std::string>& steps) {
  Outcome outcome;
  std::string last;
  for (const std::string& step : steps) {
    for (const std::string& operation : expand(step)) {
      last = session.input(operation);
      // An answer beginning "status " is an error rather than a JSON answer, so it is recorded in
      // angle brackets and not searched for a commit.
      if (last.rfind("status ", 0) == 0) {
        outcome.commits += "<" + last + ">";
        continue;
      }
      const std::string commit = unquote(member(last, "commit"));
      // Operations that commit nothing add nothing, so choosing twice gives "我|鵝".
      if (!commit.empty()) outcome.commits += (outcome.commits.empty() ? "" : "|") + commit;
    }
  }
  // Flags come from the last answer alone, even when that answer was an error status.
  outcome.flags = flags(last);
  outcome.view = view(session.snapshot());
  return outcome;
}

// One table row of a test: name labels failures, config opens the session, and the last three
// fields are compared with the Outcome of running steps.
struct Case {
  const char* name;
  std::string config;
  std::vector<std::string> steps;
  std::string commits;
  std::string flags;
  std::string view;
};

// The view of a session with no code, no list and no highlight.
constexpr const char* kEmpty = "||0/0|null|";
const std::string kCangjie = R"({"method":"cangjie")";
const std::string kDesktop = kCangjie + "}";
const std::string kTouch = kCangjie + R"(,"profile":"touch"})";
const std::string kSimplex = R"({"method":"simplex"})";
// The view after opening the "hqi" list in lookup order: one page, first candidate highlighted.
const std::string kHqi = "竹手戈|hqi|0/1|0|我,牫,鵝";

// modifiers is the raw body of the JSON object, for example "control":true.
std::string with(const std::string& text, const std::string& modifiers) {
  return R"({"type":"character","text":")" + text + R"(","modifiers":{)" + modifiers + "}}";
}

class TableTyping : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory and writes the fixture model into it.
  void SetUp() override {
    model_ = dir_.file("model.db").string();
    test::write_sqlite(model_, fixture_model());
  }

  // A new Session per case keeps one case's state out of the next; ASSERT_EQ leaves only this
  // call, so the loop still runs the remaining cases.
  void check(const Case& c) {
    Session session(model_, c.config);
    ASSERT_EQ(session.status(), FERROLUNE_OK) << c.name << ": " << last_error_text();
    const Outcome outcome = run(session, c.steps);
    EXPECT_EQ(outcome.commits, c.commits) << c.name;
    EXPECT_EQ(outcome.flags, c.flags) << c.name;
    EXPECT_EQ(outcome.view, c.view) << c.name;
  }

  // Expects a config without its closing brace, such as kCangjie, and closes it after adding
  // learning and a user database in the test's directory, shared by every session of the test.
  std::string user_config(const std::string& method_and_more) {
    return method_and_more + R"(,"learning":{"table_learning":true},"user_database":")" +
           dir_.file("user.db").string() + R"("})";
  }

  test::TempDir dir_;
  std::string model_;
};

TEST_F(TableTyping, CangjieOnTheDesktop) {
  const Case cases[] = {
      {"radicals show their names", kDesktop, {"t:hq"}, "", "", "竹手|hq|0/0|null|"},
      {"space opens the list", kDesktop, {"t:a", "k:space"}, "", "", "日|a|0/1|0|日,曰"},
      {"enter as space", kDesktop, {"t:hqi", "k:enter"}, "", "", kHqi},
      {"one candidate is committed at once", kDesktop, {"t:ab", "k:space"}, "明", "", kEmpty},
      {"an end key queries at once", kDesktop, {"t:az"}, "晶", "", kEmpty},
      {"no candidate: beep, the code is dropped", kDesktop, {"t:abc", "k:space"}, "", "beep", kEmpty},
      {"without clear_on_error the code stays", kCangjie + R"(,"cangjie":{"clear_on_error":false}})",
       {"t:abc", "k:space"}, "", "beep", "日月金|abc|0/0|null|"},
      {"a sixth radical beeps", kDesktop, {"t:abcdef"}, "", "beep", "日月金木水|abcde|0/0|null|"},
      {"a sixth radical over a list starts the next code", kDesktop, {"t:abcde", "k:space", "t:a"}, "甲", "",
       "日|a|0/0|null|"},
      {"a radical over a list commits the highlight", kDesktop, {"t:hqi", "k:space", "k:down", "t:a"}, "牫", "",
       "日|a|0/0|null|"},
      {"a selection key chooses", kDesktop, {"t:hqi", "k:space", "t:3"}, "鵝", "", kEmpty},
      {"a selection key past the list beeps", kDesktop, {"t:hqi", "k:space", "t:4"}, "", "beep", kHqi},
      {"space commits the first of a single page", kDesktop, {"t:hqi", "k:space", "k:space"}, "我", "", kEmpty},
      {"space pages through two pages", kDesktop, {"t:b", "k:space", "k:space"}, "", "", "月|b|1/2|0|三,上,下"},
      {"a non-radical is committed when nothing is typed", kDesktop, {"t:,"}, ",", "", kEmpty},
      {"a non-radical inside a code beeps", kDesktop, {"t:a,"}, "", "beep", "日|a|0/0|null|"},
      {"a lone ? is a code character", kDesktop, {"t:?"}, "", "", "?|?|0/0|null|"},
      {"a wildcard query", kDesktop, {"t:a?", "k:space"}, "", "", "日?|a?|0/1|0|昌,明,晶"},
      {"a many-character wildcard", kDesktop, {"t:a*e", "k:space"}, "", "", "日*水|a*e|0/1|0|甲,乙"},
      {"backspace takes a radical back", kDesktop, {"t:ab", "k:backspace"}, "", "", "日|a|0/0|null|"},
      {"backspace of the last radical", kDesktop, {"t:a", "k:backspace"}, "", "discard", kEmpty},
      {"backspace closes the list first", kDesktop, {"t:hqi", "k:space", "k:backspace"}, "", "",
       "竹手|hq|0/0|null|"},
      {"escape drops the list and the code", kDesktop, {"t:hqi", "k:space", "k:escape"}, "", "", kEmpty},
      {"navigation beeps while coding", kDesktop, {"t:a", "k:left", "k:tab"}, "", "beep", "日|a|0/0|null|"},
      {"space with nothing typed", kDesktop, {"k:space"}, " ", "", kEmpty},
      {"full-width space", kDesktop, {R"({"type":"set_full_width","enabled":true})", "k:space"}, "　", "", kEmpty},
      {"enter with nothing typed passes", kDesktop, {"k:enter"}, "", "pass", kEmpty},
      {"control passes", kDesktop, {"t:a", with("x", R"("control":true)")}, "", "pass", "日|a|0/0|null|"},
      {"caps lock drops the code", kDesktop, {"t:ab", with("A", R"("caps_lock":true)")}, "A", "", kEmpty},
      {"finish commits the radical names", kDesktop, {"t:ab", R"({"type":"finish"})"}, "日月", "", kEmpty},
      {"finish_composition discards the code", kDesktop,
       {"t:ab", R"({"type":"finish_composition","discard_table_code":true})"}, "", "", kEmpty},
      {"finish_composition takes the highlight", kDesktop,
       {"t:hqi", "k:space", "k:down", R"({"type":"finish_composition","select_highlighted_candidate":true})"},
       "牫", "", kEmpty},
      {"query at the maximum", kCangjie + R"(,"cangjie":{"query_at_maximum":true,"maximum_radical_length":2}})",
       {"t:ab"}, "明", "", kEmpty},
      {"a configured wildcard", kCangjie + R"(,"cangjie":{"wildcards":{"one":"q","many":null}}})",
       {"t:aq", "k:space"}, "", "", "日手|aq|0/1|0|昌,明,晶"},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(TableTyping, SpaceAsTheFirstSelectionKey) {
  // With space as a selection key each page holds ten candidates, so the 25 under "c" span three
  // pages.
  const std::string config = kCangjie + R"(,"cangjie":{"space_as_first_selection_key":true}})";
  const std::string first_page = "金|c|0/3|0|倀,倁,倂,倃,倄,倅,倆,倇,倈,倉";
  const Case cases[] = {
      {"ten keys to a page", config, {"t:c", "k:space"}, "", "", first_page},
      {"space chooses the first", config, {"t:c", "k:space", "k:space"}, "倀", "", kEmpty},
      {"1 chooses the second", config, {"t:c", "k:space", "t:1"}, "倁", "", kEmpty},
      {"a short list has as many keys as candidates", config, {"t:hqi", "k:enter", "k:space"}, "我", "", kEmpty},
  };
  for (const Case& c : cases) check(c);
  // "hqi" has three candidates, so the page holds three keys rather than ten.
  Session session(model_, config);
  run(session, {"t:hqi", "k:enter"});
  EXPECT_EQ(member(session.snapshot(), "page_size"), "3");
}

// kTouch runs Cangjie in real time: the list follows every key, and keys pressed with nothing
// typed produce edit actions rather than passing.
TEST_F(TableTyping, CangjieInRealTime) {
  const Case cases[] = {
      {"candidates follow every key", kTouch, {"t:hq"}, "", "", "竹手|hq|0/1|0|我,牫,鵝"},
      {"a single candidate is not taken for the user", kTouch, {"t:az"}, "", "", "日重|az|0/1|0|晶"},
      {"a radical over the list continues the code", kTouch, {"t:hqi"}, "", "", kHqi},
      {"backspace looks the shorter code up", kTouch, {"t:hqi", "k:backspace"}, "", "", "竹手|hq|0/1|0|我,牫,鵝"},
      {"backspace of the last radical", kTouch, {"t:h", "k:backspace"}, "", "discard", kEmpty},
      {"at the maximum the next radical commits", kTouch, {"t:abcde", "t:a"}, "甲", "", "日|a|0/1|0|日,曰,明,甲,昌,晶,乙"},
      {"touch: enter sends a return", kTouch, {"k:enter"}, "", "return", kEmpty},
      {"touch: backspace deletes", kTouch, {"k:backspace"}, "", "delete", kEmpty},
      {"realtime without prefix commits nothing while typing", kCangjie + R"(,"cangjie":{"realtime":true}})",
       {"t:ab"}, "", "", "日月|ab|0/1|0|明"},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(TableTyping, Simplex) {
  const Case cases[] = {
      {"the second radical queries and commits one", kSimplex, {"t:ab"}, "易", "", kEmpty},
      {"the second radical opens a list", kSimplex, {"t:hi"}, "", "", "竹戈|hi|0/1|0|的,我"},
      {"space on a single page beeps", kSimplex, {"t:hi", "k:space"}, "", "beep", "竹戈|hi|0/1|0|的,我"},
      {"the dictionary's selection keys", kSimplex, {"t:hi", "t:9"}, "我", "", kEmpty},
      {"no candidate keeps the code; a third radical beeps", kSimplex, {"t:hb", "t:a"}, "", "beep",
       "竹月|hb|0/0|null|"},
      {"? is an ordinary character", kSimplex, {"t:?"}, "?", "", kEmpty},
  };
  for (const Case& c : cases) check(c);
}

// The answer to set_table_options reports the options in force: clear_on_error comes back false
// though true was sent, and learn_selection true though it was not sent.
TEST_F(TableTyping, StoredOptionsReplaceTheDefaultsWithTwoMasks) {
  Session session(model_, kDesktop);
  ASSERT_EQ(session.status(), FERROLUNE_OK) << last_error_text();
  const std::string answer = session.input(
      R"({"type":"set_table_options","method":"cangjie","options":{"realtime":true,"prefix":true,"clear_on_error":true}})");
  EXPECT_EQ(member(answer, "realtime"), "true");
  EXPECT_EQ(member(answer, "clear_on_error"), "false");
  EXPECT_EQ(member(answer, "learn_selection"), "true");
  // With realtime and prefix on, "hq" already lists the completions of "hqi".
  EXPECT_EQ(run(session, {"t:hq"}).view, "竹手|hq|0/1|0|我,牫,鵝");

  // Simplex never completes prefixes; its options are stored even while
  // another method is on.
  session.input(R"({"type":"set_table_options","method":"simplex","options":{"prefix":true,"realtime":true}})");
  // Switching method commits the pending radical names, and the answer shows Simplex's options
  // with prefix off.
  const std::string simplex = session.input(R"({"type":"set_method","method":"simplex"})");
  EXPECT_EQ(member(simplex, "commit"), "\"竹手\"");
  EXPECT_EQ(member(simplex, "prefix"), "false");
  // Prefix being off, "h" alone matches nothing, so no list opens.
  EXPECT_EQ(run(session, {"t:h"}).view, "竹|h|0/0|null|");

  // A fresh session whose cangjie object is empty; "abc" has no candidate and the code is cleared.
  const std::string config = std::string(R"({"method":"cangjie","cangjie":{}})");
  Session stored(model_, config);
  EXPECT_EQ(run(stored, {"t:abc", "k:space"}).view, kEmpty);  // record default: clear_on_error

  // Methods other than Cangjie and Simplex are refused with a status string.
  EXPECT_EQ(session.input(R"({"type":"set_table_options","method":"smart","options":{}})"),
            "status 1: table options require Cangjie or Simplex");
}

TEST_F(TableTyping, LearnedOrderSurvivesANewSessionUntilReset) {
  const std::string config = user_config(kCangjie);
  {
    Session session(model_, config);
    ASSERT_EQ(session.status(), FERROLUNE_OK) << last_error_text();
    // Choosing the first candidate changes no order, so nothing is stored.
    EXPECT_EQ(run(session, {"t:hqi", "k:space", "t:1"}).commits, "我");  // the first is never learned
    EXPECT_EQ(member(session.snapshot(), "table_entries"), "0");
    EXPECT_EQ(run(session, {"t:hqi", "k:space", "t:3"}).commits, "鵝");
    EXPECT_EQ(run(session, {"t:hqi", "k:space"}).view, "竹手戈|hqi|0/1|0|鵝,我,牫");
    // The first t:3 chooses from the list still open after the previous line; then 牫 is chosen
    // again, so it outranks 鵝, chosen once.
    run(session, {"t:3", "t:hqi", "k:space", "t:2"});  // 牫 twice: more than 鵝
    EXPECT_EQ(run(session, {"t:hqi", "k:space"}).view, "竹手戈|hqi|0/1|0|牫,鵝,我");
  }
  Session restarted(model_, config);
  ASSERT_EQ(restarted.status(), FERROLUNE_OK) << last_error_text();
  // A new session on the same user database starts with the learned order.
  EXPECT_EQ(run(restarted, {"t:hqi", "k:space"}).view, "竹手戈|hqi|0/1|0|牫,鵝,我");
  // Two values have been learned for "hqi": 鵝 and 牫.
  EXPECT_EQ(member(restarted.snapshot(), "table_entries"), "2");

  // Learning off: the lookup order, and nothing is queued.
  Session without(model_, kCangjie + R"(,"cangjie":{"learn_selection":false},"learning":{"table_learning":true},"user_database":")" +
                              dir_.file("user.db").string() + R"("})");
  EXPECT_EQ(run(without, {"t:hqi", "k:space"}).view, kHqi);

  restarted.input(R"({"type":"reset_method_learning","method":"cangjie"})");
  // Escape first closes the list still open from the check after the restart.
  EXPECT_EQ(run(restarted, {"k:escape", "t:hqi", "k:space"}).view, kHqi);
  EXPECT_EQ(member(restarted.snapshot(), "table_entries"), "0");
}

// Two sessions share one user database; a choice from a list is refused when the other session's
// write changed that list's order.
TEST_F(TableTyping, AListChangedByAnotherWriterIsNotChosenFrom) {
  const std::string config = user_config(kCangjie);
  Session choosing(model_, config);
  Session other(model_, config);
  ASSERT_EQ(choosing.status(), FERROLUNE_OK) << last_error_text();
  run(choosing, {"t:hqi", "k:space"});
  // other learns 鵝 for "hqi", so choosing's open list no longer matches the stored order.
  run(other, {"t:hqi", "k:space", "t:3"});
  const std::string refused = choosing.input(R"({"type":"select","index":0})");
  EXPECT_EQ(member(refused, "commit"), "\"\"");
  EXPECT_EQ(flags(refused), "beep");
  // The refusal closes the list but keeps the code, and space then reopens it in the new order.
  EXPECT_EQ(view(choosing.snapshot()), "竹手戈|hqi|0/0|null|");
  EXPECT_EQ(run(choosing, {"k:space"}).view, "竹手戈|hqi|0/1|0|鵝,我,牫");

  // Unchanged by the write (another code was learned): the choice goes ahead.
  run(other, {"t:b", "k:space", "t:3"});
  EXPECT_EQ(member(choosing.input(R"({"type":"select","index":1})"), "commit"), "\"我\"");
}

TEST_F(TableTyping, ErrorsChangeNothing) {
  Session session(model_, kDesktop);
  ASSERT_EQ(session.status(), FERROLUNE_OK) << last_error_text();
  run(session, {"t:hqi"});
  const std::string before = session.snapshot();
  // With "hqi" typed but no list open, index 0 is out of range; the snapshot must match the one
  // taken before.
  EXPECT_EQ(session.input(R"({"type":"select","index":0})"), "status 1: candidate index is outside the list");
  EXPECT_EQ(session.snapshot(), before);

  // A dictionary whose selection keys cannot be used.
  test::write_sqlite(model_, R"(INSERT INTO "Generic-cj-cin" VALUES ('__property_selkey', 'a	b');)");
  Session refused(model_, kDesktop);
  EXPECT_EQ(refused.status(), FERROLUNE_INVALID_ARGUMENT);
  EXPECT_EQ(last_error_text(), "invalid dictionary selection keys");
}

#ifdef FERROLUNE_BUILT_MODEL
class CompiledModelTyping : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path comes from the build; without a built model each test is skipped instead of
    // failing.
    if (!std::filesystem::exists(FERROLUNE_BUILT_MODEL)) GTEST_SKIP() << "no model was built in this tree";
  }
  std::string displayed(Session& session) { return member(session.snapshot(), "displayed_candidates"); }
  test::TempDir dir_;
  const std::string model_ = FERROLUNE_BUILT_MODEL;
};

TEST_F(CompiledModelTyping, TypesTheCommonCodes) {
  Session cangjie(model_, kDesktop);
  ASSERT_EQ(cangjie.status(), FERROLUNE_OK) << last_error_text();
  EXPECT_EQ(run(cangjie, {"t:hqi", "k:space", "k:space"}).commits, "我");
  // The sixth "h" beeps and leaves the code at five radicals.
  const Outcome five = run(cangjie, {"t:hhhhhh"});
  EXPECT_EQ(five.flags, "beep");
  EXPECT_EQ(unquote(member(cangjie.snapshot(), "code")), "hhhhh");
  run(cangjie, {"k:escape", "t:h?i", "k:space"});
  EXPECT_EQ(unquote(member(cangjie.snapshot(), "code")), "h?i");
  EXPECT_NE(member(cangjie.snapshot(), "candidates").find("我"), std::string::npos);

  Session touch(model_, kTouch);
  run(touch, {"t:a"});
  const std::string candidates = member(touch.snapshot(), "candidates");
  // n candidates hold n - 1 commas: 2 exact values plus 36 completions make 38 entries and 37
  // commas.
  EXPECT_EQ(std::count(candidates.begin(), candidates.end(), ','), 2 + 36 - 1);  // 日, 曰 and 36 completions

  Session simplex(model_, kSimplex);
  EXPECT_EQ(run(simplex, {"t:hi"}).commits, "");
  EXPECT_EQ(unquote(member(simplex.snapshot(), "code")), "hi");
  // Seven bytes cover [, ", the three-byte 的, " and the comma, so 的 must come first.
  EXPECT_EQ(displayed(simplex).substr(0, 7), "[\"的\",");
}

TEST_F(CompiledModelTyping, LearnedOrderSurvivesARestart) {
  const std::string config = kCangjie + R"(,"learning":{"table_learning":true},"user_database":")" +
                             dir_.file("user.db").string() + R"("})";
  std::string third;
  {
    Session session(model_, config);
    ASSERT_EQ(session.status(), FERROLUNE_OK) << last_error_text();
    run(session, {"t:hqi", "k:space"});
    // The third candidate in lookup order is chosen, which learns it.
    third = unquote(member(session.input(R"({"type":"select","index":2})"), "commit"));
    ASSERT_FALSE(third.empty());
  }
  Session restarted(model_, config);
  run(restarted, {"t:hqi", "k:space"});
  // After the restart the learned candidate leads the list; the extra two bytes are the [" before
  // it.
  EXPECT_EQ(displayed(restarted).substr(0, third.size() + 2), "[\"" + third);
}
#endif

}  // namespace
}  // namespace ferrolune::capi
