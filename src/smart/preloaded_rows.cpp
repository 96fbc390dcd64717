#include "smart/preloaded_rows.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <mutex>
#include <tuple>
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
  while (preloaded->keys_.size() < kMaxKeys && rows < kMaxRows) {
    auto values = table::query_values(model, table::DictionaryTable::Bopomofo, key);
    auto unigrams = table::query_unigrams(model, key);
    const NextKey next_value = next_key(model, KeyColumn::Dictionary, key);
    const NextKey next_unigram = next_key(model, KeyColumn::Unigrams, key);
    if (!values || !unigrams || !next_value.known || !next_unigram.known) break;
    rows += values->size() + unigrams->size();
    preloaded->unigram_gaps_.push_back(UnigramGap{key, next_unigram.key, unigrams->empty()});
    preloaded->dictionary_read_through_ = key;
    if (!values->empty() || !unigrams->empty()) {
      preloaded->keys_.emplace(key, Rows{std::make_shared<const UnigramRows>(std::move(*unigrams)),
                                         std::make_shared<const DictionaryValues>(std::move(*values))});
    }
    if (!next_value.key) {
      preloaded->dictionary_read_to_end_ = true;
      break;
    }
    key = std::move(*next_value.key);
  }
  return preloaded;
}

const std::shared_ptr<const UnigramRows>* PreloadedRows::unigrams(std::string_view key) const {
  auto found = keys_.find(key);
  return found == keys_.end() ? nullptr : &found->second.unigrams;
}

const std::shared_ptr<const DictionaryValues>* PreloadedRows::dictionary_values(std::string_view key) const {
  auto found = keys_.find(key);
  return found == keys_.end() ? nullptr : &found->second.values;
}

bool PreloadedRows::absent(KeyColumn column, std::string_view key) const {
  switch (column) {
    case KeyColumn::Unigrams: {
      auto after = std::upper_bound(unigram_gaps_.begin(), unigram_gaps_.end(), key,
                                    [](std::string_view k, const UnigramGap& gap) { return k < gap.from; });
      if (after == unigram_gaps_.begin()) return false;
      const UnigramGap& gap = *std::prev(after);
      if (gap.from == key) return gap.from_absent;
      return !gap.next || key < *gap.next;
    }
    case KeyColumn::Dictionary:
      // Every dictionary key read so far is one of `keys_` (its values are
      // not empty); the empty key, read first, is there only if it has rows.
      if (!dictionary_read_through_) return false;
      if (!dictionary_read_to_end_ && key > *dictionary_read_through_) return false;
      if (auto found = keys_.find(key); found != keys_.end()) return found->second.values->empty();
      return true;
    case KeyColumn::Bigrams:
      break;
  }
  return false;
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
