// The stored learning tables as the readers of a user database see them:
// their columns in stored order, and the queries that read their rows in
// rowid order. The current format's loader, its schema check and the
// import of current-format sources all read the same tables.
#pragma once

#include <string_view>

namespace ferrolune::userdata {

inline constexpr std::string_view kPhraseColumns[] = {"qstring", "current", "probability", "backoff"};
inline constexpr std::string_view kOverrideColumns[] = {"qstring", "current"};
inline constexpr std::string_view kBigramColumns[] = {"qstring", "previous", "current", "probability"};

inline constexpr std::string_view kReadPhrasesSql =
    "SELECT qstring,current,probability,backoff FROM user_unigrams ORDER BY rowid";
inline constexpr std::string_view kReadOverridesSql =
    "SELECT qstring,current FROM user_candidate_override_cache ORDER BY rowid";
inline constexpr std::string_view kReadBigramsSql =
    "SELECT qstring,previous,current,probability FROM user_bigram_cache ORDER BY rowid";

inline constexpr std::string_view kApplicationIdSql = "PRAGMA application_id";

}  // namespace ferrolune::userdata
