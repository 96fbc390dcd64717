// A model file written from a SQL script into its own temporary directory
// and opened the way the engine opens models; both last as long as the
// object.
//
//   OpenedModel model("INSERT INTO unigrams VALUES ('ab', 'x', -1.0, 0.0);");
//   use(model.get());
//
// The script runs after `schema` (the minimal model schema by default); a
// model that fails to open throws std::runtime_error with the engine's
// message, which GoogleTest reports as a test failure.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/model_database.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace ferrolune::test {

class OpenedModel {
 public:
  explicit OpenedModel(const std::string& script, std::string_view schema = kMinimalModelSchema) {
    write_sqlite(dir_.file("m.db"), std::string(schema) + script);
    auto opened = model::open_model_database(dir_.file("m.db").string());
    if (!opened) throw std::runtime_error(opened.error().message());
    db_.emplace(std::move(*opened));
  }
  const model::ModelDatabase& get() const { return *db_; }

 private:
  TempDir dir_;
  std::optional<model::ModelDatabase> db_;
};

}  // namespace ferrolune::test
