// Fuzzes the session configuration document: the text check, the strict
// reader and the validation of every option. No input may crash, leak or
// trip a sanitizer; every refusal must say why, under its fixed prefix.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/session_config.h"
#include "ffi/config_document.h"
#include "ffi/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ferrolune;
  const auto text = ffi::decode_text_argument(reinterpret_cast<const char*>(data), size, "session configuration");
  if (!text) {
    if (text.error().message.empty()) std::abort();
    return 0;
  }
  const auto config = ffi::parse_session_config(*text);
  if (!config) {
    if (!std::string_view(config.error().message).starts_with("invalid session configuration: ")) std::abort();
    return 0;
  }
  const auto valid = engine::validate_session_config(*config);
  if (!valid && valid.error().message().empty()) std::abort();
  return 0;
}
