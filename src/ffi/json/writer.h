// Compact JSON writing for the answer documents, straight into a buffer
// without an intermediate tree (RapidJSON's writer). Only the quotation
// mark, the backslash and characters below U+0020 are escaped; everything
// else is written as UTF-8. Doubles are written in the shortest form that
// reads back to the same value. A value that JSON cannot hold (a
// non-finite number) marks the writer failed; `take` then reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "ffi/json/rapidjson.h"

namespace ferrolune::ffi::json {

class Writer {
 public:
  // Room for a typical answer, so that writing it never grows the buffer.
  static constexpr std::size_t kInitialCapacity = 4096;

  Writer() : buffer_(nullptr, kInitialCapacity), writer_(buffer_) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  // A member name written in the program, checked when it is built to need
  // no escape, so that writing it is a plain copy.
  class Name {
   public:
    template <std::size_t N>
    consteval Name(const char (&name)[N]) : text_(name, N - 1) {  // NOLINT: implicit on purpose
      for (const char c : text_) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') throw "member name needs an escape";
      }
    }
    std::string_view text() const noexcept { return text_; }

   private:
    std::string_view text_;
  };

  // A member name; the next call writes its value.
  Writer& key(Name name);

  Writer& string(std::string_view text);
  Writer& boolean(bool value);
  Writer& unsigned_number(std::uint64_t value);
  Writer& signed_number(std::int64_t value);
  Writer& number(double value);
  Writer& null();

  // The document, or the writer's description of why it could not be
  // written.
  std::expected<std::string, std::string> take();

 private:
  // RapidJSON's writer with a string writer of our own: the same escapes
  // and bytes, but runs that need no escape are copied whole instead of a
  // byte at a time.
  class TextWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
   public:
    using rapidjson::Writer<rapidjson::StringBuffer>::Writer;
    bool text(std::string_view text);
    bool plain_text(std::string_view text);
  };

  void check(bool written, const char* what);

  rapidjson::StringBuffer buffer_;
  TextWriter writer_;
  std::string error_;
};

}  // namespace ferrolune::ffi::json
