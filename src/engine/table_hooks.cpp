// Where the session meets the Cangjie and Simplex rules: the shared index
// of the model's tables, dictionary values read through it, and the key
// names of the typed code.
#include "engine/table_host.h"
#include "table/shared_table_index.h"

namespace ferrolune::engine {

const table::TableIndex& InputSession::table_index() {
  if (!table_index_) table_index_ = table::shared_table_index(model_path_, resources_.model);
  return *table_index_;
}

Result<std::vector<std::string>> InputSession::table_values(table::DictionaryTable table,
                                                            std::string_view key) const {
  auto values = table_index_ ? table_index_->values(resources_.model, table, key)
                             : table::query_values(resources_.model, table, key);
  if (!values) return std::unexpected(Error(values.error()));
  return std::move(*values);
}

Result<void> InputSession::refresh_table_display() {
  const bool table = state_.method == InputMethod::Cangjie || state_.method == InputMethod::Simplex;
  if (!table || state_.table_code.empty()) {
    state_.table_code_display.clear();
    return {};
  }
  TableHost host(*this);
  auto shown = TableTyping(host).code_display();
  if (!shown) return std::unexpected(shown.error());
  state_.table_code_display = std::move(*shown);
  return {};
}

}  // namespace ferrolune::engine
