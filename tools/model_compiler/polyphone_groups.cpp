/*
 * Works out the reading-key aliases that let a word be found under another tone of its first
 * syllable. polyphone_groups encodes each comma-separated group with the engine's reading codec,
 * splits the result into two-byte syllable keys and names the group after its first member.
 * polyphone_characters then looks through the lexicon for the characters that hold enough of a
 * group's readings. first_character gives the lookup key that unigram_table pairs with a row's
 * first syllable.
 */
#include "polyphone_groups.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/utf8.h"
#include "bopomofo/reading_codec.h"

namespace ferrolune::model_compiler {
namespace {

// Each group's members in the engine's order; the first names the group.
constexpr std::array<std::string_view, 21> kGroups = {
    "ㄧ,ㄧˋ,ㄧˊ",   "ㄅㄨˋ,ㄅㄨˊ",   "ㄕˊ,ㄕㄜˊ,ㄕㄣˊ", "ㄜˋ",          "ㄛˊ,ㄜˊ",
    "ㄍㄜˋ,ㄍㄜ˙",  "ㄇㄣˊ,ㄇㄣ˙",   "ㄉㄠˇ,ㄉㄠˋ",     "ㄇㄛ˙,ㄇㄜ˙",  "ㄌㄧ,ㄌㄧˇ",
    "ㄋㄚˇ,ㄋㄟˇ",  "ㄇㄚˊ,ㄇㄚ˙",   "ㄏㄨㄚ,ㄏㄨㄚˊ",  "ㄨˋ,ㄜˇ",      "ㄡˋ,ㄩˇ",
    "ㄏㄜˋ,ㄒㄧㄚˋ", "ㄋㄜ,ㄋㄧˊ",    "ㄌㄧㄝ,ㄌㄧㄝˇ",  "ㄗㄢˊ,ㄗㄚˊ",  "ㄗˇ,ㄗ˙",
    "ㄦ,ㄦˊ",
};

}  // namespace

std::vector<PolyphoneGroup> polyphone_groups() {
  std::vector<PolyphoneGroup> groups;
  for (const std::string_view members : kGroups) {
    // Entries the codec cannot encode are skipped, so the result may hold fewer than 21 groups.
    const auto encoded = bopomofo::encode_reading(members);
    if (!encoded) continue;  // the tests pin every group key, so a typo here shows
    PolyphoneGroup group;
    // Splits the encoded qstring two bytes per syllable; a trailing odd byte would be dropped.
    for (std::size_t i = 0; i + 1 < encoded->qstring.size(); i += 2) {
      group.members.push_back(encoded->qstring.substr(i, 2));
    }
    group.key = group.members.front() + "#";
    groups.push_back(std::move(group));
  }
  return groups;
}

std::string first_character(std::string_view text) {
  std::size_t pos = 0;
  // pos is moved past one UTF-8 scalar, and the prefix up to it is the first character.
  base::next_scalar(text, pos);
  return std::string(text.substr(0, pos));
}

std::map<std::string, const PolyphoneGroup*> polyphone_characters(const Lexicon& lexicon,
                                                                  const std::vector<PolyphoneGroup>& groups) {
  std::map<std::string, const PolyphoneGroup*> members;  // "character\tkey" -> group
  for (const auto& character : lexicon.characters) {
    for (const auto& group : groups) {
      std::size_t held = 0;
      for (const auto& reading : character.readings) {
        held += static_cast<std::size_t>(std::ranges::count(group.members, reading.qstring));
      }
      // Needs two of the group's readings, or one in a group of one; a character read only ㄧ does
      // not count for the 一 group.
      if (held < std::min<std::size_t>(2, group.members.size())) continue;
      // Every member is mapped, including ones the character lacks. A character read ㄧ and ㄧˋ also
      // maps its ㄧˊ key; on a repeated key, emplace keeps the group found first.
      for (const auto& member : group.members) members.emplace(character.text + '\t' + member, &group);
    }
  }
  return members;
}

}  // namespace ferrolune::model_compiler
