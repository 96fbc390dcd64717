// The settings dialog, opened through the module's export.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_host.h"
#include "test_home.h"
#include "widgets.h"

namespace ferrolune::test {
namespace {

namespace fs = std::filesystem;
// open() and TearDown find the dialog only by this exact title; if the module's title differs,
// open() returns null.
constexpr const char* kTitle = "tovu 晴川音鍵設定";

// Keeps the descendants of root that pass check, in the order descendants() yields them, and the
// tests compare the results by position.
template <typename Check>
std::vector<GtkWidget*> widgets_where(GtkWidget* root, Check check) {
  std::vector<GtkWidget*> found;
  for (GtkWidget* widget : descendants(root)) {
    if (check(widget)) found.push_back(widget);
  }
  return found;
}

class SettingsDialog : public testing::Test {
 protected:
  // Calls the module's exported entry point by name and drains pending events before looking the
  // window up. While the dialog is open, calling it again returns the same window.
  GtkWidget* open() {
    host.entry<void (*)()>("module_setup_window_create")();
    drain_events();
    return toplevel_titled(kTitle);
  }
  // Destroys visible message dialogs until none is left, then the settings window, so a test that
  // stops at a failed assertion leaves no windows behind.
  void TearDown() override {
    while (GtkWidget* message = visible_message_dialog()) gtk_widget_destroy(message);
    if (GtkWidget* window = toplevel_titled(kTitle)) gtk_widget_destroy(window);
  }

  // Declared before host, since members are built in declaration order and host is built from
  // home.
  TestHome home;
  FakeHost host{home};
};

TEST_F(SettingsDialog, ShowsTheSettingsInItsRows) {
  TestHome::write(home.config("ferrolune.json"),
                  R"({"method":"traditional","learning":false,"candidate_cursor_at_end":true,"max_completed_syllables":17})");
  GtkWidget* window = open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(window)), 3u);

  std::vector<std::string> labels;
  for (GtkWidget* label : widgets_where(window, [](GtkWidget* w) { return GTK_IS_LABEL(w); })) {
    labels.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
  }
  const std::vector<std::string> rows = {"輸入方式", "記住我的詞和選字", "空白鍵叫出候選字", "候選字取游標前的字",
                                         "選字後游標回到最後", "ESC 鍵清空編輯區", "編輯區最多幾個字"};
  // Only the first seven labels are compared, and ASSERT_GE keeps that slice in range.
  ASSERT_GE(labels.size(), rows.size());
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 7), rows);

  auto combos = widgets_where(window, [](GtkWidget* w) { return GTK_IS_COMBO_BOX_TEXT(w); });
  ASSERT_EQ(combos.size(), 1u);
  // "traditional" shows as index 1; the next test saves index 2 as cangjie and index 3 as simplex.
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combos[0])), 1);
  // This change is never saved, because the test ends without OK and TearDown destroys the window.
  gtk_combo_box_set_active(GTK_COMBO_BOX(combos[0]), 0);
  gchar* first = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combos[0]));
  EXPECT_STREQ(first, "智慧選字");
  g_free(first);

  auto checks = widgets_where(window, [](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); });
  ASSERT_EQ(checks.size(), 5u);
  std::vector<bool> states;
  for (GtkWidget* check : checks) states.push_back(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
  // The states follow the boolean members in declared order. Learning false and
  // candidate_cursor_at_end true come from the file, and the true, false, false at positions 1, 3
  // and 4 are what is shown for members the file omits.
  EXPECT_EQ(states, (std::vector<bool>{false, true, true, false, false}));

  auto spins = widgets_where(window, [](GtkWidget* w) { return GTK_IS_SPIN_BUTTON(w); });
  ASSERT_EQ(spins.size(), 1u);
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spins[0])), 17);
  double low = 0;
  double high = 0;
  // The range 10 to 20 matches loading, which keeps 15 and 20 but drops 9 and 25.
  gtk_spin_button_get_range(GTK_SPIN_BUTTON(spins[0]), &low, &high);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 20);
  EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(spins[0])), 0u);

  EXPECT_NE(button_labelled(window, "清除學習資料"), nullptr);
  GtkWidget* cancel = button_labelled(window, "gtk-cancel");
  GtkWidget* ok = button_labelled(window, "gtk-ok");
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(ok, nullptr);
  // Without the alternative button order Cancel stands left of OK.
  GtkWidget* buttons = gtk_widget_get_parent(ok);
  // The returned list is new and must be freed with g_list_free; it does not own the widgets.
  GList* children = gtk_container_get_children(GTK_CONTAINER(buttons));
  EXPECT_EQ(children->data, cancel);
  g_list_free(children);

  // Opening again presents the same dialog.
  EXPECT_EQ(open(), window);
  EXPECT_EQ(toplevels_titled(kTitle), 1);
}

TEST_F(SettingsDialog, OkSavesAndCloses) {
  GtkWidget* window = open();
  ASSERT_NE(window, nullptr);
  auto combos = widgets_where(window, [](GtkWidget* w) { return GTK_IS_COMBO_BOX_TEXT(w); });
  gtk_combo_box_set_active(GTK_COMBO_BOX(combos[0]), 1);
  auto spins = widgets_where(window, [](GtkWidget* w) { return GTK_IS_SPIN_BUTTON(w); });
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spins[0]), 13);
  gtk_button_clicked(GTK_BUTTON(button_labelled(window, "gtk-ok")));
  drain_events();
  EXPECT_EQ(toplevel_titled(kTitle), nullptr);
  std::string saved = TestHome::read(home.config("ferrolune.json"));
  // Searching for single members leaves the exact file layout to the settings tests, and the file
  // text is printed on failure.
  EXPECT_NE(saved.find(R"("method":"traditional")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("max_completed_syllables":13)"), std::string::npos) << saved;

  // The table methods follow the two Bopomofo methods.
  window = open();
  combos = widgets_where(window, [](GtkWidget* w) { return GTK_IS_COMBO_BOX_TEXT(w); });
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combos[0])), 1);
  gtk_combo_box_set_active(GTK_COMBO_BOX(combos[0]), 2);
  gtk_button_clicked(GTK_BUTTON(button_labelled(window, "gtk-ok")));
  drain_events();
  EXPECT_NE(TestHome::read(home.config("ferrolune.json")).find(R"("method":"cangjie")"), std::string::npos);
  window = open();
  combos = widgets_where(window, [](GtkWidget* w) { return GTK_IS_COMBO_BOX_TEXT(w); });
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combos[0])), 2);
  gtk_combo_box_set_active(GTK_COMBO_BOX(combos[0]), 3);
  gtk_button_clicked(GTK_BUTTON(button_labelled(window, "gtk-ok")));
  drain_events();
  EXPECT_NE(TestHome::read(home.config("ferrolune.json")).find(R"("method":"simplex")"), std::string::npos);
}

TEST_F(SettingsDialog, CancelClosesWithoutSaving) {
  GtkWidget* window = open();
  ASSERT_NE(window, nullptr);
  gtk_button_clicked(GTK_BUTTON(button_labelled(window, "gtk-cancel")));
  drain_events();
  EXPECT_EQ(toplevel_titled(kTitle), nullptr);
  // No config file existed before, so its absence shows that Cancel wrote nothing.
  EXPECT_FALSE(fs::exists(home.config("ferrolune.json")));
  // A new dialog can be opened after the old one is gone.
  EXPECT_NE(open(), nullptr);
}

TEST_F(SettingsDialog, FailedSaveShowsTheErrorAndKeepsTheDialog) {
  fs::create_directories(home.config(""));
  // Writing to /dev/full fails for lack of space, so the save fails while writing this temporary
  // name.
  fs::create_symlink("/dev/full", home.config("ferrolune.json.tmp"));
  GtkWidget* window = open();
  ASSERT_NE(window, nullptr);
  gtk_button_clicked(GTK_BUTTON(button_labelled(window, "gtk-ok")));
  drain_events();
  GtkWidget* error = visible_message_dialog();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(message_text(error), "無法儲存晴川音鍵的設定");
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(error)));
  EXPECT_EQ(toplevel_titled(kTitle), window);
  // symlink_status tests the link itself, since /dev/full always exists; the failed save removed
  // the link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home.config("ferrolune.json.tmp"))));
  EXPECT_FALSE(fs::exists(home.config("ferrolune.json")));
  // Answering the error closes only the error dialog.
  gtk_dialog_response(GTK_DIALOG(error), GTK_RESPONSE_OK);
  drain_events();
  EXPECT_EQ(visible_message_dialog(), nullptr);
  EXPECT_EQ(toplevel_titled(kTitle), window);
}

TEST_F(SettingsDialog, ClearingLearningOnlyCreatesTheMarker) {
  GtkWidget* window = open();
  ASSERT_NE(window, nullptr);
  GtkWidget* clear = button_labelled(window, "清除學習資料");

  // No drain_events runs between the click and the lookup, so the question exists as soon as the
  // click returns.
  gtk_button_clicked(GTK_BUTTON(clear));
  GtkWidget* question = visible_message_dialog();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(message_text(question), "清除晴川音鍵記住的詞和選字？這無法復原。");
  gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  drain_events();
  EXPECT_FALSE(fs::exists(home.data("reset-learning")));

  TestHome::write(home.data("ferrolune-user.db"), "learned");
  // Each round overwrites the marker with text, so the second round shows that clearing writes it
  // back empty rather than keeping the file.
  for (int round = 0; round < 2; ++round) {
    gtk_button_clicked(GTK_BUTTON(clear));
    question = visible_message_dialog();
    ASSERT_NE(question, nullptr);
    gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_OK);
    drain_events();
    EXPECT_TRUE(fs::exists(home.data("reset-learning")));
    EXPECT_EQ(fs::file_size(home.data("reset-learning")), 0u);
    TestHome::write(home.data("reset-learning"), "not empty");
  }
  // The database is left intact; it is deleted when a session start applies the marker.
  EXPECT_EQ(TestHome::read(home.data("ferrolune-user.db")), "learned");
  EXPECT_EQ(toplevel_titled(kTitle), window);
}

}  // namespace
}  // namespace ferrolune::test
