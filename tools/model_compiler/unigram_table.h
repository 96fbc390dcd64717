// The language model's unigrams, from the lexicon:
//   - each character under each of its reading keys, with log10 of its
//     corpus count times the reading's share, relative to the corpus total;
//   - each word under each of its reading keys with log10 of its corpus
//     count times the reading's share, relative to the corpus total;
//   - the alias rows of the polyphone groups (polyphone_groups.h);
//   - the default row under "*" from data/default_unigram.txt.
// Without an estimate from running text, the counts are the frequency
// list's, every probability is floored (lexicon.h) and every backoff is 0;
// with one (word_pairs.h), the word's probability is the estimate's blended
// one times the reading's share, and its backoff the estimate's weight. A (qstring, current)
// pair appears once, with its best probability. Rows are sorted by qstring,
// then best first, then by text, so one key's rows are adjacent and in the
// order the engine ranks them.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "compile_report.h"
#include "data_file.h"
#include "lexicon.h"
#include "model_content.h"
#include "word_pairs.h"

namespace ferrolune::model_compiler {

std::expected<std::vector<UnigramRow>, std::string> build_unigrams(const Lexicon& lexicon,
                                                                   const DataFile& default_unigram,
                                                                   CompileReport& report,
                                                                   const LanguageEstimate* estimate = nullptr);

}  // namespace ferrolune::model_compiler
