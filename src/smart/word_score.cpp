/*
 * Chooses a node's word and score after a given previous word. A lock wins outright; otherwise the
 * front row, which is the best, is scored alone or with a backoff, and a pair row may replace it.
 */
#include "smart/word_score.h"

namespace ferrolune::smart {

ScoredWord word_score(const ScoredNode& node, std::string_view previous, bool use_bigrams,
                      ScoringDefaults defaults) {
  if (node.lock != nullptr) return {*node.lock, kLockedScore};
  const bool has_words = node.words != nullptr && !node.words->rows.empty();
  if (!use_bigrams) {
    if (!has_words) return {std::string_view(), defaults.word_score};
    const auto& best = node.words->rows.front();
    return {best.current, best.probability};
  }
  double backoff = defaults.backoff;
  if (node.previous_words != nullptr) {
    // A previous word that the previous node does not list keeps the default backoff.
    if (auto known = node.previous_words->backoff(previous)) backoff = *known;
  }
  ScoredWord choice = has_words
                          ? ScoredWord{node.words->rows.front().current,
                                       backoff + node.words->rows.front().probability}
                          : ScoredWord{std::string_view(), backoff + defaults.word_score};
  if (node.pairs != nullptr) {
    const auto* pairs = node.pairs->find(previous);
    // Example: a backoff of -1.2 and a best row of -3.0 give -4.2. A pair at -4.0 wins and is
    // scored without the backoff, while a pair at exactly -4.2 does not.
    if (pairs != nullptr && !pairs->empty() && pairs->front().probability > choice.score) {
      return {pairs->front().word, pairs->front().probability};
    }
  }
  return choice;
}

}  // namespace ferrolune::smart
