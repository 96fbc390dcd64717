// Backing up and restoring what the engine learned, for the ferrolune
// tool: `export` writes the learned data of a user database as a user
// archive, `import` reads an archive (or an exported user-data document)
// or an older user database into one.
//
// An archive is the document the engine's import takes: phrases are
// merged, the smart caches and table counts it carries replace the stored
// ones. Numbers pass through as the engine wrote them, so that a backup
// restores every score bit for bit.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune::cli {

// The user database of the input method module:
// $HOME/.tovu/ferrolune/ferrolune-user.db.
std::expected<std::string, std::string> default_user_database();

// The archive holding everything of an exported user-data document.
std::expected<std::string, std::string> archive_from_user_data(std::string_view user_data);

// An archive as it is, or the archive of an exported user-data document.
std::expected<std::string, std::string> archive_from_file_text(std::string_view text);

// One line counting the records of a session answer's "user_data" member
// (or of an exported user-data document), with its counters.
std::string user_data_summary(std::string_view answer);

}  // namespace ferrolune::cli
