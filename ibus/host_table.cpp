/*
 * Builds the raw service table the front end calls back through, with commits going to whichever
 * engine was last set as the target.
 */
#include "host_table.h"

#include <array>
#include <cstdarg>
#include <cstring>

namespace ferrolune::ibus {

namespace {

// Set only through set_commit_target; while it is null, commits are dropped.
IBusEngine* commit_target = nullptr;

void commit_string(const char* utf8) {
  // Empty strings are skipped, so no empty commit reaches IBus.
  if (commit_target == nullptr || utf8 == nullptr || utf8[0] == '\0') return;
  ibus_engine_commit_text(commit_target, ibus_text_new_from_string(utf8));
}

void report(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  g_logv("ferrolune", G_LOG_LEVEL_WARNING, format, arguments);
  va_end(arguments);
}

template <typename Fn>
void put(std::array<unsigned char, TOVU_SERVICE_TABLE_SIZE>& table, std::size_t offset, Fn fn) {
  // The table is raw bytes, so the function pointer's bytes are copied in at the member's offset.
  std::memcpy(table.data() + offset, &fn, sizeof fn);
}

}  // namespace

frontend::HostServices engine_host() {
  // Zero-filled, so every slot left unfilled stays null.
  std::array<unsigned char, TOVU_SERVICE_TABLE_SIZE> table{};
  put(table, TOVU_COMMIT_STRING, &commit_string);
  put(table, TOVU_REPORT, &report);
  return frontend::HostServices(table.data());
}

void set_commit_target(IBusEngine* engine) { commit_target = engine; }

}  // namespace ferrolune::ibus
