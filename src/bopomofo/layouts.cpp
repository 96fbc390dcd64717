/*
 * Maps keyboard keys to Bopomofo components and back for the key-based layouts, while Hanyu Pinyin
 * gets only a character test. kKeyTable holds one key per layout for each component. At compile
 * time, build_key_map turns one column into a 128-entry table indexed by ASCII key, then
 * overwrites the keys that a layout shares among several components, keeping their candidate
 * order. layout_components reads those tables after fold_key has lowercased the key.
 * layout_key_for searches kKeyTable the other way, and render_layout_keys uses it to spell a whole
 * syllable part by part.
 */
#include "bopomofo/layouts.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ferrolune::bopomofo {

namespace {

// Sizes both the key columns of each row and the kKeyMaps array.
constexpr std::size_t kKeyLayoutCount = 4;  // every layout before hanyu_pinyin

constexpr bool is_key_layout(BopomofoLayout layout) noexcept {
  return layout != BopomofoLayout::HanyuPinyin;
}

// The key of every component on each key layout.
struct KeyRow {
  std::string_view component;
  // The column order must match column_of: standard is 0, eten 1, hsu 2 and eten26 3.
  std::array<char, kKeyLayoutCount> keys;  // standard, eten, hsu, eten26
};

// clang-format off
constexpr KeyRow kKeyTable[] = {
    //        standard eten  hsu  eten26
    {"ㄅ", {'1', 'b', 'b', 'b'}},
    {"ㄆ", {'q', 'p', 'p', 'p'}},
    {"ㄇ", {'a', 'm', 'm', 'm'}},
    {"ㄈ", {'z', 'f', 'f', 'f'}},
    {"ㄉ", {'2', 'd', 'd', 'd'}},
    {"ㄊ", {'w', 't', 't', 't'}},
    {"ㄋ", {'s', 'n', 'n', 'n'}},
    {"ㄌ", {'x', 'l', 'l', 'l'}},
    {"ㄍ", {'e', 'v', 'g', 'v'}},
    {"ㄎ", {'d', 'k', 'k', 'k'}},
    {"ㄏ", {'c', 'h', 'h', 'h'}},
    {"ㄐ", {'r', 'g', 'j', 'g'}},
    {"ㄑ", {'f', '7', 'v', 'v'}},
    {"ㄒ", {'v', 'c', 'c', 'c'}},
    {"ㄓ", {'5', ',', 'j', 'g'}},
    {"ㄔ", {'t', '.', 'v', 'y'}},
    {"ㄕ", {'g', '/', 'c', 'c'}},
    {"ㄖ", {'b', 'j', 'r', 'j'}},
    {"ㄗ", {'y', ';', 'z', 'q'}},
    {"ㄘ", {'h', '\'', 'a', 'w'}},
    {"ㄙ", {'n', 's', 's', 's'}},
    {"ㄧ", {'u', 'e', 'e', 'e'}},
    {"ㄨ", {'j', 'x', 'x', 'x'}},
    {"ㄩ", {'m', 'u', 'u', 'u'}},
    {"ㄚ", {'8', 'a', 'y', 'a'}},
    {"ㄛ", {'i', 'o', 'h', 'o'}},
    {"ㄜ", {'k', 'r', 'g', 'r'}},
    {"ㄝ", {',', 'w', 'e', 'w'}},
    {"ㄞ", {'9', 'i', 'i', 'i'}},
    {"ㄟ", {'o', 'q', 'a', 'q'}},
    {"ㄠ", {'l', 'z', 'w', 'z'}},
    {"ㄡ", {'.', 'y', 'o', 'p'}},
    {"ㄢ", {'0', '8', 'm', 'm'}},
    {"ㄣ", {'p', '9', 'n', 'n'}},
    {"ㄤ", {';', '0', 'k', 't'}},
    {"ㄥ", {'/', '-', 'l', 'l'}},
    {"ㄦ", {'-', '=', 'l', 'h'}},
    {"ˊ",  {'6', '2', 'd', 'f'}},
    {"ˇ",  {'3', '3', 'f', 'j'}},
    {"ˋ",  {'4', '4', 'j', 'k'}},
    {"˙",  {'7', '1', 's', 'd'}},
};
// clang-format on

// Keys that carry more than one component, with their candidates in order.
struct SharedKey {
  char key;
  // Candidates in the order the shared key offers them; there can be at most three, the size of
  // KeyCandidates::list.
  std::string_view candidates;
};

constexpr SharedKey kHsuSharedKeys[] = {
    {'m', "ㄇㄢ"}, {'f', "ㄈˇ"}, {'d', "ㄉˊ"}, {'n', "ㄋㄣ"}, {'l', "ㄌㄥㄦ"}, {'g', "ㄍㄜ"}, {'k', "ㄎㄤ"},
    {'h', "ㄏㄛ"}, {'j', "ㄐㄓˋ"}, {'v', "ㄑㄔ"}, {'c', "ㄒㄕ"}, {'a', "ㄘㄟ"}, {'s', "ㄙ˙"}, {'e', "ㄧㄝ"},
};

constexpr SharedKey kEten26SharedKeys[] = {
    {'p', "ㄆㄡ"}, {'m', "ㄇㄢ"}, {'f', "ㄈˊ"}, {'d', "ㄉ˙"}, {'t', "ㄊㄤ"}, {'n', "ㄋㄣ"}, {'l', "ㄌㄥ"},
    {'v', "ㄍㄑ"}, {'k', "ㄎˋ"}, {'h', "ㄏㄦ"}, {'g', "ㄓㄐ"}, {'c', "ㄕㄒ"}, {'j', "ㄖˇ"}, {'q', "ㄗㄟ"},
    {'w', "ㄘㄝ"},
};

// Only the first count entries of list are meaningful, so an entry with count 0 marks a key that
// stands for no component.
struct KeyCandidates {
  std::array<BopomofoSyllable, 3> list{};
  std::size_t count = 0;
};

using KeyMap = std::array<KeyCandidates, 128>;

// The column of a key layout in kKeyTable.
constexpr std::size_t column_of(BopomofoLayout layout) noexcept {
  // Every layout past the first three, Eten26 included, falls to column 3; callers check
  // is_key_layout first.
  switch (layout) {
    case BopomofoLayout::Standard: return 0;
    case BopomofoLayout::Eten: return 1;
    case BopomofoLayout::Hsu: return 2;
    default: return 3;
  }
}

// The first pass gives each key the component of its row, and a later row replaces an earlier one
// on the same key. The second pass resets each shared key and refills it in the listed order. The
// inner loop has no step of its own, so it relies on next_symbol moving pos forward; symbols that
// are not components are skipped.
constexpr KeyMap build_key_map(BopomofoLayout layout, std::span<const SharedKey> shared) {
  KeyMap map{};
  for (const KeyRow& row : kKeyTable) {
    KeyCandidates& entry = map[static_cast<std::size_t>(row.keys[column_of(layout)])];
    entry.list[0] = bopomofo_syllable(row.component);
    entry.count = 1;
  }
  for (const SharedKey& key : shared) {
    KeyCandidates& entry = map[static_cast<std::size_t>(key.key)];
    entry.count = 0;
    for (std::size_t pos = 0; pos < key.candidates.size();) {
      if (const auto component = component_of(next_symbol(key.candidates, pos))) {
        entry.list[entry.count++] = *component;
      }
    }
  }
  return map;
}

// The component of each row of kKeyTable, parsed once.
constexpr auto kKeyTableComponents = [] {
  // Parsed once at compile time, so layout_key_for compares numbers instead of reparsing a row on
  // every call.
  std::array<BopomofoSyllable, std::size(kKeyTable)> components{};
  for (std::size_t row = 0; row < components.size(); ++row) {
    components[row] = bopomofo_syllable(kKeyTable[row].component);
  }
  return components;
}();

constexpr KeyMap kKeyMaps[kKeyLayoutCount] = {
    build_key_map(BopomofoLayout::Standard, {}),
    build_key_map(BopomofoLayout::Hsu, kHsuSharedKeys),
    build_key_map(BopomofoLayout::Eten, {}),
    build_key_map(BopomofoLayout::Eten26, kEten26SharedKeys),
};

}  // namespace

std::optional<char> fold_key(char32_t character) noexcept {
  // Only ASCII passes, so the result always indexes inside a 128-entry KeyMap. Uppercase letters
  // fold to lowercase, so 'Q' and 'q' find the same entry.
  if (character > 0x7F) return std::nullopt;
  if (character >= U'A' && character <= U'Z') character += U'a' - U'A';
  return static_cast<char>(character);
}

std::span<const BopomofoSyllable> layout_components(BopomofoLayout layout, char32_t key) noexcept {
  const std::optional<char> folded = fold_key(key);
  if (!folded || !is_key_layout(layout)) return {};
  const KeyCandidates& entry = kKeyMaps[static_cast<std::size_t>(layout)][static_cast<std::size_t>(*folded)];
  // The span views a static table, so it stays valid after the call; a key with no component
  // yields an empty span.
  return std::span<const BopomofoSyllable>(entry.list.data(), entry.count);
}

std::optional<char> layout_key_for(BopomofoLayout layout, BopomofoSyllable component) noexcept {
  // Searches kKeyTable rather than the key maps, so a component whose key is shared still finds
  // it; the first matching row wins.
  if (!is_key_layout(layout) || component.empty()) return std::nullopt;
  for (std::size_t row = 0; row < std::size(kKeyTable); ++row) {
    if (kKeyTableComponents[row] == component) return kKeyTable[row].keys[column_of(layout)];
  }
  return std::nullopt;
}

std::string render_layout_keys(BopomofoLayout layout, BopomofoSyllable syllable) {
  std::string keys;
  // Masks the syllable into its initial, medial, final and tone parts, in that order; an absent
  // part is empty and adds no key. For example, ㄅ with tone ˇ on the standard layout gives "13".
  for (const std::uint16_t mask : {kInitialMask, kMedialMask, kFinalMask, kToneMask}) {
    const BopomofoSyllable component{static_cast<std::uint16_t>(syllable.value & mask)};
    if (const std::optional<char> key = layout_key_for(layout, component)) keys += *key;
  }
  return keys;
}

bool is_layout_key(BopomofoLayout layout, char32_t character) noexcept {
  if (layout == BopomofoLayout::HanyuPinyin) {
    const std::optional<char> key = fold_key(character);
    // Pinyin accepts any letter and the tone digits 2 to 5, so 'A' counts after folding but '1'
    // does not.
    return key && ((*key >= 'a' && *key <= 'z') || (*key >= '2' && *key <= '5'));
  }
  // Every other layout accepts just the keys that map to at least one component.
  return !layout_components(layout, character).empty();
}

}  // namespace ferrolune::bopomofo
