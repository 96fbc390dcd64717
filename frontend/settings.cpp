/*
 * Loads and saves the user's settings as a JSON object and builds the per-user paths under HOME.
 * kBoolMembers describes the boolean settings once, pairing each JSON key with a ferrolune_conf
 * field through a pointer to member, so load and save use the same keys. Loading starts from
 * default_conf and overwrites a field only when its member is present with the right JSON type
 * and, for the syllable limit, the right range. Saving builds the whole object and writes it
 * through write_all to a temporary file, which is then renamed into place.
 */
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glib.h>
#include <json-c/json.h>

namespace ferrolune::frontend {

namespace {

struct BoolMember {
  const char* key;
  int32_t ferrolune_conf::*field;
};

// The method and the syllable limit are left out because they are not booleans and are handled
// separately in load and save.
constexpr BoolMember kBoolMembers[] = {
    {"learning", &ferrolune_conf::learning},
    {"space_opens_candidates", &ferrolune_conf::space_opens_candidates},
    {"candidate_cursor_at_end", &ferrolune_conf::candidate_cursor_at_end},
    {"selection_returns_to_end", &ferrolune_conf::selection_returns_to_end},
    {"clear_composing_with_escape", &ferrolune_conf::clear_composing_with_escape},
};

// Writes text plus a newline. fflush and fclose run even after a failed write, because ok stands
// on the right of each &&, so the file is always closed and any failure gives false.
bool write_all(const char* path, const char* text) {
  FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  std::size_t length = std::strlen(text);
  bool ok = std::fwrite(text, 1, length, file) == length && std::fputc('\n', file) != EOF;
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace

// Smart method, learning and space-opens-candidates on, the other switches off, at most 10
// completed syllables.
ferrolune_conf default_conf() {
  return ferrolune_conf{.method_traditional = 0,
                        .learning = 1,
                        .space_opens_candidates = 1,
                        .candidate_cursor_at_end = 0,
                        .selection_returns_to_end = 0,
                        .clear_composing_with_escape = 0,
                        .max_completed_syllables = 10};
}

// Numbers outside the named values come out as "traditional".
const char* conf_method_name(std::int32_t method) {
  switch (method) {
    case kConfSmart: return "smart";
    case kConfCangjie: return "cangjie";
    case kConfSimplex: return "simplex";
    default: return "traditional";
  }
}

// Unknown names give Smart, while conf_method_name maps unknown numbers to Traditional; a file
// saying "foo" therefore loads as Smart.
std::int32_t conf_method_from_name(std::string_view name) {
  if (name == "traditional") return kConfTraditional;
  if (name == "cangjie") return kConfCangjie;
  if (name == "simplex") return kConfSimplex;
  return kConfSmart;
}

bool is_table_conf_method(std::int32_t method) { return method == kConfCangjie || method == kConfSimplex; }

const char* home_directory() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace ferrolune::frontend

using namespace ferrolune::frontend;

extern "C" char* ferrolune_conf_path(void) {
  return g_build_filename(home_directory(), ".tovu", "config", "ferrolune.json", nullptr);
}

extern "C" char* ferrolune_home_path(const char* name) {
  return g_build_filename(home_directory(), ".tovu", "ferrolune", name != nullptr ? name : "", nullptr);
}

extern "C" void ferrolune_conf_load(ferrolune_conf* conf) {
  if (conf == nullptr) return;
  *conf = default_conf();
  gchar* path = ferrolune_conf_path();
  json_object* root = json_object_from_file(path);
  g_free(path);
  if (root == nullptr) return;
  if (json_object_is_type(root, json_type_object)) {
    json_object* value = nullptr;
    if (json_object_object_get_ex(root, "method", &value) && json_object_is_type(value, json_type_string)) {
      conf->method_traditional = conf_method_from_name(json_object_get_string(value));
    }
    for (const BoolMember& member : kBoolMembers) {
      if (json_object_object_get_ex(root, member.key, &value) && json_object_is_type(value, json_type_boolean)) {
        // Only real JSON booleans count: a value of 1 or "true" keeps the default.
        conf->*member.field = json_object_get_boolean(value) ? 1 : 0;
      }
    }
    if (json_object_object_get_ex(root, "max_completed_syllables", &value) &&
        json_object_is_type(value, json_type_int)) {
      // Only a JSON integer from 10 to 20 is taken; 25, 9 or 12.0 leave the default 10.
      int64_t limit = json_object_get_int64(value);
      if (limit >= 10 && limit <= 20) conf->max_completed_syllables = static_cast<int32_t>(limit);
    }
  }
  json_object_put(root);
}

extern "C" int ferrolune_conf_save(const ferrolune_conf* conf) {
  if (conf == nullptr) return 0;
  json_object* root = json_object_new_object();
  json_object_object_add(root, "method", json_object_new_string(conf_method_name(conf->method_traditional)));
  for (const BoolMember& member : kBoolMembers) {
    json_object_object_add(root, member.key, json_object_new_boolean(conf->*member.field != 0));
  }
  json_object_object_add(root, "max_completed_syllables", json_object_new_int(conf->max_completed_syllables));
  // The text is copied into a std::string before json_object_put frees root along with the buffer
  // json-c returned.
  std::string text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE);
  json_object_put(root);

  gchar* path = ferrolune_conf_path();
  gchar* directory = g_path_get_dirname(path);
  g_mkdir_with_parents(directory, 0700);
  g_free(directory);
  std::string temporary = std::string(path) + ".tmp";
  // rename replaces path in one step, so readers see either the old file or the new one. On any
  // failure the temporary file is removed and the old file stays as it was.
  bool ok = write_all(temporary.c_str(), text.c_str()) && std::rename(temporary.c_str(), path) == 0;
  if (!ok) std::remove(temporary.c_str());
  g_free(path);
  return ok ? 1 : 0;
}
