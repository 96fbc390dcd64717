// One TableIndex per model file for the whole process. Sessions on the
// same file (same canonical path, device, inode, size and modification
// time) get the same index; it is built by the first of them, on that
// session's connection, and freed with the last session that holds it,
// except that the most recently used index is kept for a session that is
// restarted on the same model. A changed or replaced file gets a new one.
//
// Safe to call from several threads; a build runs under a process-wide
// lock, so two sessions never build the same index twice.
#pragma once

#include <memory>
#include <string_view>

#include "model/model_database.h"
#include "table/table_index.h"

namespace ferrolune::table {

// The index of the model at `model_path`, opened as `model` by the caller
// (who holds that connection exclusively for the call).
std::shared_ptr<const TableIndex> shared_table_index(std::string_view model_path, const model::ModelDatabase& model);

}  // namespace ferrolune::table
