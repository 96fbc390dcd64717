#include "smart/preloaded_rows.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/leading_bytes.h"
#include "table/dictionary_queries.h"

namespace ferrolune::smart {

PreloadedRows::PreloadedRows()
    : keys_(std::make_unique<std::string[]>(kMaxKeys + 1)),
      leads_(std::make_unique<std::uint64_t[]>(kMaxKeys + 1)),
      entries_(std::make_unique<Entry[]>(kMaxKeys + 1)) {}

std::shared_ptr<const PreloadedRows> PreloadedRows::read(const model::ModelDatabase& model) {
  auto preloaded = std::make_shared<PreloadedRows>();
  preloaded->read_into(model, nullptr);
  return preloaded;
}

void PreloadedRows::read_into(const model::ModelDatabase& model, const std::atomic<bool>* stop) {
  if (!compares_as_bytes(model, KeyColumn::Unigrams) || !compares_as_bytes(model, KeyColumn::Dictionary)) {
    return;
  }
  const model::ReadScope reading(model.connection());
  // The dictionary's keys in order, from the empty key on: each lookup of
  // the next key also proves that no key lies before it. The first key
  // that cannot be read ends the reading; what was read before stays true.
  // (A key holding NUL cannot be read, so none is ever preloaded.)
  std::string key;
  std::size_t count = 0;
  std::size_t rows = 0;
  while (count <= kMaxKeys && rows < kMaxRows && !(stop != nullptr && stop->load(std::memory_order_relaxed))) {
    auto values = table::query_values(model, table::DictionaryTable::Bopomofo, key);
    auto unigrams = table::query_unigrams(model, key);
    const NextKey next_value = next_key(model, KeyColumn::Dictionary, key);
    const NextKey next_unigram = next_key(model, KeyColumn::Unigrams, key);
    if (!values || !unigrams || !next_value.known || !next_unigram.known) break;
    rows += values->size() + unigrams->size();
    keys_[count] = key;
    leads_[count] = base::leading_bytes(key);
    entries_[count] = Entry{std::make_shared<const UnigramRows>(std::move(*unigrams)),
                            std::make_shared<const DictionaryValues>(std::move(*values)), next_unigram.key};
    published_.store(++count, std::memory_order_release);
    if (!next_value.key) {
      read_to_end_.store(true, std::memory_order_release);
      break;
    }
    key = std::move(*next_value.key);
  }
}

std::size_t PreloadedRows::keys() const {
  const std::size_t published = published_.load(std::memory_order_acquire);
  std::size_t keys = 0;
  for (std::size_t i = 0; i < published; ++i) keys += entries_[i].values->empty() ? 0u : 1u;
  return keys;
}

std::optional<std::size_t> PreloadedRows::floor(std::string_view key, std::size_t published) const {
  // Among the keys that share the key's leading bytes (one at most, for
  // syllables), the texts decide.
  const std::uint64_t lead = base::leading_bytes(key);
  const auto same = std::equal_range(leads_.get(), leads_.get() + published, lead);
  const std::string* begin = keys_.get();
  const std::string* after =
      std::upper_bound(begin + (same.first - leads_.get()), begin + (same.second - leads_.get()), key,
                       [](std::string_view k, const std::string& known) { return k < known; });
  if (after == begin) return std::nullopt;
  return static_cast<std::size_t>(after - begin) - 1;
}

PreloadedRows::Answer<UnigramRows> PreloadedRows::unigrams(std::string_view key) const {
  const std::size_t published = published_.load(std::memory_order_acquire);
  const auto at = floor(key, published);
  if (!at) return {};
  const Entry& entry = entries_[*at];
  if (keys_[*at] == key) return {&entry.unigrams, false};
  return {nullptr, !entry.next_unigram || key < *entry.next_unigram};
}

PreloadedRows::Answer<DictionaryValues> PreloadedRows::dictionary_values(std::string_view key) const {
  // The end flag first: once it is seen, every key is published.
  const bool to_end = read_to_end_.load(std::memory_order_acquire);
  const std::size_t published = published_.load(std::memory_order_acquire);
  const auto at = floor(key, published);
  if (!at) return {};
  if (keys_[*at] == key) return {&entries_[*at].values, false};
  // Every dictionary key up to the last one read is one of keys_.
  return {nullptr, to_end || *at + 1 < published};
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

struct Reader {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};

struct Registry {
  std::mutex lock;
  std::list<std::pair<FileIdentity, std::shared_ptr<ReadAhead>>> files;
  std::vector<Reader> readers;  // joined when finished or at the end
  std::atomic<bool> stopping = false;
};

// A child made by fork() has none of the parent's readers: it never joins
// a reader (its own ones included, which it leaves running at its end),
// and must not find the registry locked by a thread that does not exist
// there.
std::atomic<bool> g_forked_child = false;

Registry& registry() {
  static Registry* instance = [] {
    auto* made = new Registry();  // used until the process ends
    pthread_atfork([] { registry().lock.lock(); }, [] { registry().lock.unlock(); },
                   [] {
                     g_forked_child = true;
                     registry().lock.unlock();
                   });
    return made;
  }();
  return *instance;
}

// When the process ends or the library is unloaded, readers still at work
// stop at their next key and are waited for, so none is left running in
// code that goes away.
struct ReadersJoined {
  ~ReadersJoined() {
    if (g_forked_child) return;
    Registry& files = registry();
    files.stopping = true;
    std::vector<Reader> readers;
    {
      const std::scoped_lock held(files.lock);
      readers.swap(files.readers);
    }
    for (auto& reader : readers) reader.thread.join();
  }
} readers_joined;

}  // namespace

std::shared_ptr<const ReadAhead> ReadAhead::done(std::shared_ptr<const PreloadedRows> rows) {
  auto read = std::make_shared<ReadAhead>();
  read->rows_ = std::move(rows);
  return read;
}

std::shared_ptr<const ReadAhead> read_ahead(const model::ModelDatabase& model) {
  const char* opened = sqlite3_db_filename(model.connection().get(), "main");
  if (opened == nullptr || *opened == '\0') return nullptr;
  const std::string path = opened;
  const auto identity = identity_of(path);
  if (!identity) return nullptr;
  Registry& files = registry();
  const std::scoped_lock held(files.lock);
  for (auto it = files.files.begin(); it != files.files.end(); ++it) {
    if (it->first == *identity) {
      files.files.splice(files.files.begin(), files.files, it);
      return it->second;
    }
  }
  auto slot = std::make_shared<ReadAhead>();
  auto rows = std::make_shared<PreloadedRows>();
  slot->rows_ = rows;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  const auto reader = [rows, finished, path, identity = *identity, &stopping = files.stopping] {
    // Only the file the sessions have open is read.
    if (identity_of(path) == identity) {
      if (auto own = model::open_model_database(path); own && identity_of(path) == identity) {
        rows->read_into(*own, &stopping);
      }
    }
    finished->store(true);
  };
  if (!g_forked_child) {
    std::erase_if(files.readers, [](Reader& done) {
      if (!done.finished->load()) return false;
      done.thread.join();
      return true;
    });
  }
  files.readers.reserve(files.readers.size() + 1);  // so that adding the thread cannot fail
  try {
    files.readers.push_back(Reader{std::thread(reader), finished});
  } catch (const std::system_error&) {
    return nullptr;  // no thread to read with: sessions ask the model
  }
  files.files.emplace_front(*identity, slot);
  if (files.files.size() > kFilesKept) files.files.pop_back();
  return slot;
}

}  // namespace ferrolune::smart
