/*
 * Parses the whole JSON text once, up front, into a flat vector of tokens, each with a byte
 * offset. The vector ends in an End token, or in an Error token that carries the parser's or the
 * tokenizer's message. Callers then pull tokens through typed reads that check the kind and range.
 * The first failure is kept with a line and column: a syntax error reached by peek, or a type or
 * range mismatch. After it, every read returns a neutral value without moving the cursor. Objects
 * are walked with begin_object, next_key and require, arrays with begin_array and at_array_end,
 * and skip_value drops a value nobody reads.
 */
#include "ffi/json/reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <system_error>

#include "base/utf8.h"
#include "ffi/json/rapidjson.h"

namespace ferrolune::ffi::json {

namespace {

// Records every SAX event as a token with the offset just past it.
class Tokenizer {
 public:
  // Holds references only: the token vector belongs to the Reader and the stream to its
  // constructor, so a tokenizer lives no longer than that one parse.
  Tokenizer(std::vector<Token>& tokens, const rapidjson::StringStream& stream)
      : tokens_(tokens), stream_(stream) {}

  // Null is reported after its four letters are consumed, so the offset steps back over them to
  // the token's start.
  bool Null() { return mark(TokenKind::Null, 4); }
  bool Bool(bool value) {
    // `true` is four bytes and `false` five; the offset backs up over whichever was read.
    push(TokenKind::Bool, value ? 4 : 5).boolean = value;
    return true;
  }
  // These route any integer event into the same two kinds that RawNumber produces, so every
  // integer token has one shape.
  bool Int(int value) { return signed_number(value); }
  bool Uint(unsigned value) { return unsigned_number(value); }
  bool Int64(std::int64_t value) { return signed_number(value); }
  bool Uint64(std::uint64_t value) { return unsigned_number(value); }
  // Numbers come as their text (kParseNumbersAsStringsFlag) and are
  // converted here: RapidJSON 1.1.0's own conversion either rounds
  // imprecisely or, in full precision, faults on a zero with a large
  // exponent; std::from_chars is exact and knows no locale.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view number(text, length);
    // Text without a point or exponent is tried as an integer first. A value beyond 64 bits falls
    // through to the double path, so 18446744073709551616 becomes a Double token.
    if (number.find_first_of(".eE") == std::string_view::npos) {
      // A leading minus picks the signed parse; `-0` parses to 0, and signed_number then files it
      // as Unsigned.
      if (number.front() == '-') {
        std::int64_t value = 0;
        if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc()) {
          return signed_number(value);
        }
      } else {
        std::uint64_t value = 0;
        if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc()) {
          return unsigned_number(value);
        }
      }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Out of range means either overflow or underflow, and underflows tells them apart. For
    // example, 1e-400 becomes a zero with the text's sign, while 1e400 is refused with RapidJSON's
    // wording.
    if (error == std::errc::result_out_of_range) {
      if (!underflows(number)) {
        // The stream has not yet moved past the number, so this offset is the number's start.
        failure_ = {"Number too big to be stored in double.", stream_.Tell()};
        return false;
      }
      value = number.front() == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != number.data() + number.size()) {
      failure_ = {"Invalid value.", stream_.Tell()};
      return false;
    }
    push(TokenKind::Double).double_value = value;
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return text_token(TokenKind::String, text, length);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    return text_token(TokenKind::Key, text, length);
  }
  bool StartObject() { return mark(TokenKind::StartObject, 0); }
  bool EndObject(rapidjson::SizeType) { return mark(TokenKind::EndObject, 0); }
  bool StartArray() { return mark(TokenKind::StartArray, 0); }
  bool EndArray(rapidjson::SizeType) { return mark(TokenKind::EndArray, 0); }
  bool Double(double) { return false; }  // never called: numbers come as text

  // A number or text the handler refused, in RapidJSON's words, and its offset.
  const std::optional<std::pair<std::string, std::size_t>>& failure() const { return failure_; }

 private:
  // The source is valid UTF-8, but RapidJSON 1.1.0 decodes an escaped low
  // surrogate that follows no high one (\udc00) into bytes that are not
  // UTF-8. Such a text is refused with RapidJSON's words for a broken pair,
  // so that no string read from a document can carry it further.
  bool text_token(TokenKind kind, const char* text, rapidjson::SizeType length) {
    const std::string_view value(text, length);
    if (!base::is_valid_utf8(value)) {
      failure_ = {rapidjson::GetParseError_En(rapidjson::kParseErrorStringUnicodeSurrogateInvalid),
                  stream_.Tell()};
      return false;
    }
    push(kind).text.assign(value);
    return true;
  }

  bool mark(TokenKind kind, std::size_t consumed) {
    push(kind, consumed);
    return true;
  }
  // RapidJSON reports literals after consuming them from the stream, but
  // brackets before, and strings and numbers from a local copy of it before
  // the stream has moved: `consumed` is how far the stream is past the
  // token's start.
  Token& push(TokenKind kind, std::size_t consumed = 0) {
    Token& token = tokens_.emplace_back();
    token.kind = kind;
    // Offsets count bytes of the NUL-terminated copy, which matches the original text byte for
    // byte.
    token.offset = stream_.Tell() - consumed;
    return token;
  }
  bool signed_number(std::int64_t value) {
    // Non-negative values always become Unsigned, so a token's kind alone gives its sign: Signed
    // holds only negative numbers.
    if (value >= 0) return unsigned_number(static_cast<std::uint64_t>(value));
    push(TokenKind::Signed).signed_value = value;
    return true;
  }
  bool unsigned_number(std::uint64_t value) {
    push(TokenKind::Unsigned).unsigned_value = value;
    return true;
  }

  // A number out of range of a double: whether it is too small (rounds to
  // zero) rather than too large, from the position of its first nonzero
  // digit and its exponent.
  static bool underflows(std::string_view number) {
    // Only the exponent's magnitude matters, so digits beyond the cap cannot overflow the count.
    const std::size_t exponent_at = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponent_at);
    std::int64_t exponent = 0;
    if (exponent_at != std::string_view::npos) {
      std::string_view digits = number.substr(exponent_at + 1);
      const bool negative = !digits.empty() && digits.front() == '-';
      if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
      // Exponents beyond this bound decide the question on their own.
      for (const char digit : digits) exponent = std::min<std::int64_t>(exponent * 10 + (digit - '0'), 1'000'000'000);
      if (negative) exponent = -exponent;
    }
    // The value is about 10^(integer digits - leading zeros + exponent).
    std::int64_t integer_digits = 0;
    std::int64_t index = 0;
    std::int64_t first_nonzero = -1;
    bool after_point = false;
    for (const char c : mantissa) {
      if (c == '.') after_point = true;
      if (c < '0' || c > '9') continue;
      if (!after_point) ++integer_digits;
      if (c != '0' && first_nonzero < 0) first_nonzero = index;
      ++index;
    }
    // For 0.0001e-320 this is 1 - 4 - 320 = -323, an underflow. For 123e400 it is 3 - 0 + 400 =
    // 403, an overflow.
    return integer_digits - first_nonzero + exponent <= 0;
  }

  std::vector<Token>& tokens_;
  const rapidjson::StringStream& stream_;
  std::optional<std::pair<std::string, std::size_t>> failure_;
};

// Iterative parsing keeps deep nesting off the call stack. Encoding validation refuses bytes that
// are not UTF-8. Numbers arrive as text in RawNumber.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseNumbersAsStringsFlag;

}  // namespace

Reader::Reader(std::string_view text) : text_(text) {
  // RapidJSON reads up to a NUL; the frame has already refused embedded
  // NULs, and the copy gives the terminator.
  const std::string copy(text);
  rapidjson::StringStream stream(copy.c_str());
  Tokenizer tokenizer(tokens_, stream);
  rapidjson::Reader parser;
  // Parsing stops at the first handler refusal or syntax error. The tokens gathered before it
  // stay, and one closing token is appended either way.
  const rapidjson::ParseResult result = parser.Parse<kParseFlags>(stream, tokenizer);
  Token& last = tokens_.emplace_back();
  if (result.IsError()) {
    last.kind = TokenKind::Error;
    // When the handler refused, RapidJSON reports only that parsing was stopped, so the
    // tokenizer's own message and offset take precedence.
    if (tokenizer.failure()) {
      last.text = tokenizer.failure()->first;
      last.offset = tokenizer.failure()->second;
    } else {
      last.text = rapidjson::GetParseError_En(result.Code());
      last.offset = result.Offset();
    }
  } else {
    last.kind = TokenKind::End;
    // End sits at the text's length, so a complaint about it points just past the last character.
    last.offset = text.size();
  }
}

std::string Reader::position(std::size_t offset) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  const std::size_t end = std::min(offset, text_.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // The column of the token's first character, counted in characters.
  const std::size_t column = base::scalar_count(text_.substr(line_start, end - line_start)) + 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

void Reader::fail(std::string description) {
  // Only the first failure is kept. Its position is last_offset_, the start of the token most
  // recently taken by next.
  if (!ok()) return;
  error_ = std::move(description) + position(last_offset_);
}

const Token& Reader::peek() {
  const Token& token = tokens_[cursor_];
  // The Error token becomes the reader's error only on the first look; once the reader has failed,
  // the earlier message stands.
  if (token.kind == TokenKind::Error && ok()) {
    // A syntax error is reported where it stands, as the parser words it
    // (lower-cased, without the final full stop).
    std::string text = token.text;
    // "Invalid value." becomes "syntax error: invalid value" followed by the position.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (!text.empty() && text.back() == '.') text.pop_back();
    error_ = "syntax error: " + text + position(token.offset);
  }
  return token;
}

// Once the reader has failed, next hands back a fresh Error token rather than a stored one and
// leaves the cursor where it is.
Token Reader::next() {
  const Token& token = peek();
  if (!ok()) {
    Token error;
    error.kind = TokenKind::Error;
    return error;
  }
  last_offset_ = token.offset;
  // The cursor sticks on End and Error, so reading past the document keeps returning that final
  // token.
  if (token.kind != TokenKind::End && token.kind != TokenKind::Error) ++cursor_;
  return token;
}

// Names a token as the type errors word it. Integers, strings and member names are shown in full;
// doubles are not.
std::string Reader::describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::Null: return "null";
    case TokenKind::Bool: return token.boolean ? "boolean `true`" : "boolean `false`";
    case TokenKind::Unsigned: return "integer `" + std::to_string(token.unsigned_value) + "`";
    case TokenKind::Signed: return "integer `" + std::to_string(token.signed_value) + "`";
    case TokenKind::Double: return "floating point number";
    case TokenKind::String: return "string \"" + token.text + "\"";
    case TokenKind::Key: return "member \"" + token.text + "\"";
    case TokenKind::StartObject: return "an object";
    case TokenKind::EndObject: return "the end of an object";
    case TokenKind::StartArray: return "an array";
    case TokenKind::EndArray: return "the end of an array";
    case TokenKind::End: return "the end of the document";
    case TokenKind::Error: return "a syntax error";
  }
  return "a value";
}

// {a} gives "`a`", {a, b} gives "one of `a`, `b`", and an empty list gives "no fields".
std::string Reader::list_names(std::span<const std::string_view> names) {
  if (names.empty()) return "no fields";
  std::string text = names.size() == 1 ? "`" : "one of `";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += "`, `";
    text += names[i];
  }
  text += "`";
  return text;
}

void Reader::fail_unexpected(const Token& token, std::string_view expected) {
  if (!ok()) return;
  fail("invalid type: " + describe(token) + ", expected " + std::string(expected));
}

bool Reader::take_null() {
  // Consumes the value only when it is null, and leaves anything else for a typed read.
  if (peek().kind != TokenKind::Null || !ok()) return false;
  next();
  return true;
}

// A scalar ends the loop after one token, since depth stays 0; a container counts its brackets
// down to its match. A closing bracket at depth 0 means no value stood there.
void Reader::skip_value() {
  std::size_t depth = 0;
  do {
    const Token token = next();
    if (!ok()) return;
    switch (token.kind) {
      case TokenKind::StartObject:
      case TokenKind::StartArray: ++depth; break;
      case TokenKind::EndObject:
      case TokenKind::EndArray:
        if (depth == 0) {
          fail("expected a value");
          return;
        }
        --depth;
        break;
      case TokenKind::End:
        // An End inside a value means the parser stopped early, so the skip fails instead of
        // looping.
        fail("unexpected end of the document");
        return;
      default: break;
    }
  } while (depth > 0);
}

bool Reader::read_bool(std::string_view what) {
  const Token token = next();
  if (!ok()) return false;
  if (token.kind != TokenKind::Bool) {
    fail_unexpected(token, "a boolean for " + std::string(what));
    return false;
  }
  return token.boolean;
}

std::string Reader::read_string(std::string_view what) {
  Token token = next();
  if (!ok()) return {};
  if (token.kind != TokenKind::String) {
    fail_unexpected(token, "a string for " + std::string(what));
    return {};
  }
  return std::move(token.text);
}

std::string Reader::read_char(std::string_view what) {
  Token token = next();
  if (!ok()) return {};
  // Counts scalars rather than bytes, so "é" (two bytes) passes and "ab" fails.
  if (token.kind != TokenKind::String || base::scalar_count(token.text) != 1) {
    fail_unexpected(token, "a one-character string for " + std::string(what));
    return {};
  }
  return std::move(token.text);
}

// Only Unsigned is accepted. Since non-negative numbers never become Signed, -1 fails as a type,
// and so does 1.0, a Double.
std::uint64_t Reader::read_index(std::string_view what) {
  const Token token = next();
  if (!ok()) return 0;
  if (token.kind != TokenKind::Unsigned) {
    fail_unexpected(token, "a non-negative integer for " + std::string(what));
    return 0;
  }
  return token.unsigned_value;
}

// Integers outside the 32-bit range are an invalid value, and other kinds an invalid type. For
// example, 3000000000 gives "invalid value: integer `3000000000`, expected a signed 32-bit integer
// for …".
std::int32_t Reader::read_delta(std::string_view what) {
  const Token token = next();
  if (!ok()) return 0;
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  if (token.kind == TokenKind::Unsigned && token.unsigned_value <= static_cast<std::uint64_t>(hi)) {
    return static_cast<std::int32_t>(token.unsigned_value);
  }
  if (token.kind == TokenKind::Signed && token.signed_value >= lo) {
    return static_cast<std::int32_t>(token.signed_value);
  }
  if (token.kind == TokenKind::Unsigned || token.kind == TokenKind::Signed) {
    fail("invalid value: " + describe(token) + ", expected a signed 32-bit integer for " +
         std::string(what));
  } else {
    fail_unexpected(token, "a signed 32-bit integer for " + std::string(what));
  }
  return 0;
}

// Any integer that does not fit, negative ones included, is a value error: -1 reports "invalid
// value: integer `-1`, expected an unsigned 32-bit integer for …".
std::uint32_t Reader::read_u32(std::string_view what) {
  const Token token = next();
  if (!ok()) return 0;
  if (token.kind == TokenKind::Unsigned &&
      token.unsigned_value <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(token.unsigned_value);
  }
  if (token.kind == TokenKind::Unsigned || token.kind == TokenKind::Signed) {
    fail("invalid value: " + describe(token) + ", expected an unsigned 32-bit integer for " +
         std::string(what));
  } else {
    fail_unexpected(token, "an unsigned integer for " + std::string(what));
  }
  return 0;
}

// Only an Unsigned above the int64 maximum, such as 9223372036854775808, is a value error; any
// non-integer is a type error.
std::int64_t Reader::read_i64(std::string_view what) {
  const Token token = next();
  if (!ok()) return 0;
  if (token.kind == TokenKind::Signed) return token.signed_value;
  if (token.kind == TokenKind::Unsigned &&
      token.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(token.unsigned_value);
  }
  if (token.kind == TokenKind::Unsigned) {
    fail("invalid value: " + describe(token) + ", expected a signed 64-bit integer for " +
         std::string(what));
  } else {
    fail_unexpected(token, "an integer for " + std::string(what));
  }
  return 0;
}

// Integers are widened to double, so magnitudes beyond 2^53 may round.
double Reader::read_number(std::string_view what) {
  const Token token = next();
  if (!ok()) return 0;
  switch (token.kind) {
    case TokenKind::Unsigned: return static_cast<double>(token.unsigned_value);
    case TokenKind::Signed: return static_cast<double>(token.signed_value);
    case TokenKind::Double: return token.double_value;
    default: fail_unexpected(token, "a number for " + std::string(what)); return 0;
  }
}

// Several spellings may share a value, and the first exact match wins. On any failure it returns
// the first spelling's value, or 0 if there is none, so callers get a defined value but must still
// check the reader.
int Reader::read_enum(std::string_view what, std::span<const Spelling> spellings) {
  const Token token = next();
  const int fallback = spellings.empty() ? 0 : spellings.front().value;
  if (!ok()) return fallback;
  if (token.kind != TokenKind::String) {
    fail_unexpected(token, "a string for " + std::string(what));
    return fallback;
  }
  for (const Spelling& spelling : spellings) {
    if (spelling.text == token.text) return spelling.value;
  }
  // Name each value by its first spelling.
  std::vector<std::string_view> names;
  // A spelling is listed only if no earlier one has its value: spellings {a→1, b→1, c→2} list `a`
  // and `c`.
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    bool first = true;
    for (std::size_t j = 0; j < i; ++j) first = first && spellings[j].value != spellings[i].value;
    if (first) names.push_back(spellings[i].text);
  }
  fail("unknown variant `" + token.text + "` for " + std::string(what) + ", expected " +
       list_names(names));
  return fallback;
}

bool Reader::begin_object(std::string_view what) {
  const Token token = next();
  if (!ok()) return false;
  if (token.kind != TokenKind::StartObject) {
    fail_unexpected(token, "an object for " + std::string(what));
    return false;
  }
  return true;
}

// Returns nullopt both at the object's end, having consumed the closing brace, and on failure; the
// caller tells the two apart by the reader's state.
std::optional<std::string> Reader::next_key() {
  Token token = next();
  if (!ok()) return std::nullopt;
  if (token.kind == TokenKind::EndObject) return std::nullopt;
  if (token.kind != TokenKind::Key) {
    fail_unexpected(token, "a member name");
    return std::nullopt;
  }
  return std::move(token.text);
}

// Bit i of each FieldSet stands for fields[i], and the first required field not seen is named. For
// example, required 0b101 and seen 0b001 over {id, kind, text} report missing field `text`.
void Reader::require(FieldSet seen, FieldSet required, std::span<const std::string_view> fields) {
  if (!ok()) return;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSet bit = FieldSet{1} << i;
    if ((required & bit) && !(seen & bit)) {
      fail("missing field `" + std::string(fields[i]) + "`");
      return;
    }
  }
}

bool Reader::begin_array(std::string_view what) {
  const Token token = next();
  if (!ok()) return false;
  if (token.kind != TokenKind::StartArray) {
    fail_unexpected(token, "an array for " + std::string(what));
    return false;
  }
  return true;
}

// Consumes the closing bracket when it comes next. After a failure it answers true, so element
// loops stop.
bool Reader::at_array_end() {
  const Token& token = peek();
  if (!ok()) return true;
  if (token.kind == TokenKind::EndArray) {
    next();
    return true;
  }
  return false;
}

// Once the caller has read the top-level value, only End may remain; any other token is reported
// as trailing content.
void Reader::finish() {
  const Token token = next();
  if (!ok()) return;
  if (token.kind != TokenKind::End) fail("trailing content after the document");
}

}  // namespace ferrolune::ffi::json
