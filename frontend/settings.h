// The settings file: HOME/.tovu/config/ferrolune.json, a JSON object with
// the members of ferrolune_conf. Loading never fails: a missing or
// malformed file, or a member of the wrong type or range, keeps the
// default. Saving writes a temporary file beside it and renames it over
// the old one, so a failed save leaves the old file intact and no
// temporary file behind. The exported C functions are declared in
// tovu_module.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "tovu_module.h"

namespace ferrolune::frontend {

// The input method kept in ferrolune_conf.method_traditional: 0 Smart
// Mandarin, 1 Traditional Bopomofo, 2 Cangjie, 3 Simplex. Any other
// nonzero value counts as Traditional, as every nonzero value once did.
inline constexpr std::int32_t kConfSmart = 0;
inline constexpr std::int32_t kConfTraditional = 1;
inline constexpr std::int32_t kConfCangjie = 2;
inline constexpr std::int32_t kConfSimplex = 3;

// "smart", "traditional", "cangjie" or "simplex".
const char* conf_method_name(std::int32_t method);
// The value of a method name in the settings file; Smart for any other text.
std::int32_t conf_method_from_name(std::string_view name);
bool is_table_conf_method(std::int32_t method);

ferrolune_conf default_conf();

// HOME from the environment; the empty text when unset.
const char* home_directory();

}  // namespace ferrolune::frontend
