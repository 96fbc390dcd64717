#include "smart/preloaded_rows.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

#include "table/dictionary_queries.h"

namespace ferrolune::smart {

std::shared_ptr<const PreloadedRows> PreloadedRows::read(const model::ModelDatabase& model) {
  auto preloaded = std::make_shared<PreloadedRows>();
  if (!compares_as_bytes(model, KeyColumn::Unigrams) || !compares_as_bytes(model, KeyColumn::Dictionary)) {
    return preloaded;
  }
  const model::ReadScope reading(model.connection());
  // The dictionary's keys in order, from the empty key on: each lookup of
  // the next key also proves that no key lies before it. The first key
  // that cannot be read ends the reading; what was read before stays true.
  // (A key holding NUL cannot be read, so none is ever preloaded.)
  std::string key;
  std::size_t rows = 0;
  while (preloaded->dictionary_keys_ < kMaxKeys && rows < kMaxRows) {
    auto values = table::query_values(model, table::DictionaryTable::Bopomofo, key);
    auto unigrams = table::query_unigrams(model, key);
    const NextKey next_value = next_key(model, KeyColumn::Dictionary, key);
    const NextKey next_unigram = next_key(model, KeyColumn::Unigrams, key);
    if (!values || !unigrams || !next_value.known || !next_unigram.known) break;
    rows += values->size() + unigrams->size();
    if (!values->empty()) ++preloaded->dictionary_keys_;
    preloaded->keys_.push_back(key);
    preloaded->entries_.push_back(Entry{std::make_shared<const UnigramRows>(std::move(*unigrams)),
                                        std::make_shared<const DictionaryValues>(std::move(*values)),
                                        next_unigram.key});
    if (!next_value.key) {
      preloaded->read_to_end_ = true;
      break;
    }
    key = std::move(*next_value.key);
  }
  return preloaded;
}

std::optional<std::size_t> PreloadedRows::floor(std::string_view key) const {
  auto after = std::upper_bound(keys_.begin(), keys_.end(), key,
                                [](std::string_view k, const std::string& known) { return k < known; });
  if (after == keys_.begin()) return std::nullopt;
  return static_cast<std::size_t>(after - keys_.begin()) - 1;
}

PreloadedRows::Answer<UnigramRows> PreloadedRows::unigrams(std::string_view key) const {
  const auto at = floor(key);
  if (!at) return {};
  const Entry& entry = entries_[*at];
  if (keys_[*at] == key) return {&entry.unigrams, false};
  return {nullptr, !entry.next_unigram || key < *entry.next_unigram};
}

PreloadedRows::Answer<DictionaryValues> PreloadedRows::dictionary_values(std::string_view key) const {
  const auto at = floor(key);
  if (!at) return {};
  if (keys_[*at] == key) return {&entries_[*at].values, false};
  // Every dictionary key up to the last one read is one of keys_.
  return {nullptr, read_to_end_ || *at + 1 < keys_.size()};
}

namespace {

// What tells one model file from another, or from itself rewritten.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long seconds = 0;
  long nanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                      status.st_mtim.tv_nsec};
}

// The few model files a process uses, most recent first. They are kept
// while the process runs, so that sessions opened one after the other do
// not read the same rows again.
constexpr std::size_t kFilesKept = 4;

struct Registry {
  std::mutex lock;
  std::list<std::pair<FileIdentity, std::shared_ptr<const PreloadedRows>>> files;
};

Registry& registry() {
  static Registry* instance = new Registry();  // used until the process ends
  return *instance;
}

}  // namespace

std::shared_ptr<const PreloadedRows> shared_preloaded_rows(const model::ModelDatabase& model,
                                                           const std::string& path) {
  const auto before = identity_of(path);
  if (!before) return nullptr;
  Registry& files = registry();
  const std::scoped_lock held(files.lock);
  for (auto it = files.files.begin(); it != files.files.end(); ++it) {
    if (it->first == *before) {
      files.files.splice(files.files.begin(), files.files, it);
      return it->second;
    }
  }
  auto preloaded = PreloadedRows::read(model);
  // A file replaced or rewritten meanwhile may not be what `model` read.
  if (identity_of(path) != before) return nullptr;
  files.files.emplace_front(*before, preloaded);
  if (files.files.size() > kFilesKept) files.files.pop_back();
  return preloaded;
}

}  // namespace ferrolune::smart
