#include "ferrolune_engine.h"

#include <unistd.h>

#include <utility>

#include "candidate_labels.h"
#include "engine_request.h"
#include "engine_view.h"
#include "frontend_state.h"
#include "host_table.h"
#include "key_translation.h"
#include "session_start.h"
#include "settings.h"

namespace ferrolune::ibus {

namespace {

constexpr const char* kSetupProperty = "setup";

// The one session of this program and what is shown from it.
struct SharedSession {
  frontend::FrontEndState state;
  frontend::HostServices host = engine_host();
  std::string model_path;
  std::string setup_command;
  std::string selection_keys;
  // The engine whose context receives commits: the last one that had a
  // key, a focus or a click.
  IBusEngine* owner = nullptr;
  // A failed start is tried again at the next focus, not at every key.
  bool start_failed = false;
};

SharedSession& shared() {
  static SharedSession* instance = new SharedSession;
  return *instance;
}

void refresh_selection_keys() {
  SharedSession& s = shared();
  ferrolune_conf conf{};
  ferrolune_conf_load(&conf);
  frontend::KeyboardChoice keyboard = frontend::read_keyboard_file(frontend::keyboard_file_path());
  s.selection_keys = selection_keys(conf.method_traditional, keyboard.selection_keys, s.model_path);
}

void clear_view(IBusEngine* engine) {
  ibus_engine_hide_preedit_text(engine);
  ibus_engine_hide_lookup_table(engine);
  ibus_engine_hide_auxiliary_text(engine);
}

void show(IBusEngine* engine) {
  SharedSession& s = shared();
  IBusText* text = preedit_text(s.state);
  gboolean composing = ibus_text_get_length(text) > 0;
  // IBus itself commits the shown composition to the application when
  // the context loses the focus or the engine is switched off, at a time
  // when the engine can no longer reach that context.
  ibus_engine_update_preedit_text_with_mode(engine, text, preedit_cursor(s.state), composing,
                                            IBUS_ENGINE_PREEDIT_COMMIT);
  if (IBusLookupTable* table = lookup_table(s.state, s.selection_keys)) {
    ibus_engine_update_lookup_table(engine, table, TRUE);
  } else {
    ibus_engine_hide_lookup_table(engine);
  }
  std::string page = page_indicator(s.state);
  if (page.empty()) {
    ibus_engine_hide_auxiliary_text(engine);
  } else {
    ibus_engine_update_auxiliary_text(engine, ibus_text_new_from_string(page.c_str()), TRUE);
  }
}

enum class Commit { kToOwner, kAlreadyDoneByIBus };

// Finishes the composition (the engine learns from it as from any commit)
// and hides the view. The text goes to the owner, unless IBus has already
// committed the shown composition itself.
void flush(IBusEngine* engine, Commit commit) {
  SharedSession& s = shared();
  if (s.state.session != nullptr && frontend::is_composing(s.state)) {
    if (commit == Commit::kAlreadyDoneByIBus) set_commit_target(nullptr);
    frontend::send_finish(s.state, s.host);
    set_commit_target(s.owner);
  }
  clear_view(engine);
}

// Makes `engine` the owner. A composition left by another context is
// finished first; IBus committed its shown text when that context lost
// the focus.
void take_ownership(IBusEngine* engine) {
  SharedSession& s = shared();
  if (s.owner != engine && s.owner != nullptr && frontend::is_composing(s.state)) {
    flush(s.owner, Commit::kAlreadyDoneByIBus);
  }
  s.owner = engine;
  set_commit_target(engine);
}

// Starts the session when there is none (unless starting failed since the
// last focus); otherwise runs the restart check while nothing is composed.
// True with a session.
bool session_ready() {
  SharedSession& s = shared();
  if (s.state.session == nullptr) {
    if (s.start_failed) return false;
    // The shared start names the tovu module's model folder when the
    // model is missing; this program's model may be elsewhere.
    if (access(s.model_path.c_str(), R_OK) != 0) {
      g_warning("Ferrolune's model %s cannot be read", s.model_path.c_str());
      s.start_failed = true;
      return false;
    }
    if (frontend::start_session(s.state, s.host, s.model_path) == 0) {
      s.start_failed = true;
      return false;
    }
    refresh_selection_keys();
    return true;
  }
  if (!frontend::is_composing(s.state)) {
    auto settings = s.state.settings_mtime;
    auto keyboard = s.state.keyboard_mtime;
    frontend::restart_if_changed(s.state, s.host, s.model_path);
    if (s.state.session == nullptr) s.start_failed = true;
    if (s.state.session != nullptr &&
        (settings != s.state.settings_mtime || keyboard != s.state.keyboard_mtime)) {
      refresh_selection_keys();
    }
  }
  return s.state.session != nullptr;
}

json_object* named_key_request(const char* key) {
  json_object* request = json_object_new_object();
  json_object_object_add(request, "type", json_object_new_string("key"));
  json_object_object_add(request, "key", json_object_new_string(key));
  return request;
}

void send_and_show(IBusEngine* engine, json_object* request) {
  take_ownership(engine);
  SharedSession& s = shared();
  if (s.state.session == nullptr) {
    json_object_put(request);
    return;
  }
  frontend::send_request(s.state, s.host, request);
  show(engine);
}

}  // namespace

void configure_engines(std::string model_path, std::string setup_command) {
  shared().model_path = std::move(model_path);
  shared().setup_command = std::move(setup_command);
}

}  // namespace ferrolune::ibus

using namespace ferrolune::ibus;
using ferrolune::frontend::FrontEndState;

struct FerroluneEngine {
  IBusEngine parent;
  IBusPropList* properties;
};

struct FerroluneEngineClass {
  IBusEngineClass parent;
};

namespace {

gpointer parent_class = nullptr;

FerroluneEngine* self(IBusEngine* engine) { return reinterpret_cast<FerroluneEngine*>(engine); }

gboolean on_key(IBusEngine* engine, guint keyval, guint /*keycode*/, guint modifiers) {
  if ((modifiers & IBUS_RELEASE_MASK) != 0) return FALSE;
  take_ownership(engine);
  if (!session_ready()) return FALSE;
  FrontEndState& state = shared().state;
  constexpr guint kPassOn = IBUS_MOD1_MASK | IBUS_SUPER_MASK | IBUS_HYPER_MASK | IBUS_META_MASK;
  if ((modifiers & kPassOn) != 0) return FALSE;
  if ((modifiers & IBUS_LOCK_MASK) != 0) {
    flush(engine, Commit::kToOwner);
    return FALSE;
  }
  json_object* request = ferrolune::frontend::translate_key(keyval, modifiers);
  if (request == nullptr) return FALSE;
  ferrolune::frontend::send_request(state, shared().host, request);
  show(engine);
  return ferrolune::frontend::key_consumed(state) != 0 ? TRUE : FALSE;
}

void on_focus_in(IBusEngine* engine) {
  take_ownership(engine);
  shared().start_failed = false;
  ibus_engine_register_properties(engine, self(engine)->properties);
  if (session_ready()) show(engine);
}

void on_focus_out(IBusEngine* engine) {
  if (shared().owner == engine) flush(engine, Commit::kAlreadyDoneByIBus);
}

void on_enable(IBusEngine* engine) {
  take_ownership(engine);
  session_ready();
}

void on_disable(IBusEngine* engine) {
  if (shared().owner == engine) flush(engine, Commit::kAlreadyDoneByIBus);
}

void on_reset(IBusEngine* engine) {
  SharedSession& s = shared();
  if (s.owner == engine && s.state.session != nullptr) ferrolune::frontend::send_reset(s.state, s.host);
  clear_view(engine);
}

void on_page_up(IBusEngine* engine) { send_and_show(engine, named_key_request("page_up")); }
void on_page_down(IBusEngine* engine) { send_and_show(engine, named_key_request("page_down")); }
void on_cursor_up(IBusEngine* engine) { send_and_show(engine, named_key_request("up")); }
void on_cursor_down(IBusEngine* engine) { send_and_show(engine, named_key_request("down")); }

void on_candidate_clicked(IBusEngine* engine, guint index, guint /*button*/, guint /*state*/) {
  json_object* request = json_object_new_object();
  json_object_object_add(request, "type", json_object_new_string("select"));
  json_object_object_add(request, "index", json_object_new_uint64(index));
  send_and_show(engine, request);
}

void on_property_activate(IBusEngine* /*engine*/, const gchar* name, guint /*state*/) {
  if (g_strcmp0(name, kSetupProperty) != 0) return;
  GError* error = nullptr;
  if (!g_spawn_command_line_async(shared().setup_command.c_str(), &error)) {
    g_warning("cannot open the settings: %s", error->message);
    g_error_free(error);
  }
}

void on_destroy(IBusObject* object) {
  auto* engine = reinterpret_cast<IBusEngine*>(object);
  SharedSession& s = shared();
  if (s.owner == engine) {
    s.owner = nullptr;
    set_commit_target(nullptr);
  }
  FerroluneEngine* ferrolune = self(engine);
  if (ferrolune->properties != nullptr) {
    g_object_unref(ferrolune->properties);
    ferrolune->properties = nullptr;
  }
  static_cast<IBusObjectClass*>(parent_class)->destroy(object);
}

void instance_init(GTypeInstance* instance, gpointer) {
  auto* engine = reinterpret_cast<FerroluneEngine*>(instance);
  engine->properties = ibus_prop_list_new();
  g_object_ref_sink(engine->properties);
  IBusProperty* setup = ibus_property_new(kSetupProperty, PROP_TYPE_NORMAL,
                                          ibus_text_new_from_string("設定"), "preferences-desktop",
                                          ibus_text_new_from_string("Ferrolune 設定"), TRUE, TRUE,
                                          PROP_STATE_UNCHECKED, nullptr);
  ibus_prop_list_append(engine->properties, setup);
}

void class_init(gpointer klass, gpointer) {
  parent_class = g_type_class_peek_parent(klass);
  auto* engine = static_cast<IBusEngineClass*>(klass);
  engine->process_key_event = on_key;
  engine->focus_in = on_focus_in;
  engine->focus_out = on_focus_out;
  engine->enable = on_enable;
  engine->disable = on_disable;
  engine->reset = on_reset;
  engine->page_up = on_page_up;
  engine->page_down = on_page_down;
  engine->cursor_up = on_cursor_up;
  engine->cursor_down = on_cursor_down;
  engine->candidate_clicked = on_candidate_clicked;
  engine->property_activate = on_property_activate;
  static_cast<IBusObjectClass*>(klass)->destroy = on_destroy;
}

}  // namespace

namespace ferrolune::ibus {

GType engine_type() {
  static GType type = g_type_register_static_simple(ibus_engine_get_type(), "FerroluneEngine",
                                                    sizeof(FerroluneEngineClass), class_init,
                                                    sizeof(FerroluneEngine), instance_init, GTypeFlags{});
  return type;
}

}  // namespace ferrolune::ibus
