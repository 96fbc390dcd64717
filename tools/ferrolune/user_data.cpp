/*
 * Turns the engine's exported user data into the archive its import takes, and reduces a session
 * answer or exported document to a one-line count. Documents are parsed with numbers kept as text,
 * so the digits are written back exactly as read. When writing, write_records turns the known
 * numeric members back into bare numbers, and write_value copies everything else.
 * archive_from_file_text checks for an exported document (a top-level "kind" of "user_data") and
 * passes it to archive_from_user_data; any other text is returned as it is.
 */
#include "user_data.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <initializer_list>

namespace ferrolune::cli {
namespace {

// Numbers are kept as their text, so that they are written back unchanged.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Rejects unparsable text and any top-level value other than an object, such as an array, naming
// `what` in the message, for example "the user data is not a JSON object".
std::expected<rapidjson::Document, std::string> parse_object(std::string_view text, const char* what) {
  rapidjson::Document document;
  document.Parse<kParseFlags>(text.data(), text.size());
  if (document.HasParseError() || !document.IsObject()) return std::unexpected(std::string(what) + " is not a JSON object");
  return document;
}

// Writes `value` with numbers as they were read.
void write_value(Writer& writer, const rapidjson::Value& value);

void write_array(Writer& writer, const rapidjson::Value& array) {
  writer.StartArray();
  for (const auto& item : array.GetArray()) write_value(writer, item);
  writer.EndArray();
}

// Objects and arrays are rebuilt member by member, so every nested value takes this same path.
// Numbers parsed as text are strings by now, so here they come out quoted; only write_records
// writes them back as bare numbers.
void write_value(Writer& writer, const rapidjson::Value& value) {
  if (value.IsObject()) {
    writer.StartObject();
    for (const auto& member : value.GetObject()) {
      writer.Key(member.name.GetString(), member.name.GetStringLength());
      write_value(writer, member.value);
    }
    writer.EndObject();
  } else if (value.IsArray()) {
    write_array(writer, value);
  } else {
    value.Accept(writer);
  }
}

// Whether a string holds only what a JSON number is made of; a number read
// with kParseNumbersAsStringsFlag does, a string value may not.
bool looks_numeric(const rapidjson::Value& text) {
  // This checks characters only, not the number's form. "-1.5e3" passes, an empty string fails,
  // and "1-2" would also pass.
  const std::string_view characters(text.GetString(), text.GetStringLength());
  return !characters.empty() && characters.find_first_not_of("-+.0123456789eE") == std::string_view::npos;
}

// A number kept as text by kParseNumbersAsStringsFlag comes back as a
// string; the engine's documents hold no other strings where numbers go.
void write_records(Writer& writer, const rapidjson::Value& records, std::initializer_list<const char*> numeric) {
  writer.StartArray();
  for (const auto& record : records.GetArray()) {
    writer.StartObject();
    for (const auto& member : record.GetObject()) {
      writer.Key(member.name.GetString(), member.name.GetStringLength());
      bool is_number = false;
      // A plain scan of the short name list. Passing an empty list, as for overrides, sends every
      // member through write_value.
      for (const char* name : numeric) is_number = is_number || member.name == name;
      // Requiring a string of number characters keeps real text stored under one of these names
      // quoted.
      if (is_number && member.value.IsString() && looks_numeric(member.value)) {
        // The digits go out unquoted as read: the string "-2.30103" becomes the number -2.30103,
        // with no conversion through double.
        writer.RawValue(member.value.GetString(), member.value.GetStringLength(), rapidjson::kNumberType);
      } else {
        write_value(writer, member.value);
      }
    }
    writer.EndObject();
  }
  writer.EndArray();
}

// Gives null both when the member is missing and when it is not an array, so the caller can treat
// the two cases as one failure.
const rapidjson::Value* array_member(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  return found != object.MemberEnd() && found->value.IsArray() ? &found->value : nullptr;
}

// An array gives its length and a string its text. A counter such as "generation": 7 arrives as
// the string "7" because of the parse flag. Anything else, or a missing member, gives "?".
std::string count_of(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd()) return "?";
  if (found->value.IsArray()) return std::to_string(found->value.Size());
  if (found->value.IsString()) return found->value.GetString();
  return "?";
}

}  // namespace

std::expected<std::string, std::string> default_user_database() {
  const char* home = std::getenv("HOME");
  // An empty HOME is treated like an unset one.
  if (!home || !*home) return std::unexpected("HOME is not set; name the user database with --user-db PATH");
  return std::string(home) + "/.tovu/ferrolune/ferrolune-user.db";
}

std::expected<std::string, std::string> archive_from_user_data(std::string_view user_data) {
  auto document = parse_object(user_data, "the user data");
  if (!document) return std::unexpected(document.error());
  const auto data = document->FindMember("data");
  if (data == document->MemberEnd() || !data->value.IsObject()) return std::unexpected("the user data has no data member");
  const rapidjson::Value* phrases = array_member(data->value, "phrases");
  const rapidjson::Value* overrides = array_member(data->value, "overrides");
  const rapidjson::Value* bigrams = array_member(data->value, "bigrams");
  const rapidjson::Value* table = array_member(data->value, "table");
  // All four lists must be present as arrays; an empty array is accepted.
  if (!phrases || !overrides || !bigrams || !table) return std::unexpected("the user data lacks one of its lists");

  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("format");
  writer.String("ferrolune_user_data");
  writer.Key("schema_version");
  writer.Int(1);
  writer.Key("phrases");
  write_records(writer, *phrases, {"probability", "backoff"});
  // The overrides and bigrams are grouped under a "smart" object, while phrases and table stay at
  // the top level.
  writer.Key("smart");
  writer.StartObject();
  writer.Key("overrides");
  write_records(writer, *overrides, {});
  writer.Key("bigrams");
  write_records(writer, *bigrams, {"probability"});
  writer.EndObject();
  writer.Key("table");
  write_records(writer, *table, {"count"});
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::expected<std::string, std::string> archive_from_file_text(std::string_view text) {
  rapidjson::Document document;
  document.Parse<kParseFlags>(text.data(), text.size());
  // Only a string "kind" equal to "user_data" marks an exported document; archive_from_user_data
  // then parses the text a second time.
  const bool exported = !document.HasParseError() && document.IsObject() && document.HasMember("kind") &&
                        document["kind"].IsString() && std::string_view(document["kind"].GetString()) == "user_data";
  if (exported) return archive_from_user_data(text);
  // Anything else goes to the engine as it is, which says what is wrong.
  return std::string(text);
}

std::string user_data_summary(std::string_view answer) {
  auto document = parse_object(answer, "the answer");
  if (!document) return document.error();
  const rapidjson::Value* counts = nullptr;
  // A session answer's "user_data" takes precedence; the "data" object of an exported document is
  // the fallback.
  if (const auto found = document->FindMember("user_data"); found != document->MemberEnd() && found->value.IsObject()) {
    counts = &found->value;
  } else if (const auto data = document->FindMember("data"); data != document->MemberEnd() && data->value.IsObject()) {
    counts = &data->value;
  }
  if (!counts) return "no user data in the answer";
  // The counts use "table_entries" when present, else the "table" list, whose length or text
  // count_of reports.
  const auto table = counts->HasMember("table_entries") ? "table_entries" : "table";
  return count_of(*counts, "phrases") + " phrases, " + count_of(*counts, "overrides") + " overrides, " +
         count_of(*counts, "bigrams") + " bigrams, " + count_of(*counts, table) + " table counts (generation " +
         count_of(*counts, "generation") + ", revision " + count_of(*counts, "revision") + ")";
}

}  // namespace ferrolune::cli
