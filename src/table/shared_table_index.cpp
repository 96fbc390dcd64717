/*
 * Keeps one TableIndex per model file in a process-wide registry of weak references, keyed by
 * canonical path and file status, so an index lives as long as some session holds it. The most
 * recently returned index is also held strongly.
 */
#include "table/shared_table_index.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace ferrolune::table {
namespace {

// The defaulted <=> compares member by member, so a change of path, device, inode, size or
// modification time yields a different map key.
struct ModelIdentity {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  friend auto operator<=>(const ModelIdentity&, const ModelIdentity&) = default;
};

struct Registry {
  std::mutex mutex;
  // Weak references: an entry expires once neither a session nor `last` holds its index.
  std::map<ModelIdentity, std::weak_ptr<const TableIndex>> indexes;
  std::shared_ptr<const TableIndex> last;
};

Registry& registry() {
  static Registry* instance = new Registry();  // never destroyed: sessions may outlive static teardown
  return *instance;
}

}  // namespace

std::shared_ptr<const TableIndex> shared_table_index(std::string_view model_path, const model::ModelDatabase& model) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(model_path), error);
  struct stat info {};
  // A path that cannot be resolved or stat-ed gets a private, unshared index.
  if (error || ::stat(canonical.c_str(), &info) != 0) return TableIndex::build(model);
  const ModelIdentity identity{canonical.string(), info.st_dev, info.st_ino, info.st_size,
                               static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};

  Registry& shared = registry();
  const std::lock_guard lock(shared.mutex);
  // operator[] inserts an empty weak entry for a new identity, which lock() turns into null.
  std::shared_ptr<const TableIndex> index = shared.indexes[identity].lock();
  if (!index) {
    // The build runs while the mutex is held, so a build for any file makes every other caller
    // wait.
    index = TableIndex::build(model);
    shared.indexes[identity] = index;
    // Expired entries are swept only when a new index is built; the new one survives the sweep
    // because `index` holds it.
    std::erase_if(shared.indexes, [](const auto& entry) { return entry.second.expired(); });
  }
  // Replacing `last` may free the previously most recent index if no session still holds it.
  shared.last = index;
  return index;
}

}  // namespace ferrolune::table
