// Smart Mandarin typed through ferrolune_session_input on a small model
// built here: whole sentences converted with word pairs, corrections from
// the list with their cursor rules and learning, marked phrases, the
// reading limit, pass-through and punctuation readings, control lists, the
// modes and the touch profile, and the stale-list rule across sessions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capi_session.h"
#include "capi_support.h"
#include "capi_typing.h"
#include "ferrolune.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace ferrolune::capi {
namespace {

// Standard-layout keys of the syllables (Space completes a first tone).
constexpr const char* kWo3 = "ji3";    // ㄨㄛˇ 我
// Each syllable is written as the standard-layout keys that spell it, ending with its tone key, as
// 7 ends the neutral tone here.
constexpr const char* kMen = "ap7";    // ㄇㄣ˙ 們
// The trailing space is part of the string, so keys() types it as the first-tone key.
constexpr const char* kJin = "rup ";   // ㄐㄧㄣ 金 今
constexpr const char* kTian = "wu0 ";  // ㄊㄧㄢ 天 添
constexpr const char* kQu4 = "fm4";    // ㄑㄩˋ 去 趣
constexpr const char* kGong = "ej/ ";  // ㄍㄨㄥ 工 公
constexpr const char* kYuan2 = "m06";  // ㄩㄢˊ 元 園

// Builds an insert keyed by the engine's own encoding. The reading is split at blanks and each
// syllable's qstring appended, so "ㄍㄨㄥ ㄩㄢˊ" gives qstring_of("ㄍㄨㄥ") + qstring_of("ㄩㄢˊ"). The
// backoff is always 0.0.
std::string unigram(const std::string& reading, const std::string& text, double probability) {
  std::string key;
  std::size_t from = 0;
  // When no blank is left, substr takes the rest of the reading, and the loop ends after that
  // syllable.
  while (from < reading.size()) {
    const std::size_t blank = reading.find(' ', from);
    key += qstring_of(reading.substr(from, blank == std::string::npos ? std::string::npos : blank - from));
    if (blank == std::string::npos) break;
    from = blank + 1;
  }
  return "INSERT INTO unigrams VALUES ('" + key + "', '" + text + "', " + std::to_string(probability) + ", 0.0);";
}

// Takes the key as written, without encoding, for the "*" row and for the punctuation and control
// keys, which are not Bopomofo readings.
std::string special(const std::string& key, const std::string& text, double probability) {
  return "INSERT INTO unigrams VALUES ('" + key + "', '" + text + "', " + std::to_string(probability) + ", 0.0);";
}

// 金 is likelier than 今 alone, but after 我們 the word pair picks 今 when
// word pairs are used. 公園 beats 工 元. The "*" row gives unknown
// readings their low default score.
std::string fixture_model() {
  // Worked from these rows: alone, 金 at -2.0 beats 今 at -2.2. The bigram row, keyed by the
  // qstrings of 我們, a blank and the qstring of 今, gives 今 -0.5 after 我們. 工 and 元 add up to -4.0
  // against -3.0 for 公園.
  return std::string(test::kMinimalModelSchema) + special("*", "", -10.0) + unigram("ㄨㄛˇ", "我", -1.0) +
         unigram("ㄨㄛˇ", "婐", -4.0) + unigram("ㄇㄣ˙", "們", -1.5) + unigram("ㄇㄣ˙", "門", -3.0) +
         unigram("ㄨㄛˇ ㄇㄣ˙", "我們", -1.8) + unigram("ㄐㄧㄣ", "金", -2.0) + unigram("ㄐㄧㄣ", "今", -2.2) +
         unigram("ㄊㄧㄢ", "天", -2.0) + unigram("ㄊㄧㄢ", "添", -3.0) + unigram("ㄑㄩˋ", "去", -1.5) +
         unigram("ㄑㄩˋ", "趣", -2.5) + unigram("ㄍㄨㄥ", "工", -2.0) + unigram("ㄍㄨㄥ", "公", -2.1) +
         unigram("ㄩㄢˊ", "元", -2.0) + unigram("ㄩㄢˊ", "園", -2.1) + unigram("ㄍㄨㄥ ㄩㄢˊ", "公園", -3.0) +
         special("_punctuation_Standard_<", "《", -1.0) + special("_punctuation_Standard_<", "〈", -1.5) +
         special("_punctuation_[", "「", -1.0) +
         special("_ctrl_x", "※", -1.0) + special("_ctrl_x", "§", -1.2) + "INSERT INTO bigrams VALUES ('" +
         qstring_of("ㄨㄛˇ") + qstring_of("ㄇㄣ˙") + " " + qstring_of("ㄐㄧㄣ") + "', '我們', '今', -0.5);";
}

// visible text | cursor | readings' count | reading cursor | displayed
// candidates | the marked phrase's text
std::string view(const std::string& document) {
  // Quotes and brackets are dropped, so ["天","添"] shows as 天,添.
  std::string shown;
  for (const char c : member(document, "displayed_candidates")) {
    if (c != '"' && c != '[' && c != ']') shown += c;
  }
  const std::string readings = member(document, "readings");
  // Counts the "," separators between quoted readings and adds one for a nonempty list, so
  // ["a","b","c"] gives 2 + 1 = 3 and [] gives 0.
  std::size_t count = 0;
  for (std::size_t at = readings.find("\",\""); at != std::string::npos; at = readings.find("\",\"", at + 1)) ++count;
  if (readings != "[]") ++count;
  // A null marked phrase leaves the last field empty, as in kEmpty.
  const std::string marked = member(document, "marked_phrase");
  return unquote(member(document, "visible_text")) + "|" + member(document, "cursor") + "|" + std::to_string(count) +
         "|" + member(document, "reading_cursor") + "|" + shown + "|" +
         (marked == "null" ? "" : unquote(member(marked, "text")));
}

// A named key with Shift held, which the marking cases send.
std::string shifted(const std::string& key) {
  return R"({"type":"key","key":")" + key + R"(","modifiers":{"shift":true}})";
}

// The modifiers are a raw JSON fragment such as "shift":true, placed inside the braces as given.
std::string character(const std::string& text, const std::string& modifiers) {
  return R"({"type":"character","text":")" + text + R"(","modifiers":{)" + modifiers + "}}";
}

// One row of a table: the session config, the steps passed to run, and the commits, flags and view
// that run must produce.
struct Case {
  const char* name;
  std::string config;
  std::vector<std::string> steps;
  std::string commits;
  std::string flags;
  std::string view;
};

// With word pairs off, each reading's best unigram decides alone.
const std::string kNoPairs = R"({"method":"smart","smart":{"use_bigrams":false}})";
const std::string kSmart = R"({"method":"smart"})";
// The view of an empty composition: no text, cursor 0, no readings, reading cursor 0, no list and
// no marked phrase.
constexpr const char* kEmpty = "|0|0|0||";

class SmartTyping : public ::testing::Test {
 protected:
  // SetUp writes the model afresh in each test's own directory before any session opens it.
  void SetUp() override {
    model_ = dir_.file("model.db").string();
    test::write_sqlite(model_, fixture_model());
  }

  // extra goes after the path string and before the closing brace, so it must begin with a comma,
  // as R"(,"smart":{...})" does. Every call names the same file, so sessions in one test share the
  // user database.
  std::string with_user_db(const std::string& extra = "") const {
    return R"({"method":"smart","user_database":")" + dir_.file("user.db").string() + "\"" + extra + "}";
  }

  // Each case gets a new session, so no composition or learning carries over between cases. A
  // failed ASSERT only returns from this call.
  void check(const Case& c) {
    Session session(model_, c.config);
    ASSERT_EQ(session.status(), FERROLUNE_OK) << c.name << ": " << last_error_text();
    const Outcome outcome = run(session, c.steps, view);
    EXPECT_EQ(outcome.commits, c.commits) << c.name;
    EXPECT_EQ(outcome.flags, c.flags) << c.name;
    EXPECT_EQ(outcome.view, c.view) << c.name;
  }

  test::TempDir dir_;
  std::string model_;
};

// Joins the syllable keys after "t:", so expand sends each character as its own operation.
std::string keys(std::initializer_list<const char*> parts) {
  std::string out = "t:";
  for (const char* part : parts) out += part;
  return out;
}

TEST_F(SmartTyping, Sentences) {
  // Seven syllables, hence seven readings and a cursor of 7 in the views below.
  const std::string sentence = keys({kWo3, kMen, kJin, kTian, kQu4, kGong, kYuan2});
  // A half-typed syllable counts its symbols in the cursor: 金ㄑㄩ天 has cursor 3, while the readings'
  // count stays 2 and the reading cursor 1. An unknown syllable likewise shows its three symbols
  // with no reading.
  const Case cases[] = {
      {"a word pair flips the choice", kSmart, {sentence}, "", "", "我們今天去公園|7|7|7||"},
      {"without word pairs each word alone", kNoPairs, {sentence}, "", "", "我們金天去公園|7|7|7||"},
      {"enter commits the sentence", kSmart, {sentence, "k:enter"}, "我們今天去公園", "", kEmpty},
      {"a half-typed syllable shows at the cursor", kSmart, {keys({kJin, kTian}), "k:left", "t:fm"}, "",
       "", "金ㄑㄩ天|3|2|1||"},
      {"enter completes a pending syllable first", kSmart, {"t:rup", "k:enter"}, "", "", "金|1|1|1||"},
      {"finish commits what is shown", kSmart, {keys({kJin}), "t:wu", R"({"type":"finish"})"}, "金ㄊㄧ", "",
       kEmpty},
      {"finish can complete the reading", kSmart,
       {keys({kJin}), "t:wu0", R"({"type":"finish_composition","complete_reading":true})"}, "金天", "", kEmpty},
      {"an unknown syllable beeps and stays", kSmart, {"t:qi4"}, "", "beep", "ㄆㄛˋ|3|0|0||"},
      {"backspace edits the pending syllable", kSmart, {"t:fm", "k:backspace", "k:backspace"}, "",
       "discard", kEmpty},
      {"backspace deletes the reading before the cursor", kSmart, {keys({kJin, kTian, kQu4}), "k:left",
       "k:backspace"}, "", "", "金去|1|2|1||"},
      {"delete removes the reading at the cursor", kSmart, {keys({kJin, kTian}), "k:home", "k:delete"}, "",
       "", "天|0|1|0||"},
      {"cursor keys beep at the ends", kSmart, {keys({kJin}), "k:right"}, "", "beep", "金|1|1|1||"},
      {"escape beeps over readings", kSmart, {keys({kJin}), "k:escape"}, "", "beep", "金|1|1|1||"},
      {"escape may clear them", R"({"method":"smart","smart":{"clear_composing_with_escape":true}})",
       {keys({kJin}), "k:escape"}, "", "", kEmpty},
      {"escape drops only the pending syllable", kSmart, {keys({kJin}), "t:wu", "k:escape"}, "", "",
       "金|1|1|1||"},
      {"set_cursor moves between readings", kSmart, {keys({kJin, kTian}), R"({"type":"set_cursor","index":1})"},
       "", "", "金天|1|2|1||"},
      {"new readings go to the end when asked",
       R"({"method":"smart","smart":{"selection_returns_to_end":true}})", {keys({kJin}), "k:home", keys({kTian})},
       "", "", "金天|2|2|2||"},
  };
  // Each row runs in its own session through check.
  for (const Case& c : cases) check(c);
}

TEST_F(SmartTyping, Corrections) {
  // Three readings, so the cursor starts at 3.
  const std::string three = keys({kJin, kTian, kQu4});
  // Two lefts put the cursor at 1, before 天. By default the list belongs to the reading at the
  // cursor. With candidate_cursor_at_end it belongs to the word before it, 金/今, so choosing 2
  // gives 今 and the cursor stays at 1.
  const Case cases[] = {
      {"down opens the list of the reading at the cursor", kSmart, {three, "k:left", "k:left", "k:down"}, "", "",
       "金天去|1|3|1|天,添|"},
      {"choosing puts the cursor after the word", kSmart, {three, "k:left", "k:left", "k:down", "t:2"}, "", "",
       "金添去|2|3|2||"},
      {"at the end: the list of the word before the cursor, which stays",
       R"({"method":"smart","smart":{"candidate_cursor_at_end":true}})",
       {three, "k:left", "k:left", "k:down", "t:2"}, "", "", "今天去|1|3|1||"},
      {"or the cursor returns to the end", R"({"method":"smart","smart":{"selection_returns_to_end":true}})",
       {three, "k:left", "k:left", "k:down", "t:2"}, "", "", "金添去|3|3|3||"},
      {"open_candidates names the reading", kSmart, {three, R"({"type":"open_candidates","index":2})"}, "", "",
       "金天去|2|3|2|去,趣|"},
      {"longer words come first", kSmart, {keys({kGong, kYuan2}), "k:home", "k:down"}, "", "",
       "公園|0|2|0|公園,工,公|"},
      {"a choice over a longer word splits it", kSmart, {keys({kGong, kYuan2}), "k:home", "k:down", "t:2"}, "",
       "", "工元|1|2|1||"},
      {"a list of one entry beeps", kSmart, {keys({kJin}), "t:~", "k:down"}, "", "beep", "金~|2|2|2||"},
      {"escape closes only the list", kSmart, {three, "k:down", "k:escape"}, "", "", "金天去|3|3|3||"},
      {"a key that is no selection key beeps", kSmart, {three, "k:down", "t:9"}, "", "beep",
       "金天去|3|3|3|去,趣|"},
      {"space pages rather than choosing", kSmart, {three, "k:down", "k:space"}, "", "beep",
       "金天去|3|3|3|去,趣|"},
      {"space types a space where it does not open lists",
       R"({"method":"smart","smart":{"space_opens_candidates":false}})", {keys({kJin}), "k:space"}, "", "",
       "金 |2|2|2||"},
      {"close_candidates", kSmart, {three, "k:down", R"({"type":"close_candidates"})"}, "", "",
       "金天去|3|3|3||"},
      {"hsu: q opens the list", R"({"method":"smart","layout":"hsu"})", {"t:xhf", "t:q"}, "", "",
       "我|1|1|1|我,婐|"},
  };
  for (const Case& c : cases) check(c);

  // Leaves a two-entry list open for the last reading, 去.
  Session session(model_, kSmart);
  run(session, {three, "k:down"}, view);
  // Index 5 lies outside the two shown entries, so the request is refused with status 1 and this
  // message.
  EXPECT_EQ(session.input(R"({"type":"select","index":5})"), "status 1: smart candidate index is outside the open list");
  // Both entries start at reading 2, span one reading and carry the qstring of ㄑㄩˋ as their query.
  EXPECT_EQ(member(session.snapshot(), "candidate_spans"),
            R"([{"start":2,"span":1,"text":"去","query":")" + qstring_of("ㄑㄩˋ") + R"("},{"start":2,"span":1,"text":"趣","query":")" +
                qstring_of("ㄑㄩˋ") + R"("}])");
}

TEST_F(SmartTyping, ReadingLimit) {
  // 今天去 leads with three readings; each 我 adds one.
  test::write_sqlite(model_, unigram("ㄐㄧㄣ ㄊㄧㄢ ㄑㄩˋ", "今天去", -3.0));
  // typed(more) gives three readings followed by more 我, so typed(7) has ten readings and typed(8)
  // eleven.
  const auto typed = [](int more) {
    std::string steps = keys({kJin, kTian, kQu4});
    for (int i = 0; i < more; ++i) steps += kWo3;
    return steps;
  };
  const std::string at_limit = R"({"method":"smart","smart":{"shift_at_limit":true}})";
  // At the eleventh reading the leading word 今天去 is committed whole, three readings at once,
  // leaving eight 我. With shift_at_limit the same happens at the tenth, and seven remain.
  const Case cases[] = {
      {"ten readings stay", kNoPairs, {typed(7)}, "", "", "今天去我我我我我我我|10|10|10||"},
      {"the eleventh commits the leading word whole", kNoPairs, {typed(8)}, "今天去", "",
       "我我我我我我我我|8|8|8||"},
      {"with shift_at_limit the tenth already does", at_limit, {typed(7)}, "今天去", "",
       "我我我我我我我|7|7|7||"},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(SmartTyping, Marking) {
  const std::string three = keys({kJin, kTian, kQu4});
  // The marking rows use kNoPairs so the text stays 金天去 whatever the bigrams say.
  const Case cases[] = {
      {"shift and arrows mark a span", kNoPairs, {three, "k:home", shifted("right"), shifted("right")}, "", "",
       "金天去|2|3|2||金天"},
      {"back onto the anchor ends it with a beep", kNoPairs, {three, shifted("left"), shifted("right")}, "", "beep",
       "金天去|3|3|3||"},
      {"another key returns to the anchor with a beep", kNoPairs, {three, "k:home", shifted("end"), "k:down"}, "",
       "beep", "金天去|0|3|0|金,今|"},
      {"left ends the marking where the cursor is", kNoPairs, {three, "k:home", shifted("end"), "k:left"}, "", "",
       "金天去|3|3|3||"},
  };
  for (const Case& c : cases) check(c);

  // Seven readings: the span stops at six from the anchor.
  Session session(model_, kNoPairs);
  // Seven readings with the cursor at 0, then seven Shift-Right presses, one more than the span
  // allows.
  std::vector<std::string> steps = {keys({kJin, kTian, kQu4, kWo3, kWo3, kWo3, kWo3}), "k:home"};
  for (int i = 0; i < 7; ++i) steps.push_back(shifted("right"));
  // The seventh press moves nothing: the cursor stops at 6, and the marked text is the first six
  // readings.
  EXPECT_EQ(run(session, steps, view).view, "金天去我我我我|6|7|6||金天去我我我");
}

TEST_F(SmartTyping, MarkedPhraseBecomesAUserPhrase) {
  // Two readings, the cursor moved to the start, then both marked.
  const std::string mark_and_enter[] = {keys({kJin, kTian}), "k:home", shifted("right"), shifted("right")};
  {
    // Bigrams are off only in this first session; the second reads the phrase back with the
    // default settings.
    Session session(model_, with_user_db(R"(,"smart":{"use_bigrams":false})"));
    // Each step runs on its own; only the state it leaves matters here.
    for (const std::string& step : mark_and_enter) run(session, {step}, view);
    // Enter on a marked span adds it as a user phrase without committing the text, and user_data
    // then counts one phrase.
    const std::string answer = session.input(R"({"type":"key","key":"enter"})");
    EXPECT_EQ(member(answer, "phrase_feedback"), R"({"text":"金天","added":true})");
    EXPECT_EQ(member(member(answer, "user_data"), "phrases"), "1");
    EXPECT_EQ(unquote(member(answer, "visible_text")), "金天");
  }
  // Next time the phrase wins over its two words, and marking it
  // again adds nothing.
  Session session(model_, with_user_db());
  // The new session loads 金天 from the user file, so it forms one segment over both readings.
  EXPECT_EQ(run(session, {keys({kJin, kTian})}, view).view, "金天|2|2|2||");
  // find returning 0 means the segment list starts with that entry.
  EXPECT_EQ(member(session.snapshot(), "segments").find(R"([{"start":0,"span":2,"text":"金天")"), 0u);
  // Marking the same span again reports added as false, since the phrase is already stored.
  for (const std::string& step : mark_and_enter) run(session, {step}, view);
  EXPECT_EQ(member(session.input(R"({"type":"key","key":"enter"})"), "phrase_feedback"),
            R"({"text":"金天","added":false})");
}

TEST_F(SmartTyping, ACorrectionIsLearned) {
  // The fragment for with_user_db that turns on learning of both overrides and bigrams.
  const std::string learning = R"(,"learning":{"candidate_overrides":true,"bigrams":true})";
  const std::string sentence = keys({kJin, kTian, kQu4});
  {
    Session session(model_, with_user_db(learning));
    // open_candidates at index 1 opens the list for 天, "t:2" chooses 添, and Enter commits, storing
    // one override and one bigram.
    const Outcome typed = run(session, {sentence, R"({"type":"open_candidates","index":1})", "t:2", "k:enter"}, view);
    EXPECT_EQ(typed.commits, "金添去");
    const std::string user_data = member(session.snapshot(), "user_data");
    EXPECT_EQ(member(user_data, "overrides"), "1");
    EXPECT_EQ(member(user_data, "bigrams"), "1");
  }
  Session session(model_, with_user_db(learning));
  // A new session on the same file picks 添 with no correction.
  EXPECT_EQ(run(session, {sentence, "k:enter"}, view).commits, "金添去");
  // Without learning on, nothing was kept.
  Session plain(model_, R"({"method":"smart"})");
  EXPECT_EQ(run(plain, {sentence, "k:enter"}, view).commits, "金天去");
}

TEST_F(SmartTyping, AListChangedByAnotherWriterIsNotChosenFrom) {
  // Both sessions open the same user file.
  Session first(model_, with_user_db());
  Session second(model_, with_user_db());
  run(first, {keys({kJin, kTian}), "k:down"}, view);
  ASSERT_EQ(member(first.snapshot(), "displayed_candidates"), R"(["天","添"])");
  // The second session adds 田 under ㄊㄧㄢ, the reading whose list the first session has open.
  const std::string add = R"({"type":"add_user_phrase","qstring":")" + qstring_of("ㄊㄧㄢ") + R"(","text":"田"})";
  ASSERT_EQ(member(second.input(add), "handled"), "true");
  // Choosing from the list opened before that write beeps, commits nothing and closes the list.
  const std::string answer = first.input(R"({"type":"select","index":0})");
  EXPECT_EQ(flags(answer), "beep");
  EXPECT_EQ(unquote(member(answer, "commit")), "");
  EXPECT_EQ(member(answer, "candidates"), "[]");
  // The next look at the list shows the new phrase.
  EXPECT_NE(member(first.input(R"({"type":"key","key":"down"})"), "candidates").find("田"), std::string::npos);
}

TEST_F(SmartTyping, PassThroughPunctuationAndModes) {
  // The reading 金 goes in front of most steps so each key is seen over an existing composition.
  const std::string jin = keys({kJin});
  // The cursor counts characters while the count covers readings: direct text "OK" after 金 gives
  // cursor 3 but two readings. Control with x opens the list of the new reading.
  const Case cases[] = {
      {"shift and a letter: a pass-through reading", kSmart, {jin, character("a", R"("shift":true)")}, "", "",
       "金a|2|2|2||"},
      {"upper case when asked", R"({"method":"smart","smart":{"shift_always_uppercase":true}})",
       {jin, character("a", R"("shift":true)")}, "", "", "金A|2|2|2||"},
      {"without readings it is committed", kSmart, {character("A", R"("shift":true)")}, "A", "", kEmpty},
      {"Caps Lock makes a digit a pass-through", kSmart, {jin, character("1", R"("caps_lock":true)")}, "", "",
       "金1|2|2|2||"},
      {"the layout's punctuation is a reading", kSmart, {jin, "t:<"}, "", "", "金《|2|2|2||"},
      {"so is the general punctuation", kSmart, {jin, "t:["}, "", "", "金「|2|2|2||"},
      {"punctuation alone starts a composition", kSmart, {"t:<"}, "", "", "《|1|1|1||"},
      {"other punctuation passes through", kSmart, {jin, "t:~"}, "", "", "金~|2|2|2||"},
      {"an ASCII key over a pending syllable beeps", kSmart, {"t:ru", "t:~"}, "", "beep", "ㄐㄧ|2|0|0||"},
      {"direct text with readings: one reading", kSmart, {jin, R"({"type":"direct_text","text":"OK"})"}, "", "",
       "金OK|3|2|2||"},
      {"direct text alone is committed", kSmart, {R"({"type":"direct_text","text":"OK"})"}, "OK", "", kEmpty},
      {"control and a character: its list", kSmart, {jin, character("x", R"("control":true)")}, "", "",
       "金※|2|2|2|※,§|"},
      {"an unknown control list passes when idle", kSmart, {character("q", R"("control":true)")}, "", "pass",
       kEmpty},
      {"and beeps over readings", kSmart, {jin, character("q", R"("control":true)")}, "", "beep", "金|1|1|1||"},
      {"literal keypad flushes first", kSmart, {jin, character("1", R"("keypad":true)")}, "金1", "", kEmpty},
      {"desktop: space passes when idle", kSmart, {"k:space"}, "", "pass", kEmpty},
      {"english commits as typed", kSmart, {R"({"type":"set_english","enabled":true})", "t:a"}, "a", "", kEmpty},
  };
  // Each row runs in its own session through check.
  for (const Case& c : cases) check(c);
}

// With nothing composed, the touch profile handles space, enter and backspace itself, through a
// commit or a return or delete flag. Once readings exist, the same keys edit the composition
// instead.
TEST_F(SmartTyping, TouchProfileOnAnEmptyComposition) {
  const std::string touch = R"({"method":"smart","profile":"touch"})";
  const Case cases[] = {
      {"space commits a space", touch, {"k:space"}, " ", "", kEmpty},
      {"enter sends a return", touch, {"k:enter"}, "", "return", kEmpty},
      {"backspace deletes before the caret", touch, {"k:backspace"}, "", "delete", kEmpty},
      {"with readings they edit the composition", touch, {keys({kJin, kTian}), "k:backspace"}, "", "",
       "金|1|1|1||"},
  };
  // Each row runs in its own session through check.
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace ferrolune::capi
