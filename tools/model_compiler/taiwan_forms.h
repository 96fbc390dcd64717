// Taiwan standard character forms. The open dictionaries write many
// characters in forms Taiwan does not use (爲, 啓, 羣, 着, 衆, 裏 where
// Taiwan writes 為, 啟, 群, 著, 眾, 裡). TaiwanForms maps text to the
// Taiwan forms with OpenCC's Taiwan variant conversion (its "t2tw"
// configuration), and apply_taiwan_forms rewrites the open sources with it
// before anything else reads them:
//   - frequency-list entries become their Taiwan text; entries that become
//     the same text are merged (counts added, at the first one's place);
//   - Pinyin dictionary entries become their Taiwan text, so the readings
//     and shares of a variant join those of its Taiwan form; a single
//     character that changes also keeps its own entry after it, so the
//     variant stays typeable as a later candidate (it has no count left).
// The Cangjie table keeps its own texts: a code names one shape.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "compile_report.h"
#include "open_sources.h"

namespace ferrolune::model_compiler {

class TaiwanForms {
 public:
  // Opens an OpenCC configuration file (for example t2tw.json); fails with
  // OpenCC's reason.
  static std::expected<TaiwanForms, std::string> open(const std::filesystem::path& config);
  // The text in Taiwan forms (the text itself when nothing changes or the
  // conversion fails).
  std::string convert(std::string_view text) const;

 private:
  struct Handle;
  std::shared_ptr<Handle> handle_;
};

void apply_taiwan_forms(const TaiwanForms& forms, PinyinDictionary& dictionary, FrequencyList& frequencies,
                        CompileReport& report);

}  // namespace ferrolune::model_compiler
