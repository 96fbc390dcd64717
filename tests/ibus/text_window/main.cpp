// A GTK 3 window with two text views, for typing into through IBus in the
// end-to-end test; the first has the focus. On standard output it prints "window XID" once the
// window is mapped and "focused" when the view gets the focus. It writes
// the view's whole text to --text-file after every change (replacing the
// file, so a reader never sees half a text), the input method's preedit of
// the first view to --preedit-file the same way, and on SIGUSR1 saves the
// screen to --screenshot and prints "saved"; on SIGUSR2 it moves the
// focus to the other view and prints "moved".
//   ibus-text-window --text-file FILE --preedit-file FILE --screenshot PNG
#include <csignal>
#include <cstdio>

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

namespace {

gchar* text_file = nullptr;
gchar* preedit_file = nullptr;
gchar* screenshot = nullptr;
GtkWidget* first_view = nullptr;
GtkWidget* second_view = nullptr;

void on_changed(GtkTextBuffer* buffer, gpointer) {
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  g_file_set_contents(text_file, text, -1, nullptr);
  g_free(text);
}

void on_preedit(GtkTextView*, const gchar* preedit, gpointer) { g_file_set_contents(preedit_file, preedit, -1, nullptr); }

gboolean on_screenshot(gpointer) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture =
      gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  GError* error = nullptr;
  if (picture == nullptr || !gdk_pixbuf_save(picture, screenshot, "png", &error, nullptr)) {
    std::printf("screenshot failed: %s\n", error != nullptr ? error->message : "no picture");
    if (error != nullptr) g_error_free(error);
  } else {
    std::printf("saved\n");
  }
  if (picture != nullptr) g_object_unref(picture);
  std::fflush(stdout);
  return G_SOURCE_CONTINUE;
}

gboolean on_move_focus(gpointer) {
  gtk_widget_grab_focus(gtk_widget_has_focus(first_view) ? second_view : first_view);
  std::printf("moved\n");
  std::fflush(stdout);
  return G_SOURCE_CONTINUE;
}

gboolean on_mapped(GtkWidget* window, GdkEvent*, gpointer) {
  std::printf("window %lu\n", GDK_WINDOW_XID(gtk_widget_get_window(window)));
  std::fflush(stdout);
  return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("focused\n");
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  GOptionEntry entries[] = {
      {"text-file", 0, 0, G_OPTION_ARG_FILENAME, &text_file, "Where the view's text is written", "FILE"},
      {"preedit-file", 0, 0, G_OPTION_ARG_FILENAME, &preedit_file, "Where the view's preedit is written", "FILE"},
      {"screenshot", 0, 0, G_OPTION_ARG_FILENAME, &screenshot, "Where SIGUSR1 saves the screen", "PNG"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  GError* error = nullptr;
  if (!gtk_init_with_args(&argc, &argv, "- a text view for IBus", entries, nullptr, &error) ||
      text_file == nullptr || preedit_file == nullptr || screenshot == nullptr) {
    std::fprintf(stderr, "ibus-text-window: %s\n", error != nullptr ? error->message : "--text-file, --preedit-file and --screenshot are needed");
    return 2;
  }
  // A steady caret, so that the screenshot shows where it is.
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Ferrolune through IBus");
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 160);
  gtk_window_move(GTK_WINDOW(window), 20, 20);
  GtkWidget* view = gtk_text_view_new();
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 20");
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_override_font(view, font);
  G_GNUC_END_IGNORE_DEPRECATIONS
  pango_font_description_free(font);
  first_view = view;
  second_view = gtk_text_view_new();
  GtkWidget* views = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_box_pack_start(GTK_BOX(views), view, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(views), second_view, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), views);
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(on_changed), nullptr);
  g_signal_connect(view, "focus-in-event", G_CALLBACK(on_focus), nullptr);
  g_signal_connect(view, "preedit-changed", G_CALLBACK(on_preedit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGUSR1, on_screenshot, nullptr);
  g_unix_signal_add(SIGUSR2, on_move_focus, nullptr);
  g_file_set_contents(text_file, "", 0, nullptr);
  g_file_set_contents(preedit_file, "", 0, nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  gtk_main();
  return 0;
}
