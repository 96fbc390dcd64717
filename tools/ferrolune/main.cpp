// ferrolune: the engine from the command line, through its C interface.
//
//   ferrolune type [--method M] [--layout L] [--profile P] KEYS   (Smart Mandarin unless M says otherwise)
//   ferrolune query KIND KEY | ferrolune query KIND --reading BOPOMOFO
//   ferrolune codec encode READING | ferrolune codec decode QSTRING
//   ferrolune associated [--collection NAME]... HEAD | ferrolune associated --collections
//   ferrolune export [--user-db PATH] > backup.json
//   ferrolune import [--user-db PATH] backup.json | ferrolune import [--user-db PATH] --legacy OLD.db [--method M]
//
// Common options: --model PATH (default: the model of the build tree if it
// exists, else the installed one), --user-db PATH (type: default a private
// in-memory database; export and import: default the module's
// ~/.tovu/ferrolune/ferrolune-user.db), --json (print the engine's
// documents as they are), --help, --version. A failure prints one line
// with the engine's message on standard error and exits 1; a usage error
// exits 2 with the usage (tools/common/command_line.h).
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "engine.h"
#include "key_sequence.h"
#include "user_data.h"

namespace ferrolune::cli {
namespace {

// Fallback model, used only when --model is not given and the build-tree model file does not
// exist.
constexpr const char* kInstalledModel = "/usr/local/share/tovu/ferrolune/ZezAri.db";

// Printed on standard output by --help, and on standard error after every usage error. Tool
// expects it to end with a line feed.
constexpr const char* kUsage =
    "usage: ferrolune type [--method M] [--layout L] [--profile desktop|touch] KEYS\n"
    "       (M: smart, the default, or traditional, cangjie, simplex)\n"
    "       ferrolune query traditional|cangjie|simplex|unigrams|bigrams KEY\n"
    "       ferrolune query KIND --reading BOPOMOFO\n"
    "       ferrolune codec encode READING | decode QSTRING\n"
    "       ferrolune associated [--collection NAME]... HEAD\n"
    "       ferrolune associated --collections\n"
    "       ferrolune export [--user-db PATH] > backup.json\n"
    "       ferrolune import [--user-db PATH] backup.json | --legacy OLD.db [--method cangjie|simplex]\n"
    "       ferrolune --help | --version\n"
    "options: --model PATH, --user-db PATH, --json\n"
    "KEYS: characters, named keys in braces ({space} {enter} {down} ...),\n"
    "      modifiers joined with + ({ctrl+1}); {{ and }} for braces\n";

// A command-line parse error. main reports it through Tool::usage_error, so it exits 2 with the
// usage.
struct UsageError {
  std::string message;
};

// The first argument that is not an option becomes the command, and every later one is positional.
// Flags and valued options may appear anywhere, before or after the command.
struct Options {
  std::string command;
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> values;  // --name VALUE, repeatable
  bool json = false;
  bool collections = false;

  // When an option is repeated, the last value wins: "--model a --model b" gives "b". An entry
  // only exists after a push_back, so back() always has an element.
  std::optional<std::string> value(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second.back();
  }
};

// A valued option takes the next argument as it stands, even if that argument starts with "--":
// "--user-db --json" sets the user database to "--json". Any other argument beginning with two
// dashes, a bare "--" included, is an unknown option. Single-dash arguments become the command or
// positional arguments.
std::expected<Options, UsageError> parse_options(int argc, char** argv) {
  static const std::vector<std::string> with_value = {"--model", "--user-db", "--method", "--layout", "--profile",
                                                      "--reading", "--collection", "--legacy"};
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--json") {
      options.json = true;
    } else if (argument == "--collections") {
      options.collections = true;
    } else if (std::ranges::find(with_value, argument) != with_value.end()) {
      if (i + 1 == argc) return std::unexpected(UsageError{argument + " needs a value"});
      options.values[argument].push_back(argv[++i]);
    } else if (argument.starts_with("--")) {
      return std::unexpected(UsageError{"unknown option " + argument});
    } else if (options.command.empty()) {
      options.command = argument;
    } else {
      options.positional.push_back(argument);
    }
  }
  // Reached when only options were given, such as "--json" alone.
  if (options.command.empty()) return std::unexpected(UsageError{"no command given"});
  return options;
}

// Precedence: --model first, then the build-tree model if it exists on disk, then the installed
// path.
std::string model_path(const Options& options) {
  if (const auto given = options.value("--model")) return *given;
  if (std::filesystem::exists(FERROLUNE_BUILD_TREE_MODEL)) return FERROLUNE_BUILD_TREE_MODEL;
  return kInstalledModel;
}

// Quotes and escapes text as a JSON string through the rapidjson writer. For example, a"b becomes
// "a\"b". Requests are built by pasting these pieces together.
std::string json_string(std::string_view text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return buffer.GetString();
}

std::expected<rapidjson::Document, std::string> parse(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  // Anything that is not a JSON object counts as a failure here, including a valid array.
  if (document.HasParseError() || !document.IsObject()) return std::unexpected("the engine's answer is not a JSON object");
  return document;
}

// A missing or non-string member gives an empty text, so the display shows a blank instead of
// failing.
std::string text_member(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return {};
  return {found->value.GetString(), found->value.GetStringLength()};
}

// A missing member, or one that is not an unsigned 64-bit integer, reads as 0.
std::uint64_t number_member(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  return found != object.MemberEnd() && found->value.IsUint64() ? found->value.GetUint64() : 0;
}

// Items that are not strings are skipped. For example, ["a",1,"b"] with separator " " gives "a b".
// A missing or non-array member gives an empty text.
std::string joined_strings(const rapidjson::Value& object, const char* name, const char* separator) {
  std::string out;
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return out;
  for (const auto& item : found->value.GetArray()) {
    if (!item.IsString()) continue;
    if (!out.empty()) out += separator;
    out.append(item.GetString(), item.GetStringLength());
  }
  return out;
}

// Integers are printed exactly. Other numbers are printed in the shortest form that reads back as
// the same double, which fits in the buffer. Non-numbers print as "?".
std::string number_text(const rapidjson::Value& value) {
  if (value.IsInt64()) return std::to_string(value.GetInt64());
  if (!value.IsNumber()) return "?";
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value.GetDouble());
  return std::string(buffer, written.ptr);
}

// Why a command failed: a usage error (exit status 2, with the usage) or
// any other failure (exit status 1). A plain text is a failure.
struct Failure {
  // The constructors are implicit, so a plain text or an error string can go straight into
  // std::unexpected and counts as a failure with exit status 1.
  Failure(std::string text) : message(std::move(text)) {}
  Failure(const char* text) : message(text) {}
  std::string message;
  bool usage = false;
};
// The only way to get usage set, so only these failures print the usage and exit 2.
Failure usage_error(std::string message) {
  Failure failure(std::move(message));
  failure.usage = true;
  return failure;
}

using Outcome = std::expected<void, Failure>;

// Feeds every operation from KEYS, in order, to one session built from the given options. Commit
// texts are collected across all answers. The last answer supplies the preedit and candidates that
// are printed at the end.
Outcome run_type(const Options& options) {
  if (options.positional.size() != 1) return std::unexpected(usage_error("type needs exactly one KEYS argument"));
  const auto operations = key_operations(options.positional.front());
  if (!operations) return std::unexpected(operations.error());

  // The config is built by hand, and member skips absent values. With only --layout X given, for
  // example, it becomes {"method":"smart","layout":"X"}.
  std::string config = "{";
  const auto member = [&](const char* name, const std::optional<std::string>& value) {
    if (!value) return;
    if (config.size() > 1) config += ",";
    config += json_string(name) + ":" + json_string(*value);
  };
  // People type Smart Mandarin unless they ask for another method.
  member("method", options.value("--method").value_or("smart"));
  member("layout", options.value("--layout"));
  member("profile", options.value("--profile"));
  member("user_database", options.value("--user-db"));
  config += "}";

  auto session = Session::open(model_path(options), config);
  if (!session) return std::unexpected(session.error());
  std::string committed;
  std::string last;
  for (const auto& operation : *operations) {
    auto answer = session->input(operation);
    if (!answer) return std::unexpected(answer.error());
    // Each raw answer is printed before it is parsed, so with --json an answer that fails to parse
    // is still shown.
    if (options.json) std::cout << *answer << "\n";
    auto document = parse(*answer);
    if (!document) return std::unexpected(document.error());
    const auto effects = document->FindMember("effects");
    // Commits from every step are concatenated, so text committed midway through KEYS is kept even
    // if later steps commit nothing.
    if (effects != document->MemberEnd() && effects->value.IsObject()) committed += text_member(effects->value, "commit");
    last = std::move(*answer);
  }
  if (options.json) return {};
  std::cout << "committed: " << committed << "\n";
  // Empty only when KEYS gave no operations, since an empty answer would already have failed parse
  // above.
  if (last.empty()) return {};
  const auto document = parse(last);
  if (!document) return std::unexpected(document.error());
  std::cout << "preedit: " << text_member(*document, "visible_text") << "\n";
  std::cout << "candidates: " << joined_strings(*document, "displayed_candidates", " ");
  const std::uint64_t pages = number_member(*document, "page_count");
  // The page number in the answer starts at 0 and is shown from 1: page 0 with page_count 3 prints
  // "(page 1 of 3)". Nothing is shown for a single page.
  if (pages > 1) std::cout << " (page " << number_member(*document, "page") + 1 << " of " << pages << ")";
  std::cout << "\n";
  return {};
}

// The reading key of Bopomofo text, by the engine's codec.
std::expected<std::string, std::string> encode(std::string_view reading) {
  // The request is {"operation":"encode","reading":...}, and only the qstring member of the answer
  // is used.
  auto answer = reading_codec("{\"operation\":\"encode\",\"reading\":" + json_string(reading) + "}");
  if (!answer) return std::unexpected(answer.error());
  auto document = parse(*answer);
  if (!document) return std::unexpected(document.error());
  return text_member(*document, "qstring");
}

Outcome run_query(const Options& options) {
  static const std::map<std::string, std::uint32_t> kinds = {
      {"traditional", FERROLUNE_QUERY_TRADITIONAL}, {"cangjie", FERROLUNE_QUERY_CANGJIE},
      {"simplex", FERROLUNE_QUERY_SIMPLEX},         {"unigrams", FERROLUNE_QUERY_UNIGRAMS},
      {"bigrams", FERROLUNE_QUERY_BIGRAMS}};
  const auto reading = options.value("--reading");
  // --reading stands in for KEY, so one positional argument (KIND) is expected with it and two
  // without it.
  if (options.positional.size() != (reading ? 1u : 2u)) return std::unexpected(usage_error("query needs a KIND and a KEY"));
  const auto kind = kinds.find(options.positional[0]);
  if (kind == kinds.end()) return std::unexpected(usage_error("unknown query kind " + options.positional[0]));
  std::string key = reading ? "" : options.positional[1];
  // The reading is encoded before the database is opened, so a bad reading fails without touching
  // the model.
  if (reading) {
    auto encoded = encode(*reading);
    if (!encoded) return std::unexpected(encoded.error());
    key = std::move(*encoded);
  }

  auto database = Database::open(model_path(options));
  if (!database) return std::unexpected(database.error());
  auto answer = database->query(kind->second, key);
  if (!answer) return std::unexpected(answer.error());
  if (options.json) {
    std::cout << *answer << "\n";
    return {};
  }
  auto document = parse(*answer);
  if (!document) return std::unexpected(document.error());
  const auto rows = document->FindMember("rows");
  // Unlike most members, rows is required. Without it the command fails instead of printing
  // nothing.
  if (rows == document->MemberEnd() || !rows->value.IsArray()) return std::unexpected("the answer has no rows");
  for (const auto& row : rows->value.GetArray()) {
    if (row.IsString()) {
      std::cout << row.GetString() << "\n";
    } else if (row.IsObject()) {
      // A previous member marks a bigram row, printed as "previous, current, probability". Other
      // rows print as "current, probability, backoff". Fields are separated by tabs.
      const bool bigram = row.HasMember("previous");
      if (bigram) std::cout << text_member(row, "previous") << "\t";
      std::cout << text_member(row, "current") << "\t" << number_text(row["probability"]);
      if (!bigram) std::cout << "\t" << number_text(row["backoff"]);
      std::cout << "\n";
    }
  }
  return {};
}

Outcome run_codec(const Options& options) {
  if (options.positional.size() != 2 || (options.positional[0] != "encode" && options.positional[0] != "decode")) {
    return std::unexpected(usage_error("codec needs encode READING or decode QSTRING"));
  }
  const bool encoding = options.positional[0] == "encode";
  // Builds {"operation":"encode","reading":...} or {"operation":"decode","qstring":...}, depending
  // on the first argument.
  auto answer = reading_codec(std::string("{\"operation\":\"") + (encoding ? "encode\",\"reading\":" : "decode\",\"qstring\":") +
                              json_string(options.positional[1]) + "}");
  if (!answer) return std::unexpected(answer.error());
  if (options.json) {
    std::cout << *answer << "\n";
    return {};
  }
  auto document = parse(*answer);
  if (!document) return std::unexpected(document.error());
  // All three fields are printed in either direction. Fields missing from the answer print as
  // empty or 0.
  std::cout << "qstring: " << text_member(*document, "qstring") << "\n"
            << "reading: " << text_member(*document, "reading") << "\n"
            << "syllables: " << number_member(*document, "syllable_count") << "\n";
  return {};
}

Outcome run_associated(const Options& options) {
  // The model is opened before any argument check, so a bad HEAD count is reported only after the
  // database has opened.
  auto database = Database::open(model_path(options));
  if (!database) return std::unexpected(database.error());
  std::vector<std::string> names;
  if (const auto given = options.values.find("--collection"); given != options.values.end()) names = given->second;
  // Collections are fetched either to list them (--collections) or, when no --collection was
  // given, to search every collection by its source name.
  if (options.collections || names.empty()) {
    auto answer = database->collections("{}");
    if (!answer) return std::unexpected(answer.error());
    if (options.collections) {
      if (options.json) {
        std::cout << *answer << "\n";
        return {};
      }
    }
    auto document = parse(*answer);
    if (!document) return std::unexpected(document.error());
    // Each row's source is also what is sent back in the phrase request when no names were given.
    for (const auto& row : (*document)["rows"].GetArray()) {
      if (options.collections) {
        std::cout << text_member(row, "source") << "\t" << text_member(row, "display") << "\t"
                  << number_text(row["sort_order"]) << "\n";
      } else {
        names.push_back(text_member(row, "source"));
      }
    }
    if (options.collections) return {};
  }
  if (options.positional.size() != 1) return std::unexpected(usage_error("associated needs one HEAD"));
  // For HEAD x and names a and b, the request is {"head":"x","collections":["a","b"]}.
  std::string request = "{\"head\":" + json_string(options.positional[0]) + ",\"collections\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) request += ',';
    request += json_string(names[i]);
  }
  request += "]}";
  auto answer = database->phrases(request);
  if (!answer) return std::unexpected(answer.error());
  if (options.json) {
    std::cout << *answer << "\n";
    return {};
  }
  auto document = parse(*answer);
  if (!document) return std::unexpected(document.error());
  std::cout << joined_strings(*document, "rows", "\n") << "\n";
  return {};
}

// The user database that export and import work on: --user-db, else the
// module's own.
std::expected<std::string, std::string> user_database_of(const Options& options) {
  if (const auto given = options.value("--user-db")) return *given;
  return default_user_database();
}

// The config names only the user database, so every other session setting is the engine's default.
std::expected<Session, std::string> user_data_session(const Options& options, const std::string& user) {
  return Session::open(model_path(options), "{\"user_database\":" + json_string(user) + "}");
}

Outcome run_export(const Options& options) {
  // A plain text, so extra arguments are a failure with exit status 1, not a usage error.
  if (!options.positional.empty()) return std::unexpected("export takes no arguments; redirect its output to a file");
  const auto user = user_database_of(options);
  if (!user) return std::unexpected(user.error());
  // Opening a missing file would create an empty database.
  if (!std::filesystem::exists(*user)) return std::unexpected("no user database at " + *user);
  auto session = user_data_session(options, *user);
  if (!session) return std::unexpected(session.error());
  auto exported = session->export_user_data();
  if (!exported) return std::unexpected(exported.error());
  // --json prints the engine's user-data document itself. Otherwise the document is turned into an
  // archive first.
  if (options.json) {
    std::cout << *exported << "\n";
  } else {
    auto archive = archive_from_user_data(*exported);
    if (!archive) return std::unexpected(archive.error());
    std::cout << *archive << "\n";
  }
  // The summary goes to standard error only after the archive has been flushed, so success is
  // never reported for output that was not written.
  if (!std::cout.flush()) return std::unexpected("could not write the archive to standard output");
  std::cerr << "exported " << user_data_summary(*exported) << " from " << *user << "\n";
  return {};
}

std::expected<std::string, std::string> read_archive_file(const std::string& name) {
  std::ostringstream text;
  // "-" reads the archive from standard input. A file is read in binary mode, so its bytes reach
  // archive_from_file_text unchanged.
  if (name == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream file(name, std::ios::binary);
    if (!file) return std::unexpected("could not read " + name + ": " + std::strerror(errno));
    text << file.rdbuf();
  }
  return text.str();
}

Outcome run_import(const Options& options) {
  const auto user = user_database_of(options);
  if (!user) return std::unexpected(user.error());
  // Folders are created only for the default database. A path given with --user-db must already
  // have its folder.
  if (!options.value("--user-db")) {
    // Restoring on a new machine: the module's folder may not exist yet.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(*user).parent_path(), error);
    if (error) return std::unexpected("could not make the folder of " + *user + ": " + error.message());
  }
  const auto legacy = options.value("--legacy");
  const auto method = options.value("--method");
  std::string operation;
  // A legacy import takes a database path and an optional method instead of an archive file. An
  // archive import takes exactly one file and no method.
  if (legacy) {
    if (!options.positional.empty()) return std::unexpected("import --legacy takes no archive file");
    operation = "{\"type\":\"import_legacy_user_data\",\"path\":" + json_string(*legacy);
    if (method) operation += ",\"method\":" + json_string(*method);
    operation += "}";
  } else {
    if (options.positional.size() != 1) return std::unexpected("import needs one archive file, or --legacy OLD.db");
    if (method) return std::unexpected("--method applies to --legacy imports only");
    const std::string& name = options.positional.front();
    auto text = read_archive_file(name);
    if (!text) return std::unexpected(text.error());
    auto archive = archive_from_file_text(*text);
    if (!archive) return std::unexpected(name + ": " + archive.error());
    // The file is converted and validated before any session is opened, so a bad archive fails
    // without opening or creating the user database.
    if (auto valid = validate_user_archive(*archive); !valid) return std::unexpected(name + ": " + valid.error());
    // The archive text goes in as it is, as a JSON value rather than a quoted string.
    operation = "{\"type\":\"import_user_data\",\"archive\":" + *archive + "}";
  }
  auto session = user_data_session(options, *user);
  if (!session) return std::unexpected(session.error());
  auto answer = session->input(operation);
  if (!answer) return std::unexpected(answer.error());
  if (options.json) {
    std::cout << *answer << "\n";
    return {};
  }
  // The summary describes the engine's answer, which is what the database holds after the import,
  // not just what was added.
  std::cout << "imported into " << *user << ": it now holds " << user_data_summary(*answer) << "\n";
  return {};
}

}  // namespace
}  // namespace ferrolune::cli

int main(int argc, char** argv) {
  using namespace ferrolune::cli;
  const ferrolune::tools::Tool tool{"ferrolune", kUsage};
  // Runs before parse_options, so --help and --version work even when the other arguments are
  // invalid.
  if (const auto done = tool.standard_options(argc, argv)) return *done;
  const auto options = parse_options(argc, argv);
  if (!options) return tool.usage_error(options.error().message);
  // Each command receives the parsed options and reports either success or a Failure.
  const std::map<std::string, Outcome (*)(const Options&)> commands = {
      {"type", run_type},         {"query", run_query},   {"codec", run_codec},
      {"associated", run_associated}, {"export", run_export}, {"import", run_import}};
  const auto command = commands.find(options->command);
  if (command == commands.end()) return tool.usage_error("unknown command " + options->command);
  if (const auto outcome = command->second(*options); !outcome) {
    // The usage flag decides whether the exit status is 2 with the usage or 1 without it.
    return outcome.error().usage ? tool.usage_error(outcome.error().message) : tool.failure(outcome.error().message);
  }
  return ferrolune::tools::kExitSuccess;
}
