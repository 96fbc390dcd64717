// The selection keys that label the IBus lookup table. Bopomofo methods
// (Smart Mandarin and Traditional) choose with the keys of the keyboard
// file, which the session was configured with; Cangjie and Simplex choose
// with the keys their dictionary names ("__property_selkey", first row),
// "123456789" when it names none or the model cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrolune::ibus {

// `method` is the settings' method value: 0 Smart Mandarin, 1 Traditional,
// 2 Cangjie, 3 Simplex.
std::string selection_keys(std::int32_t method, std::string_view keyboard_keys, std::string_view model_path);

// The label shown for one key: the key itself, "␣" for a space.
std::string key_label(char key);

}  // namespace ferrolune::ibus
