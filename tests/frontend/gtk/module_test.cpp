// The real module driven by the replacement host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_request.h"
#include "fake_host.h"
#include "ferrolune.h"
#include "fixture_model.h"
#include "test_home.h"

namespace ferrolune::test {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The X keysyms for Return and Escape.
constexpr int kReturn = 0xFF0D;
constexpr int kEscape = 0xFF1B;
// GDK's Lock (Caps Lock) and Mod1 modifier masks, passed as feed's second argument.
constexpr int kLock = 2;
constexpr int kMod1 = 8;

// Moves a file's modification time by `seconds`, so that a change is seen
// even within the same second.
void shift_mtime(const fs::path& path, int seconds) {
  // stat reads both times, so utime can rewrite the access time unchanged and move only the
  // modification time.
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  struct utimbuf times {info.st_atime, info.st_mtime + seconds};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

TEST(Module, ExportsEveryEntryPoint) {
  TestHome home;
  FakeHost host(home);
  for (const char* name :
       {"module_init_win", "module_feedkey", "module_feedkey_release", "module_get_preedit", "module_reset",
        "module_flush_input", "module_move_win", "module_change_font_size", "module_show_win", "module_hide_win",
        "module_win_visible", "module_get_win_geom", "module_setup_window_create", "ferrolune_conf_path",
        "ferrolune_home_path", "ferrolune_conf_load", "ferrolune_conf_save"}) {
    // Each entry point must be found by name in the loaded module.
    EXPECT_TRUE(host.exports(name)) << name;
  }
  // Internals stay hidden.
  EXPECT_FALSE(host.exports("accept_candidate_text"));
}

TEST(Module, WithoutModelInitFailsAndEveryKeyPasses) {
  TestHome home;
  FakeHost host(home);
  // init answers 0 on failure, yet it has already begun window setup and registered the callbacks,
  // so select is set.
  EXPECT_EQ(host.init(), 0);
  ASSERT_GE(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0], "win_setup_begin");
  EXPECT_EQ(host.calls[1], "register_callbacks");
  EXPECT_NE(host.select, nullptr);
  EXPECT_EQ(host.reports, (Calls{"Ferrolune's model is not in /usr/local/share/tovu/ferrolune"}));
  // Without a session every entry point answers 0: keys pass, the preedit is empty and moving the
  // window moves nothing.
  EXPECT_EQ(host.feed('1'), 0);
  EXPECT_EQ(host.entry<int (*)(int, int)>("module_feedkey_release")('1', 0), 0);
  EXPECT_EQ(host.reset(), 0);
  EXPECT_EQ(host.flush(), 0);
  EXPECT_EQ(host.visible(), 0);
  FakeHost::Preedit preedit = host.preedit();
  EXPECT_EQ(preedit.attributes, 0);
  EXPECT_EQ(preedit.text, "");
  host.entry<void (*)(int, int)>("module_move_win")(10, 10);
  EXPECT_FALSE(host.called("win_moved"));

  // A second init tries again while no window exists.
  write_fixture_model(home.scratch() / "ZezAri.db");
  host.reports.clear();
  // With a model in place, a second init may start or fail. A failure must give exactly one
  // report, and a start must give none.
  int started = host.init();
  if (started == 0) {
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_TRUE(host.reports[0].starts_with("Ferrolune cannot start: ")) << host.reports[0];
  } else {
    EXPECT_TRUE(host.reports.empty());
  }
}

// Why the engine cannot type Traditional Bopomofo on `model` yet, or the
// empty text when it can: typing needs both sessions and that method.
std::string typing_unavailable(const fs::path& model) {
  // Opens a session with no configuration and types one key. Only an error mentioning not
  // available is returned; any other failure gives the empty text, so the tests run and fail
  // instead of skipping.
  const std::string path = model.string();
  ferrolune_session* session = nullptr;
  std::string why;
  if (ferrolune_session_new(path.data(), path.size(), nullptr, 0, &session) != FERROLUNE_OK) {
    why = frontend::engine_last_error();
  } else {
    const std::string key = R"({"type":"character","text":"1"})";
    ferrolune_result* result = nullptr;
    if (ferrolune_session_input(session, key.data(), key.size(), &result) != FERROLUNE_OK) {
      why = frontend::engine_last_error();
    }
    ferrolune_result_free(&result);
    ferrolune_session_free(&session);
  }
  return why.find("not available") != std::string::npos ? why : std::string();
}

// Typing through a working session; skipped while the engine cannot make
// sessions or type Traditional Bopomofo yet.
class Typing : public testing::Test {
 protected:
  void SetUp() override {
    write_fixture_model(home.scratch() / "ZezAri.db");
    if (std::string why = typing_unavailable(home.scratch() / "ZezAri.db"); !why.empty()) {
      GTEST_SKIP() << "the engine cannot type yet: " << why;
    }
    TestHome::write(home.config("ferrolune.json"), settings());
    // Seeds the host's highlight settings so the tests can check that the module leaves 7 and 42
    // as they were.
    host.set_selection_int(TOVU_SELECTION_HIGHLIGHT_ON, 7);
    host.set_selection_int(TOVU_SELECTION_HIGHLIGHT_INDEX, 42);
    // A failed init skips the test only when its single report says not available; any other
    // report fails it.
    if (host.init() == 0) {
      ASSERT_EQ(host.reports.size(), 1u);
      if (host.reports[0].find("not available") != std::string::npos) {
        GTEST_SKIP() << "the engine cannot create sessions yet: " << host.reports[0];
      }
      FAIL() << host.reports[0];
    }
    // Calls made during init are cleared, so each test sees only its own.
    host.calls.clear();
  }

  // Written to ferrolune.json in SetUp; a subclass overrides it to start in another method.
  virtual const char* settings() const { return R"({"method":"traditional"})"; }

  TestHome home;
  FakeHost host{home};
};

TEST_F(Typing, InitBuildsTheHiddenWindow) {
  EXPECT_EQ(host.visible(), 0);
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(Typing, SyllableOpensTheListAndASelectionKeyCommits) {
  EXPECT_EQ(host.feed('1'), 1);
  EXPECT_EQ(host.preedit().text, "ㄅ");
  EXPECT_TRUE(host.called("candidates_hidden"));
  EXPECT_FALSE(host.called("place_window 100 220"));
  EXPECT_EQ(host.visible(), 1);
  host.calls.clear();

  EXPECT_EQ(host.feed('8'), 1);
  EXPECT_EQ(host.feed('3'), 1);
  Calls candidates = host.calls_starting("set_candidate");
  ASSERT_EQ(candidates.size(), 9u) << "the private-use candidate is filtered out";
  EXPECT_EQ(candidates[0], "set_candidate 0 把 on=1 index=0 last=-1");
  EXPECT_EQ(candidates[1], "set_candidate 1 靶 on=1 index=0 last=-1");
  EXPECT_EQ(candidates[8], "set_candidate 8 跋 on=1 index=0 last=-1");
  // The module leaves the host's highlight settings as SetUp seeded them.
  EXPECT_EQ(host.selection_int(TOVU_SELECTION_HIGHLIGHT_ON), 7);
  EXPECT_EQ(host.selection_int(TOVU_SELECTION_HIGHLIGHT_INDEX), 42);
  EXPECT_EQ(host.calls_starting("mark_"), (Calls{"mark_next_page"}));
  // Placing the window is the last host call of the keystroke.
  EXPECT_EQ(host.calls.back(), "place_window 100 220");
  FakeHost::Preedit preedit = host.preedit();
  EXPECT_EQ(preedit.text, "把");
  EXPECT_EQ(preedit.attributes, 1);
  EXPECT_EQ(preedit.attribute.end, 1);

  host.calls.clear();
  // 2 is a selection key while the list is open and picks the second entry. The commit empties the
  // preedit and hides the window.
  EXPECT_EQ(host.feed('2'), 1);
  EXPECT_EQ(host.commits, (Calls{"靶"}));
  EXPECT_EQ(host.preedit().attributes, 0);
  EXPECT_EQ(host.visible(), 0);
  EXPECT_TRUE(host.called("win_hidden"));
}

TEST_F(Typing, HostCallbacksPageAndSelect) {
  host.type("183");
  host.calls.clear();
  // From the first page, page_down lands on a last page of three and marks only the previous page.
  host.page_down();
  EXPECT_EQ(host.calls_starting("set_candidate"),
            (Calls{"set_candidate 0 霸 on=1 index=0 last=-1", "set_candidate 1 罷 on=1 index=0 last=-1",
                   "set_candidate 2 壩 on=1 index=0 last=-1"}));
  EXPECT_EQ(host.calls_starting("mark_"), (Calls{"mark_prev_page"}));
  // Back on the first page, select(1) commits its second entry.
  host.page_up();
  EXPECT_EQ(host.select(1), 1);
  EXPECT_EQ(host.commits, (Calls{"靶"}));
}

TEST_F(Typing, NoWindowModePlacesCandidatesWithoutTheWindow) {
  // With no_window set, the candidates are still placed, at another position, but the window is
  // never shown.
  host.no_window = 1;
  host.type("183");
  EXPECT_EQ(host.visible(), 0);
  EXPECT_FALSE(host.called("win_shown"));
  EXPECT_EQ(host.calls.back(), "place_window 100 200");
}

TEST_F(Typing, ModifiersAndForeignKeys) {
  host.feed('1');
  // A Mod1 key and the keysyms 0xE9 and 0xFFBE each answer 0 and leave the composed ㄅ untouched.
  EXPECT_EQ(host.feed('8', kMod1), 0);
  EXPECT_EQ(host.feed(0xE9), 0);
  EXPECT_EQ(host.feed(0xFFBE), 0);
  EXPECT_EQ(host.preedit().text, "ㄅ");

  // Caps Lock commits what is composed and passes the key on.
  EXPECT_EQ(host.feed('a', kLock), 0);
  EXPECT_EQ(host.commits, (Calls{"ㄅ"}));
  EXPECT_EQ(host.preedit().attributes, 0);
  EXPECT_EQ(host.visible(), 0);

  // With nothing composed the application gets Return.
  EXPECT_EQ(host.feed(kReturn), 0);
}

TEST_F(Typing, InactiveInputFlushesAndPasses) {
  host.feed('1');
  host.input_active = 0;
  // With input inactive, the composed ㄅ is committed and the key goes to the application.
  EXPECT_EQ(host.feed('8'), 0);
  EXPECT_EQ(host.commits, (Calls{"ㄅ"}));
  EXPECT_EQ(host.preedit().attributes, 0);
}

TEST_F(Typing, ResetAndFlush) {
  host.feed('1');
  // reset answers 1 when it dropped a composition and 0 when there was none; flush commits the
  // preview 把 and answers 0.
  EXPECT_EQ(host.reset(), 1);
  EXPECT_TRUE(host.commits.empty());
  EXPECT_EQ(host.visible(), 0);
  EXPECT_EQ(host.reset(), 0);
  host.type("183");
  EXPECT_EQ(host.flush(), 0);
  EXPECT_EQ(host.commits, (Calls{"把"}));
  EXPECT_EQ(host.visible(), 0);
}

TEST_F(Typing, ChangesWaitUntilNothingIsComposed) {
  host.feed('1');
  // A new keyboard file with other selection keys, written mid-syllable.
  TestHome::write(home.config("phonetic-keyboard2"), "zo asdfghjkl\n");
  TestHome::write(home.data("reset-learning"), "");
  TestHome::write(home.data("ferrolune-user.db-journal"), "stale");
  host.type("83");
  // The learning-reset marker also waits while a syllable is composed.
  EXPECT_TRUE(fs::exists(home.data("reset-learning")));
  // "s" is still a Bopomofo key here: it commits the highlighted candidate.
  host.feed('s');
  EXPECT_EQ(host.commits, (Calls{"把"}));
  EXPECT_TRUE(fs::exists(home.data("reset-learning")));
  host.feed(kEscape);

  // Idle now: the next key restarts the session first.
  host.type("183");
  // The restart removed the marker and the stale journal, and s now selects the second candidate,
  // 靶.
  EXPECT_FALSE(fs::exists(home.data("reset-learning")));
  EXPECT_FALSE(fs::exists(home.data("ferrolune-user.db-journal")));
  host.feed('s');
  EXPECT_EQ(host.commits, (Calls{"把", "靶"}));
}

TEST_F(Typing, KeyboardFileChoosesLayoutAndSelectionKeys) {
  TestHome::write(home.config("phonetic-keyboard2"), "et26 asdfghjkl\n");
  // ㄅ ㄚ ˇ on the ETen 26-key layout; the new file restarts the idle
  // session before the first key.
  host.type("baj");
  // baj fills a nine-entry first page, and s, the second selection key, takes 靶.
  EXPECT_EQ(host.calls_starting("set_candidate").size(), 9u);
  host.feed('s');
  EXPECT_EQ(host.commits, (Calls{"靶"}));
}

TEST_F(Typing, TheSettingsChooseCangjieAndSimplex) {
  // The Cangjie key a has two values and the Simplex key ab has one; the __property_keyname rows
  // go in beside them.
  write_sqlite(home.scratch() / "ZezAri.db", R"sql(
INSERT INTO "Generic-cj-cin" VALUES ('__property_keyname-a', '日'), ('a', '日'), ('a', '曰');
INSERT INTO "Generic-simplex-cin" VALUES ('__property_keyname-a', '日'), ('__property_keyname-b', '月'), ('ab', '易');
)sql");
  TestHome::write(home.config("ferrolune.json"), R"({"method":"cangjie"})");
  // Each rewrite moves the mtime further, first by 10 and then by 20, so the module sees a change
  // both times.
  shift_mtime(home.config("ferrolune.json"), 10);
  host.feed('a');
  EXPECT_EQ(host.preedit().text, "日");
  host.feed(' ');
  // After space, 2 picks the second value for a, 曰.
  host.feed('2');
  EXPECT_EQ(host.commits, (Calls{"曰"}));

  TestHome::write(home.config("ferrolune.json"), R"({"method":"simplex"})");
  shift_mtime(home.config("ferrolune.json"), 20);
  host.type("ab");
  // Simplex commits 易 on ab with no selection step.
  EXPECT_EQ(host.commits, (Calls{"曰", "易"}));
}

TEST_F(Typing, TouchedSettingsRestartAndAFailedRestartPassesKeys) {
  // Touching the settings makes the next key restart the session; with the model removed, the
  // restart fails and is reported.
  shift_mtime(home.config("ferrolune.json"), 10);
  fs::remove(home.scratch() / "ZezAri.db");
  EXPECT_EQ(host.feed('1'), 0);
  EXPECT_EQ(host.reports, (Calls{"Ferrolune's model is not in /usr/local/share/tovu/ferrolune"}));
  write_fixture_model(home.scratch() / "ZezAri.db");
  EXPECT_EQ(host.feed('1'), 0) << "the module stays without a session";
}

// Smart Mandarin, the method the settings start with.
class SmartTyping : public Typing {
 protected:
  // Empty settings select the default method.
  const char* settings() const override { return "{}"; }
};

constexpr int kLeft = 0xFF51;
constexpr int kDown = 0xFF54;

TEST_F(SmartTyping, ASentenceIsComposedCorrectedAndCommitted) {
  // ㄅㄚˇ ㄅㄚ: two readings converted as one composition, the caret after
  // them.
  host.type("183");
  // The trailing space gives ㄅㄚ its first tone, converted together with ㄅㄚˇ into one composition.
  host.type("18 ");
  FakeHost::Preedit preedit = host.preedit();
  EXPECT_EQ(preedit.text, "把八");
  EXPECT_EQ(preedit.cursor, 2);
  EXPECT_EQ(host.visible(), 1);
  EXPECT_TRUE(host.commits.empty());

  // Left twice then Down: the list of the first reading in the candidate
  // window.
  EXPECT_EQ(host.feed(kLeft), 1);
  EXPECT_EQ(host.preedit().cursor, 1);
  EXPECT_EQ(host.feed(kLeft), 1);
  host.calls.clear();
  // Down opens the candidates of the reading at the caret, here the first.
  EXPECT_EQ(host.feed(kDown), 1);
  Calls candidates = host.calls_starting("set_candidate");
  ASSERT_GE(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], "set_candidate 0 把 on=1 index=0 last=-1");
  EXPECT_EQ(candidates[1], "set_candidate 1 靶 on=1 index=0 last=-1");

  // The second candidate corrects the first word; Enter commits it all.
  EXPECT_EQ(host.feed('2'), 1);
  EXPECT_EQ(host.preedit().text, "靶八");
  EXPECT_TRUE(host.commits.empty());
  EXPECT_EQ(host.feed(kReturn), 1);
  EXPECT_EQ(host.commits, (Calls{"靶八"}));
  EXPECT_EQ(host.preedit().attributes, 0);
}

TEST_F(SmartTyping, ChangedSettingsRestartTheSessionInTheirMethod) {
  host.type("183");
  EXPECT_EQ(host.feed(kReturn), 1);
  EXPECT_EQ(host.commits, (Calls{"把"}));
  // Traditional Bopomofo now: the same syllable opens a list instead.
  TestHome::write(home.config("ferrolune.json"), R"({"method":"traditional"})");
  shift_mtime(home.config("ferrolune.json"), 10);
  host.calls.clear();
  host.type("183");
  // The same keys now open a nine-entry page and preview its first candidate.
  EXPECT_EQ(host.calls_starting("set_candidate").size(), 9u);
  EXPECT_EQ(host.preedit().text, "把");
  host.feed('2');
  EXPECT_EQ(host.commits, (Calls{"把", "靶"}));
}

}  // namespace
}  // namespace ferrolune::test
