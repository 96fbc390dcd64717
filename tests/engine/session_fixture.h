// Sessions for engine tests: a small model on disk, sessions on a user
// database file (or in memory), and the learned data a session holds.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/input_session.h"
#include "engine/session_setup.h"
#include "support/sqlite_fixture.h"

namespace ferrolune::engine::test {

// A model whose only words are 表 and 標 under the key "fG" (ㄅㄧㄠˊ), with
// two "*" rows that set the scores of new phrases: probability -2 (the
// highest unigram) and backoff -1.5 (the first of the best "*" rows).
inline constexpr const char* kLearningModelRows =
    "INSERT INTO unigrams VALUES('*','',-5.0,-1.5);"
    "INSERT INTO unigrams VALUES('*','',-5.0,-9.0);"
    "INSERT INTO unigrams VALUES('*','',-7.0,-3.0);"
    "INSERT INTO unigrams VALUES('fG','表',-2.0,-0.5);"
    "INSERT INTO unigrams VALUES('fG','標',-3.0,-0.5);";

inline void write_learning_model(const std::filesystem::path& path) {
  ferrolune::test::write_sqlite(path, std::string(ferrolune::test::kMinimalModelSchema) + kLearningModelRows);
}

// A session with `config`, on the user database `user` (in memory when
// absent); the error text when it cannot start.
inline Result<std::unique_ptr<InputSession>> try_open_session(const std::filesystem::path& model,
                                                              const std::optional<std::filesystem::path>& user,
                                                              SessionConfig config = {}) {
  if (user) config.user_database = user->string();
  auto resources = open_session_resources(model.string(), std::move(config));
  if (!resources) return std::unexpected(resources.error());
  return InputSession::create(std::move(*resources), model.string(), nullptr);
}

inline std::unique_ptr<InputSession> open_session(const std::filesystem::path& model,
                                                  const std::optional<std::filesystem::path>& user,
                                                  SessionConfig config = {}) {
  auto session = try_open_session(model, user, std::move(config));
  if (!session) throw std::runtime_error("session did not start: " + session.error().message());
  return std::move(*session);
}

// The text of an operation's failure, or "ok".
inline std::string outcome(InputSession& session, const InputOperation& operation) {
  auto effects = session.apply_operation(operation);
  return effects ? "ok" : effects.error().message();
}

inline const userdata::LearningState& learned(const InputSession& session) {
  return *session.state().learning;
}

}  // namespace ferrolune::engine::test
