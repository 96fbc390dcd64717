// ibus-engine-ferrolune: the Ferrolune engine for IBus.
//   --ibus          started by ibus-daemon from the component file: take
//                   the component's bus name and serve engines
//   (no option)     started by hand: register the component with the
//                   running daemon, then serve engines
//   --setup         open the settings dialog and exit when it closes
//   --model FILE    the model to type with (default: the installed one)
// Exits 1 when IBus cannot be reached or the engine library is not the
// version this program was built for, 2 for a bad command line.
#include <cstdio>
#include <string>

#include <gtk/gtk.h>
#include <ibus.h>

#include "ferrolune.h"
#include "ferrolune_engine.h"
#include "settings_dialog.h"

#ifndef FERROLUNE_IBUS_MODEL_PATH
#define FERROLUNE_IBUS_MODEL_PATH "/usr/local/share/tovu/ferrolune/ZezAri.db"
#endif
#ifndef FERROLUNE_VERSION
#define FERROLUNE_VERSION "0"
#endif

namespace {

constexpr const char* kComponentName = "org.freedesktop.IBus.Ferrolune";
constexpr const char* kEngineName = "ferrolune";

int run_setup(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "ibus-engine-ferrolune: cannot open the display\n");
    return 1;
  }
  ferrolune::frontend::open_settings_dialog();
  g_signal_connect(ferrolune::frontend::settings_dialog(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_main();
  return 0;
}

// The component and engine description for a program started by hand;
// the daemon reads the same from the installed component file.
IBusComponent* hand_started_component(const std::string& exec) {
  IBusComponent* component =
      ibus_component_new(kComponentName, "Ferrolune Traditional Chinese input method", FERROLUNE_VERSION,
                         "see the project's README", "Ferrolune developers", "", exec.c_str(), "ferrolune");
  ibus_component_add_engine(component,
                            ibus_engine_desc_new(kEngineName, "Ferrolune",
                                                 "Traditional Chinese: Smart Mandarin, Bopomofo, Cangjie and Simplex",
                                                 "zh_TW", "see the project's README", "Ferrolune developers", "",
                                                 "us"));
  return component;
}

void on_disconnected(IBusBus*, gpointer) { ibus_quit(); }

}  // namespace

int main(int argc, char** argv) {
  gboolean ibus_mode = FALSE;
  gboolean setup = FALSE;
  gboolean version = FALSE;
  gchar* model = nullptr;
  GOptionEntry entries[] = {
      {"ibus", 'i', 0, G_OPTION_ARG_NONE, &ibus_mode, "Started by IBus from the component file", nullptr},
      {"setup", 's', 0, G_OPTION_ARG_NONE, &setup, "Open the settings dialog", nullptr},
      {"model", 'm', 0, G_OPTION_ARG_FILENAME, &model, "The model file (default " FERROLUNE_IBUS_MODEL_PATH ")",
       "FILE"},
      {"version", 'V', 0, G_OPTION_ARG_NONE, &version, "Print the version and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  GOptionContext* options = g_option_context_new("- the Ferrolune engine for IBus");
  g_option_context_add_main_entries(options, entries, nullptr);
  GError* error = nullptr;
  if (!g_option_context_parse(options, &argc, &argv, &error)) {
    std::fprintf(stderr, "ibus-engine-ferrolune: %s\n", error->message);
    g_error_free(error);
    g_option_context_free(options);
    return 2;
  }
  g_option_context_free(options);
  if (version) {
    std::printf("ibus-engine-ferrolune %s\n", FERROLUNE_VERSION);
    return 0;
  }
  if (setup) return run_setup(argc, argv);
  if (ferrolune_abi_version() != 1) {
    std::fprintf(stderr, "ibus-engine-ferrolune: Ferrolune's C interface is not version 1\n");
    return 1;
  }

  gchar* self_path = g_file_read_link("/proc/self/exe", nullptr);
  std::string program = self_path != nullptr ? self_path : argv[0];
  g_free(self_path);
  std::string model_path = model != nullptr ? model : FERROLUNE_IBUS_MODEL_PATH;
  g_free(model);
  gchar* quoted = g_shell_quote(program.c_str());
  std::string quoted_program = quoted;
  g_free(quoted);
  ferrolune::ibus::configure_engines(model_path, quoted_program + " --setup");

  ibus_init();
  IBusBus* bus = ibus_bus_new();
  if (!ibus_bus_is_connected(bus)) {
    std::fprintf(stderr, "ibus-engine-ferrolune: cannot connect to the IBus daemon\n");
    g_object_unref(bus);
    return 1;
  }
  g_signal_connect(bus, "disconnected", G_CALLBACK(on_disconnected), nullptr);
  IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
  ibus_factory_add_engine(factory, kEngineName, ferrolune::ibus::engine_type());
  if (ibus_mode) {
    ibus_bus_request_name(bus, kComponentName, 0);
  } else {
    gchar* model_quoted = g_shell_quote(model_path.c_str());
    IBusComponent* component = hand_started_component(quoted_program + " --model " + model_quoted);
    g_free(model_quoted);
    ibus_bus_register_component(bus, component);
  }
  ibus_main();
  g_object_unref(factory);
  g_object_unref(bus);
  return 0;
}
