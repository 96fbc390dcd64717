// Fuzzes the user archive through the public interface: any bytes are
// checked as an archive, and every archive that passes the check is
// imported into a session with an in-memory user database, which must
// then accept it; a reset then empties the database again, so that every
// input starts from the same state. No input may crash, leak or trip a
// sanitizer, and every refusal must leave a message.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ferrolune.h"

namespace {

ferrolune_session* session = nullptr;

bool has_message() {
  uint64_t required = 0;
  ferrolune_last_error(nullptr, 0, &required);
  return required >= 2;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/ferrolune-fuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) std::abort();
  const std::string model = std::string(dir) + "/model.db";
  sqlite3* db = nullptr;
  sqlite3_open(model.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE unigrams (qstring, current, probability, backoff);"
               "CREATE TABLE bigrams (qstring, previous, current, probability);"
               "CREATE TABLE \"Mandarin-bpmf-cin\" (key, value);"
               "CREATE TABLE \"Generic-cj-cin\" (key, value);"
               "CREATE TABLE \"Generic-simplex-cin\" (key, value);"
               "INSERT INTO unigrams VALUES ('*', '', -5, -1);",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  if (ferrolune_session_new(model.data(), model.size(), nullptr, 0, &session) != FERROLUNE_OK) std::abort();
  unlink(model.c_str());
  rmdir(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  const int32_t status = ferrolune_validate_user_archive(text, size);
  if (status == FERROLUNE_INTERNAL_FAULT || status < FERROLUNE_OK || status > FERROLUNE_INTERNAL_FAULT) std::abort();
  if (status != FERROLUNE_OK) {
    if (!has_message()) std::abort();
    return 0;
  }
  const std::string operation =
      R"({"type":"import_user_data","archive":)" + std::string(text, size) + "}";
  ferrolune_result* result = nullptr;
  if (ferrolune_session_input(session, operation.data(), operation.size(), &result) != FERROLUNE_OK) std::abort();
  ferrolune_result_free(&result);
  // Learning and user phrases both go, so nothing piles up across inputs.
  static const std::string resets[] = {R"({"type":"reset_learning"})",
                                       R"({"type":"replace_user_phrases","phrases":[]})"};
  for (const std::string& reset : resets) {
    if (ferrolune_session_input(session, reset.data(), reset.size(), &result) != FERROLUNE_OK) std::abort();
    ferrolune_result_free(&result);
  }
  return 0;
}
