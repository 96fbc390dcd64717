/*
 * Implements the Writer's typed calls on RapidJSON's writer over a string buffer. Each call's
 * result goes through check, which keeps the first failure's description. take returns the text
 * only if no call failed and every object and array was closed. Strings are escaped by a byte
 * table built at compile time and copied in runs. Doubles are formatted by std::to_chars and
 * inserted as raw values.
 */
#include "ffi/json/writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ferrolune::ffi::json {

namespace {

// The bytes a JSON string cannot hold as they are.
constexpr auto kNeedsEscape = [] {
  // Marks control bytes below 0x20, the quote and the backslash; bytes of 0x80 and above pass
  // through unchanged as UTF-8.
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

}  // namespace

// Copies the text between quotes with no escaping, which holds only for names checked when a
// Writer::Name is built. Prefix and EndValue are RapidJSON's own steps around a value, so
// separators and nesting stay as its writer tracks them.
bool Writer::TextWriter::plain_text(std::string_view text) {
  Prefix(rapidjson::kStringType);
  char* out = os_->Push(text.size() + 2);
  out[0] = '"';
  std::memcpy(out + 1, text.data(), text.size());
  out[text.size() + 1] = '"';
  return EndValue(true);
}

bool Writer::TextWriter::text(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Prefix(rapidjson::kStringType);
  // At most six bytes for each input byte (\u00XX), and the quotes.
  char* const begin = os_->Push(2 + text.size() * 6);
  char* out = begin;
  *out++ = '"';
  for (std::size_t at = 0; at < text.size();) {
    std::size_t run = at;
    while (run < text.size() && !kNeedsEscape[static_cast<unsigned char>(text[run])]) ++run;
    std::memcpy(out, text.data() + at, run - at);
    out += run - at;
    if (run == text.size()) break;
    const auto c = static_cast<unsigned char>(text[run]);
    *out++ = '\\';
    switch (c) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '\b': *out++ = 'b'; break;
      case '\t': *out++ = 't'; break;
      case '\n': *out++ = 'n'; break;
      case '\f': *out++ = 'f'; break;
      case '\r': *out++ = 'r'; break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 0xF];
    }
    at = run + 1;
  }
  *out++ = '"';
  // Pop hands back the unused part of the reservation. For "a\n", 14 bytes were pushed and 5
  // written ("a\n" escaped, with its quotes), so 9 are popped.
  os_->Pop(static_cast<std::size_t>(begin + 2 + text.size() * 6 - out));
  return EndValue(true);
}

// Only the first failure is recorded, so take names the earliest problem.
void Writer::check(bool written, const char* what) {
  if (!written && error_.empty()) error_ = std::string("could not write ") + what;
}

Writer& Writer::begin_object() {
  check(writer_.StartObject(), "an object");
  return *this;
}

Writer& Writer::end_object() {
  check(writer_.EndObject(), "the end of an object");
  return *this;
}

Writer& Writer::begin_array() {
  check(writer_.StartArray(), "an array");
  return *this;
}

Writer& Writer::end_array() {
  check(writer_.EndArray(), "the end of an array");
  return *this;
}

Writer& Writer::key(Name name) {
  check(writer_.plain_text(name.text()), "a member name");
  return *this;
}

Writer& Writer::string(std::string_view text) {
  // Text longer than rapidjson::SizeType can count fails the writer, and null is written in its
  // place so the surrounding structure stays balanced.
  if (text.size() > std::numeric_limits<rapidjson::SizeType>::max()) {
    check(false, "a string longer than 4 GiB");
    writer_.Null();
    return *this;
  }
  check(writer_.text(text), "a string");
  return *this;
}

Writer& Writer::boolean(bool value) {
  check(writer_.Bool(value), "a boolean");
  return *this;
}

Writer& Writer::unsigned_number(std::uint64_t value) {
  check(writer_.Uint64(value), "an integer");
  return *this;
}

Writer& Writer::signed_number(std::int64_t value) {
  check(writer_.Int64(value), "an integer");
  return *this;
}

Writer& Writer::number(double value) {
  // NaN and infinities fail the writer; the null keeps the enclosing object or array well formed.
  if (!std::isfinite(value)) {
    if (error_.empty()) error_ = "a number is not finite";
    writer_.Null();
    return *this;
  }
  // std::to_chars without a format gives the shortest round-trip form.
  char digits[32];
  // The shortest round-trip form fits in 32 characters: 0.1 is written as 0.1 and 2.0 as 2.
  // RawValue inserts those digits as they are.
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<rapidjson::SizeType>(result.ptr - digits);
  check(writer_.RawValue(digits, length, rapidjson::kNumberType), "a number");
  return *this;
}

Writer& Writer::null() {
  check(writer_.Null(), "null");
  return *this;
}

std::expected<std::string, std::string> Writer::take() {
  if (!error_.empty()) return std::unexpected(error_);
  // A document with an object or array still open is refused even when no call failed.
  if (!writer_.IsComplete()) return std::unexpected(std::string("the document is incomplete"));
  return std::string(buffer_.GetString(), buffer_.GetSize());
}

}  // namespace ferrolune::ffi::json
