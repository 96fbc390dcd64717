// ferrolune-model-compiler: builds the shared model ZezAri.db from the
// open dictionary files and the data/ files of this repository.
//
//   ferrolune-model-compiler --output PATH [--pinyin FILE] [--frequency FILE]
//                            [--cangjie FILE] [--data DIR] [--taiwan-forms CONFIG]
//                            [--corpus FILE] [--no-bigrams] [--no-corpus] [--syllables]
//
// With a corpus (by default data/corpus/sentences.txt.xz) the lexicon
// takes the words the corpus shows that both sources lack
// (find_corpus_words), the unigrams blend its word counts with the
// frequency list and the bigrams and
// back-off weights are estimated from it (word_pairs.h); --no-bigrams
// leaves the word pairs out (an empty bigrams table, backoffs 0) and
// --no-corpus builds the model from the frequency list alone.
//
// Prints a summary (readings converted and not, rows dropped by reason,
// rows per table, file size, time) and exits 0; on a broken input it
// prints the reason in one line on standard error, writes no model and
// exits 1; a usage error exits 2 (tools/common/command_line.h).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "associated_table.h"
#include "command_line.h"
#include "bopomofo/syllable.h"
#include "compile_report.h"
#include "data_file.h"
#include "dictionary_tables.h"
#include "lexicon.h"
#include "model_writer.h"
#include "open_sources.h"
#include "pinyin_reading.h"
#include "taiwan_forms.h"
#include "corpus_text.h"
#include "word_pairs.h"
#include "unigram_table.h"

namespace ferrolune::model_compiler {
namespace {

// Our data files: installed beside an installed compiler, else the ones of
// the source tree this compiler was built from.
std::filesystem::path default_data_directory() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto installed = (executable.parent_path() / FERROLUNE_INSTALLED_DATA_DIR).lexically_normal();
    if (std::filesystem::is_directory(installed, error)) return installed;
  }
  return FERROLUNE_DATA_DIR;
}

struct Arguments {
  std::filesystem::path pinyin = "/usr/share/rime-data/terra_pinyin.dict.yaml";
  std::filesystem::path frequency = "/usr/share/rime-data/essay.txt";
  std::filesystem::path cangjie = "/usr/share/rime-data/cangjie5.dict.yaml";
  std::filesystem::path data = default_data_directory();
  std::filesystem::path taiwan_forms = FERROLUNE_OPENCC_TAIWAN;
  std::filesystem::path corpus = default_data_directory() / "corpus" / "sentences.txt.xz";
  bool bigrams = true;
  bool use_corpus = true;
  std::filesystem::path output;
  bool syllables = false;
};

constexpr const char* kUsage =
    "usage: ferrolune-model-compiler --output PATH [--pinyin FILE] [--frequency FILE]\n"
    "                                [--cangjie FILE] [--data DIR] [--taiwan-forms CONFIG]\n"
    "                                [--corpus FILE] [--no-bigrams] [--no-corpus] [--syllables]\n"
    "       ferrolune-model-compiler --help | --version\n";

std::expected<Arguments, std::string> parse_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--syllables") {
      arguments.syllables = true;
      continue;
    }
    if (name == "--no-bigrams" || name == "--no-corpus") {
      (name == "--no-bigrams" ? arguments.bigrams : arguments.use_corpus) = false;
      continue;
    }
    std::filesystem::path* target = name == "--output"      ? &arguments.output
                                    : name == "--pinyin"    ? &arguments.pinyin
                                    : name == "--frequency" ? &arguments.frequency
                                    : name == "--cangjie"   ? &arguments.cangjie
                                    : name == "--data"      ? &arguments.data
                                    : name == "--taiwan-forms" ? &arguments.taiwan_forms
                                    : name == "--corpus"    ? &arguments.corpus
                                                            : nullptr;
    if (!target) return std::unexpected("unknown argument " + std::string(name));
    if (i + 1 == argc) return std::unexpected(std::string(name) + " needs a value");
    *target = argv[++i];
  }
  if (arguments.output.empty()) return std::unexpected("--output is required");
  return arguments;
}

std::expected<DataFiles, std::string> read_data_files(const std::filesystem::path& directory) {
  DataFiles files;
  const std::pair<const char*, DataFile*> names[] = {
      {"cangjie_radicals.txt", &files.radicals},
      {"table_properties.txt", &files.table_properties},
      {"punctuation.txt", &files.punctuation},
      {"control_lists.txt", &files.control_lists},
      {"punctuation_halfwidth.txt", &files.halfwidth},
      {"punctuation_mixedwidth.txt", &files.mixedwidth},
      {"pinyin_exceptions.txt", &files.pinyin_exceptions},
      {"default_unigram.txt", &files.default_unigram},
  };
  for (const auto& [name, file] : names) {
    auto read = read_data_file(directory / name);
    if (!read) return std::unexpected(read.error());
    *file = std::move(*read);
  }
  return files;
}

std::string fixed(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::vector<KeyValueRow> model_info(const PinyinDictionary& pinyin, const CangjieDictionary& cangjie,
                                    const std::filesystem::path& corpus_path, const CorpusText* corpus,
                                    const LanguageEstimate* estimate, std::size_t bigram_rows) {
  std::vector<KeyValueRow> info = {
      {"format", "ferrolune model 1"},
      {"compiled_by", "ferrolune-model-compiler: a derived work of the sources below, built on this machine"},
      {"source.pinyin", "terra_pinyin.dict.yaml (Debian package rime-data-terra-pinyin), version " + pinyin.version},
      {"licence.pinyin", "CC BY-SA 3.0, derived from CC-CEDICT"},
      {"source.frequency", "essay.txt (Debian package rime-essay)"},
      {"licence.frequency", "LGPL-3"},
      {"source.cangjie", "cangjie5.dict.yaml (Debian package rime-data-cangjie5), version " + cangjie.version},
      {"licence.cangjie", "LGPL-3 as packaged; the file's own header says GPL"},
      {"source.taiwan_forms", "OpenCC's Taiwan variant conversion t2tw (Debian package libopencc-data)"},
      {"licence.taiwan_forms", "Apache-2.0"},
      {"source.data", "the data/ files of Ferrolune: radical names, table properties, punctuation and "
                      "control lists, Pinyin exceptions, default unigram"},
  };
  if (!corpus || !estimate) {
    info.push_back({"bigrams", "none: built from the frequency list alone (--no-corpus)"});
    return info;
  }
  info.push_back({"source.corpus", corpus_path.filename().string() + ": sentences of the Taiwan Chinese translations "
                                   "and documentation in Debian packages (tools/corpus/ferrolune-corpus; "
                                   "packages, versions, licences and files in data/corpus/provenance.tsv)"});
  info.push_back({"licence.corpus", "the licences of the packages listed in data/corpus/provenance.tsv"});
  info.push_back({"corpus.size", std::to_string(corpus->sentences.size()) + " sentences, " +
                                     std::to_string(corpus->characters) + " characters, " +
                                     std::to_string(estimate->tokens) + " words after segmentation"});
  const auto& options = estimate->options;
  if (bigram_rows == 0) {
    info.push_back({"bigrams", "none (--no-bigrams); unigrams blend the corpus " + fixed(options.corpus_weight, 2) +
                                   " : " + fixed(1 - options.corpus_weight, 2) + " with the frequency list"});
    return info;
  }
  info.push_back({"bigrams", "Katz-style back-off bigrams: absolute discounting D = " + fixed(options.discount, 2) +
                                 ", pairs seen at least " + std::to_string(options.cutoff) +
                                 " times, back-off weights normalising each history; unigrams blend the "
                                 "corpus " + fixed(options.corpus_weight, 2) + " : " +
                                 fixed(1 - options.corpus_weight, 2) + " with the frequency list; " +
                                 std::to_string(bigram_rows) + " rows"});
  return info;
}

std::expected<void, std::string> compile(const Arguments& arguments) {
  const auto start = std::chrono::steady_clock::now();
  CompileReport report;

  auto data = read_data_files(arguments.data);
  if (!data) return std::unexpected(data.error());
  auto converter = PinyinConverter::from_exceptions(data->pinyin_exceptions);
  if (!converter) return std::unexpected(converter.error());
  auto pinyin = read_pinyin_dictionary(arguments.pinyin);
  if (!pinyin) return std::unexpected(pinyin.error());
  auto frequency = read_frequency_list(arguments.frequency);
  if (!frequency) return std::unexpected(frequency.error());
  auto cangjie = read_cangjie_dictionary(arguments.cangjie);
  if (!cangjie) return std::unexpected(cangjie.error());
  auto taiwan = TaiwanForms::open(arguments.taiwan_forms);
  if (!taiwan) return std::unexpected(taiwan.error());
  apply_taiwan_forms(*taiwan, *pinyin, *frequency, report);

  auto lexicon = build_lexicon(*pinyin, *frequency, *converter, report);
  if (!lexicon) return std::unexpected(lexicon.error());
  if (arguments.syllables) {
    for (const auto& [spelling, syllable] : converter->seen()) {
      std::cout << spelling << '\t' << (syllable ? bopomofo::render_bopomofo(*syllable) : "-") << '\n';
    }
  }

  ModelContent content;
  std::optional<CorpusText> corpus;
  std::optional<LanguageEstimate> estimate;
  if (arguments.use_corpus) {
    auto text = read_corpus_text(arguments.corpus);
    if (!text) return std::unexpected(text.error());
    corpus = std::move(*text);
    std::size_t found = 0;
    for (const auto& word : find_corpus_words(*lexicon, *corpus, *taiwan)) {
      if (add_derived_word(*lexicon, word)) ++found;
    }
    report.counts["words found in the corpus"] = found;
    estimate = estimate_language_model(*lexicon, *corpus, *taiwan, WordPairOptions{}, report);
    if (arguments.bigrams) {
      content.bigrams = std::move(estimate->bigrams);
    } else {
      estimate->backoff.clear();
    }
    estimate->bigrams.clear();
  }
  auto unigrams = build_unigrams(*lexicon, data->default_unigram, report, estimate ? &*estimate : nullptr);
  if (!unigrams) return std::unexpected(unigrams.error());
  content.unigrams = std::move(*unigrams);
  auto phonetic = build_phonetic_table(*lexicon, *data);
  if (!phonetic) return std::unexpected(phonetic.error());
  content.phonetic = std::move(*phonetic);
  auto shapes = build_shape_tables(*cangjie, *lexicon, *data, report);
  if (!shapes) return std::unexpected(shapes.error());
  content.cangjie = std::move(shapes->cangjie);
  content.simplex = std::move(shapes->simplex);
  auto halfwidth = build_punctuation_table(data->halfwidth);
  if (!halfwidth) return std::unexpected(halfwidth.error());
  content.halfwidth = std::move(*halfwidth);
  auto mixedwidth = build_punctuation_table(data->mixedwidth);
  if (!mixedwidth) return std::unexpected(mixedwidth.error());
  content.mixedwidth = std::move(*mixedwidth);
  auto associated = build_associated_tables(*frequency, report);
  content.associated = std::move(associated.phrases);
  content.collections = std::move(associated.collections);
  content.info = model_info(*pinyin, *cangjie, arguments.corpus, corpus ? &*corpus : nullptr,
                            estimate ? &*estimate : nullptr, content.bigrams.size());

  if (auto written = write_model(arguments.output, content); !written) return written;

  report.table_rows = {
      {"unigrams", content.unigrams.size()},
      {"bigrams", content.bigrams.size()},
      {"Mandarin-bpmf-cin", content.phonetic.size()},
      {"Generic-cj-cin", content.cangjie.size()},
      {"Generic-simplex-cin", content.simplex.size()},
      {"associated_phrases", content.associated.size()},
      {"collection_names", content.collections.size()},
      {"Punctuations-cj-halfwidth-cin", content.halfwidth.size()},
      {"Punctuations-cj-mixedwidth-cin", content.mixedwidth.size()},
      {"model_info", content.info.size()},
  };
  std::error_code error;
  report.file_size = std::filesystem::file_size(arguments.output, error);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "model: " << arguments.output.string() << "\n";
  report.print(std::cout);
  return {};
}

}  // namespace
}  // namespace ferrolune::model_compiler

int main(int argc, char** argv) {
  using namespace ferrolune::model_compiler;
  const ferrolune::tools::Tool tool{"ferrolune-model-compiler", kUsage};
  if (const auto done = tool.standard_options(argc, argv)) return *done;
  const auto arguments = parse_arguments(argc, argv);
  if (!arguments) return tool.usage_error(arguments.error());
  if (const auto compiled = compile(*arguments); !compiled) return tool.failure(compiled.error());
  return ferrolune::tools::kExitSuccess;
}
