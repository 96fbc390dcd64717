/*
 * Writes an object of texts with the json Writer and expects exactly the bytes RapidJSON's own
 * Writer makes of the same object. Escaping must therefore match it for every byte value, embedded
 * NULs and long runs of characters that need escaping.
 */
#include "ffi/json/writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrolune::ffi::json {
namespace {

// What RapidJSON's own writer makes of the same values.
std::string stock_document(const std::vector<std::string>& texts) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("texts");
  writer.StartArray();
  // The explicit length keeps the NUL in nul\0inside from ending the string early.
  for (const auto& text : texts) writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  writer.EndArray();
  writer.Key("n");
  writer.Uint64(1);
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

TEST(JsonWriter, TextsAreEscapedByteForByteAsRapidJsonDoes) {
  std::string every_byte;
  // Every byte from 255 down to 0, including NUL and bytes that are not valid UTF-8 alone.
  for (int c = 255; c >= 0; --c) every_byte += static_cast<char>(c);
  const std::vector<std::string> texts = {
      "",
      "plain",
      "中文輸入法",
      "\"quoted\" and \\backslash\\",
      std::string("nul\0inside", 10),
      "\b\t\n\f\r\x1f\x7f",
      every_byte,
      std::string(5000, 'x') + "\n" + std::string(5000, '"'),
  };
  Writer writer;
  writer.begin_object().key("texts").begin_array();
  for (const auto& text : texts) writer.string(text);
  writer.end_array().key("n").unsigned_number(1).end_object();
  auto written = writer.take();
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, stock_document(texts));
}

}  // namespace
}  // namespace ferrolune::ffi::json
