// The running-text corpus the word and word-pair counts come from: an
// xz-compressed UTF-8 file of sentences, one a line (what tools/corpus
// writes to data/corpus/sentences.txt.xz). A plain file is read as it is.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace ferrolune::model_compiler {

struct CorpusText {
  std::vector<std::string> sentences;  // in file order, empty lines left out
  std::size_t characters = 0;          // Unicode scalars of all sentences
};

// Fails with the file and the reason on a read or decompression error or
// text that is not UTF-8.
std::expected<CorpusText, std::string> read_corpus_text(const std::filesystem::path& path);

}  // namespace ferrolune::model_compiler
