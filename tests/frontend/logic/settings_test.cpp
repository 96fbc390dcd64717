/*
 * Tests the settings record and its JSON file. It covers the config and marker paths under the
 * test home, and loading that takes a member only when its JSON type and range fit, otherwise
 * keeping the default. It also covers saving, which writes every member in a fixed layout through
 * ferrolune.json.tmp, and failed saves, which keep the old file and remove the temporary. load()
 * and operator== let each case compare a whole record at once.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>
#include <string>

#include "settings.h"
#include "test_home.h"
#include "tovu_module.h"

namespace ferrolune::frontend {
namespace {

using test::TestHome;
namespace fs = std::filesystem;

// Compares all seven members. A member added to ferrolune_conf must be added here too, or the
// tests would pass without checking it.
bool operator==(const ferrolune_conf& a, const ferrolune_conf& b) {
  return a.method_traditional == b.method_traditional && a.learning == b.learning &&
         a.space_opens_candidates == b.space_opens_candidates &&
         a.candidate_cursor_at_end == b.candidate_cursor_at_end &&
         a.selection_returns_to_end == b.selection_returns_to_end &&
         a.clear_composing_with_escape == b.clear_composing_with_escape &&
         a.max_completed_syllables == b.max_completed_syllables;
}

// Starting from zeros still yields default_conf() for a missing file, so loading fills in the
// defaults itself.
ferrolune_conf load() {
  ferrolune_conf conf{};
  ferrolune_conf_load(&conf);
  return conf;
}

TEST(Settings, PathsFollowHome) {
  TestHome home;
  gchar* conf = ferrolune_conf_path();
  gchar* marker = ferrolune_home_path("reset-learning");
  EXPECT_EQ(fs::path(conf), home.config("ferrolune.json"));
  EXPECT_EQ(fs::path(marker), home.data("reset-learning"));
  g_free(conf);
  g_free(marker);
}

TEST(Settings, LoadTakesOnlyWellTypedMembers) {
  TestHome home;
  ferrolune_conf defaults = default_conf();
  ferrolune_conf traditional = defaults;
  traditional.method_traditional = 1;
  // The upper end of the accepted range, 20, is taken here.
  ferrolune_conf all_set{1, 0, 0, 1, 1, 1, 20};
  ferrolune_conf cangjie = defaults;
  cangjie.method_traditional = 2;
  ferrolune_conf simplex = defaults;
  simplex.method_traditional = 3;
  ferrolune_conf limit_15 = defaults;
  limit_15.max_completed_syllables = 15;
  struct Case {
    const char* file;  // null: no file
    ferrolune_conf expected;
  } cases[] = {
      {nullptr, defaults},
      {"", defaults},
      {"{\"method\":", defaults},
      {"[1,2]", defaults},
      {R"({"method":"smart","max_completed_syllables":25})", defaults},
      {R"({"learning":"false"})", defaults},
      {R"({"method":"traditional"})", traditional},
      {R"({"method":"Traditional"})", defaults},
      {R"({"method":"cangjie"})", cangjie},
      {R"({"method":"simplex"})", simplex},
      {R"({"method":1})", defaults},
      {R"({"max_completed_syllables":9})", defaults},
      {R"({"max_completed_syllables":15.0})", defaults},
      {R"({"max_completed_syllables":15})", limit_15},
      {R"({"space_opens_candidates":0,"unknown":true})", defaults},
      {R"({"method":"traditional","learning":false,"space_opens_candidates":false,"candidate_cursor_at_end":true,
           "selection_returns_to_end":true,"clear_composing_with_escape":true,"max_completed_syllables":20})",
       all_set},
  };
  // 25 and 9 lie outside 10 to 20, and 15.0 is not an integer, so each keeps the default. A string
  // or 0 for a boolean and 1 for the method are the wrong types. Method names match only in
  // lowercase, and malformed JSON or an array gives all defaults.
  for (const Case& c : cases) {
    fs::remove(home.config("ferrolune.json"));
    if (c.file != nullptr) TestHome::write(home.config("ferrolune.json"), c.file);
    EXPECT_TRUE(load() == c.expected) << (c.file != nullptr ? c.file : "(no file)");
  }
}

TEST(Settings, SaveWritesMembersInOrderAndReadsBack) {
  TestHome home;
  // Two-space indent, one member per line in declared order, and a final newline.
  ferrolune_conf conf{1, 0, 1, 0, 1, 0, 12};
  ASSERT_EQ(ferrolune_conf_save(&conf), 1);
  EXPECT_EQ(TestHome::read(home.config("ferrolune.json")),
            "{\n"
            "  \"method\":\"traditional\",\n"
            "  \"learning\":false,\n"
            "  \"space_opens_candidates\":true,\n"
            "  \"candidate_cursor_at_end\":false,\n"
            "  \"selection_returns_to_end\":true,\n"
            "  \"clear_composing_with_escape\":false,\n"
            "  \"max_completed_syllables\":12\n"
            "}\n");
  EXPECT_FALSE(fs::exists(home.config("ferrolune.json.tmp")));
  EXPECT_TRUE(load() == conf);
  // Masking with perms::all drops the special bits, so only the owner may read, write and search
  // the config directory.
  EXPECT_EQ(fs::status(home.config("")).permissions() & fs::perms::all, fs::perms::owner_all);

  // The table methods by name; an unknown nonzero method is Traditional.
  for (const auto& [method, name] : {std::pair{2, "cangjie"}, std::pair{3, "simplex"}, std::pair{7, "traditional"}}) {
    conf.method_traditional = method;
    ASSERT_EQ(ferrolune_conf_save(&conf), 1);
    EXPECT_NE(TestHome::read(home.config("ferrolune.json")).find(std::string("\"method\":\"") + name + "\""),
              std::string::npos)
        << name;
  }

  // The value is written as given, even outside the range loading accepts.
  conf.max_completed_syllables = 99;
  ASSERT_EQ(ferrolune_conf_save(&conf), 1);
  EXPECT_NE(TestHome::read(home.config("ferrolune.json")).find("\"max_completed_syllables\":99"), std::string::npos);
}

TEST(Settings, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  TestHome home;
  const std::string old_text = R"({"method":"traditional"})";
  TestHome::write(home.config("ferrolune.json"), old_text);
  ferrolune_conf conf = default_conf();

  // Writing fails: the temporary file is a full disk.
  fs::create_symlink("/dev/full", home.config("ferrolune.json.tmp"));
  EXPECT_EQ(ferrolune_conf_save(&conf), 0);
  // symlink_status tests the link itself rather than /dev/full, so this shows that the failed save
  // removed the link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home.config("ferrolune.json.tmp"))));
  // The old file keeps its text, since the failed write replaced nothing.
  EXPECT_EQ(TestHome::read(home.config("ferrolune.json")), old_text);

  // Renaming fails: a directory stands where the file should be.
  fs::remove(home.config("ferrolune.json"));
  fs::create_directories(home.config("ferrolune.json") / "inside");
  // With a directory at the target the rename fails. The temporary is still removed, and the
  // directory is left in place with its entry.
  EXPECT_EQ(ferrolune_conf_save(&conf), 0);
  EXPECT_FALSE(fs::exists(home.config("ferrolune.json.tmp")));
  EXPECT_TRUE(fs::is_directory(home.config("ferrolune.json") / "inside"));
}

TEST(Settings, NullRecordIsRefused) {
  TestHome home;
  // Loading into null must just return, and saving null returns 0 and creates no file.
  ferrolune_conf_load(nullptr);
  EXPECT_EQ(ferrolune_conf_save(nullptr), 0);
  EXPECT_FALSE(fs::exists(home.config("ferrolune.json")));
}

}  // namespace
}  // namespace ferrolune::frontend
