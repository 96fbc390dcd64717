/*
 * Wraps an OpenCC converter and uses it to rewrite the open sources into Taiwan character forms.
 * open loads a configuration file into a shared handle, and convert runs UTF-8 text through it.
 * apply_taiwan_forms converts the frequency list first, merging entries that become the same text.
 * It then converts the Pinyin dictionary, keeping a changed single character's original entry
 * after its Taiwan form. Both passes record counts in the report.
 */
#include "taiwan_forms.h"

#include <opencc/opencc.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace ferrolune::model_compiler {

// Shared by every copy of a TaiwanForms, so the converter is closed once, when the last copy goes.
struct TaiwanForms::Handle {
  opencc_t converter = nullptr;
  ~Handle() {
    if (converter) opencc_close(converter);
  }
};

std::expected<TaiwanForms, std::string> TaiwanForms::open(const std::filesystem::path& config) {
  const opencc_t converter = opencc_open(config.c_str());
  // OpenCC signals a failed open by returning (opencc_t)-1, not null.
  if (converter == reinterpret_cast<opencc_t>(-1)) {
    const char* reason = opencc_error();
    return std::unexpected(config.string() + ": cannot open the OpenCC configuration: " +
                           (reason ? reason : "unknown error"));
  }
  TaiwanForms forms;
  // The handle is made only after a successful open, so convert always holds an open converter.
  forms.handle_ = std::make_shared<Handle>();
  forms.handle_->converter = converter;
  return forms;
}

std::string TaiwanForms::convert(std::string_view text) const {
  char* converted = opencc_convert_utf8(handle_->converter, text.data(), text.size());
  // A failed conversion yields the input unchanged, so callers never see an error here.
  if (!converted) return std::string(text);
  std::string out(converted);
  opencc_convert_utf8_free(converted);
  return out;
}

namespace {

bool one_character(std::string_view text) {
  std::size_t pos = 0;
  // True only when the text is exactly one scalar: empty text and two-character words are both
  // false.
  return base::next_scalar(text, pos) && pos == text.size();
}

}  // namespace

void apply_taiwan_forms(const TaiwanForms& forms, PinyinDictionary& dictionary, FrequencyList& frequencies,
                        CompileReport& report) {
  std::vector<FrequencyEntry> merged;
  merged.reserve(frequencies.entries.size());
  std::unordered_map<std::string, std::size_t> index;
  std::size_t changed = 0;
  for (auto& entry : frequencies.entries) {
    std::string text = forms.convert(entry.text);
    // Counts each entry whose text changed, including those merged away below.
    if (text != entry.text) ++changed;
    // The merged entry keeps the place of its first occurrence: 爲 with count 5 followed later by 為
    // with count 3 gives one 為 entry, count 8, at 爲's place.
    const auto [slot, fresh] = index.emplace(text, merged.size());
    if (fresh) {
      merged.push_back({std::move(text), entry.count});
    } else {
      merged[slot->second].count += entry.count;
      report.drop("frequency-list entries merged into their Taiwan forms (counts added)", entry.text);
    }
  }
  frequencies.entries = std::move(merged);
  report.counts["frequency-list entries written in Taiwan forms"] = changed;

  std::vector<PinyinEntry> entries;
  entries.reserve(dictionary.entries.size());
  std::size_t variants = 0;
  for (auto& entry : dictionary.entries) {
    std::string text = forms.convert(entry.text);
    if (text == entry.text) {
      entries.push_back(std::move(entry));
      continue;
    }
    ++variants;
    // The Taiwan form goes first, copying readings and shares; the original is moved in after it
    // only when it is a single character.
    PinyinEntry taiwan = entry;
    taiwan.text = std::move(text);
    entries.push_back(std::move(taiwan));
    // A changed word of two or more characters is kept only in its Taiwan form.
    if (one_character(entry.text)) entries.push_back(std::move(entry));
  }
  dictionary.entries = std::move(entries);
  report.counts["dictionary entries written in Taiwan forms"] = variants;
}

}  // namespace ferrolune::model_compiler
