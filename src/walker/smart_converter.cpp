/*
 * Keeps the lattice of one conversion in step with its readings. Each reading edit drops the nodes
 * whose keys, neighbours or positions it changes, moves the start of nodes beyond the edit,
 * re-sorts, and lets complete_spans add back every missing (start, span, key) node through
 * add_node, which links each new node to its previous node and pair list. nodes_ stays in
 * node_before order, which find_node's binary search and add_node's sorted insert both need. Every
 * edit that reads the model first copies the converter and restores the copy on failure, then
 * walks so path_ matches the nodes.
 */
#include "walker/smart_converter.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "walker/polyphone_aliases.h"

namespace ferrolune::walker {

namespace {

// Keys that start with this and are longer than it count as punctuation; delete_reading keeps
// their locks next to a deleted reading.
constexpr std::string_view kPunctuationPrefix = "_punctuation_";

std::unexpected<model::ModelError> outside_readings() {
  return model::model_failure(model::ModelErrorKind::InvalidInput,
                              "reading index is outside the composition");
}

}  // namespace

SmartConverter::SmartConverter(std::shared_ptr<const table::CandidateFilter> filter)
    : lm_(std::move(filter)) {}

// Position 0 is the start marker, 1 to n are readings 0 to n-1, and n+1 or beyond is the end
// marker: with readings a, b, positions 0 to 3 give "!", "a", "b", "$".
std::string_view SmartConverter::position_key(std::size_t position) const {
  if (position == 0) return kStartMarker;
  if (position > readings_.size()) return kEndMarker;
  return readings_[position - 1];
}

std::size_t SmartConverter::find_node(std::size_t start, std::size_t span,
                                      std::string_view key) const {
  // Binary search by (start, span, key) that compares the stored key as a string_view; it is only
  // correct while nodes_ is in node_before order.
  auto found = std::lower_bound(nodes_.begin(), nodes_.end(), std::tie(start, span, key),
                                [](const LatticeNode& node, const auto& wanted) {
                                  return std::tuple<std::size_t, std::size_t, std::string_view>(
                                             node.start, node.span, node.key) < wanted;
                                });
  if (found != nodes_.end() && found->start == start && found->span == span && found->key == key) {
    return static_cast<std::size_t>(found - nodes_.begin());
  }
  return nodes_.size();
}

// Restores lattice order after starts were shifted; nodes that compare equal keep their relative
// places.
void SmartConverter::sort_nodes() { std::stable_sort(nodes_.begin(), nodes_.end(), node_before); }

model::ModelResult<void> SmartConverter::add_node(const model::ModelDatabase& model,
                                                  std::size_t start, std::size_t span,
                                                  std::string key,
                                                  std::shared_ptr<const smart::WordList> words) {
  // Pairs and previous words stay null when no node ends at `start`, as for the start marker.
  LatticeNode node{std::move(key), start, span, std::move(words), nullptr, nullptr, std::nullopt};
  // Only the first node in lattice order that ends here (the longest) is
  // the previous node, although others may end here too.
  const std::size_t earliest = start > kMaxSpan ? start - kMaxSpan : 0;
  // A node ending at `start` spans at most kMaxSpan positions, so the scan begins at the first
  // node starting at or after start - kMaxSpan (0 near the front) and stops at the first node
  // starting at `start`. Smaller starts come first, so the first match is the longest: with nodes
  // (3,2) and (4,1) before a node at 5, (3,2) is chosen.
  auto previous = std::lower_bound(nodes_.begin(), nodes_.end(), earliest,
                                   [](const LatticeNode& n, std::size_t s) { return n.start < s; });
  for (; previous != nodes_.end() && previous->start < start; ++previous) {
    if (previous->end() == start) break;
  }
  if (previous != nodes_.end() && previous->end() == start) {
    // The pair list is looked up under both keys joined by one space, such as "ab c".
    std::string pair_key = previous->key;
    pair_key += ' ';
    pair_key += node.key;
    auto pairs = lm_.pair_list(model, pair_key);
    if (!pairs) return std::unexpected(std::move(pairs.error()));
    node.pairs = std::move(*pairs);
    node.previous_words = previous->words;
  }
  // The override acts on this node's own words and pairs, after the pair lookup.
  lm_.apply_override(node.key, node.words, node.pairs);
  // upper_bound puts the node after any equal ones, keeping nodes_ sorted without a full sort.
  auto place = std::upper_bound(nodes_.begin(), nodes_.end(), node, node_before);
  nodes_.insert(place, std::move(node));
  return {};
}

model::ModelResult<void> SmartConverter::complete_lattice(const model::ModelDatabase& model) {
  return complete_spans(model, 0);
}

model::ModelResult<void> SmartConverter::complete_spans(const model::ModelDatabase& model,
                                                        std::size_t settled) {
  // n readings plus the two markers: with 3 readings, positions 0 to 4, so spans starting at 3 go
  // up to 2.
  const std::size_t positions = readings_.size() + 2;
  std::string plain;
  std::string alias;
  for (std::size_t start = 0; start < positions; ++start) {
    // A key with an alias group gets a second key per span: the group key followed by the same
    // later keys.
    const auto group = alias_group_key(position_key(start));
    plain.assign(position_key(start));
    if (group) alias.assign(*group);
    for (std::size_t span = 1; span <= std::min(kMaxSpan, positions - start); ++span) {
      if (span > 1) {
        // Keys grow before the settled check, so skipped spans still leave plain and alias right
        // for longer ones: start 1 over a, b, c gives "a", "ab", "abc".
        plain += position_key(start + span - 1);
        if (group) alias += position_key(start + span - 1);
      }
      if (start + span <= settled) continue;
      for (int pass = 0; pass < (group ? 2 : 1); ++pass) {
        const std::string& key = pass == 0 ? plain : alias;
        // An existing node already holds this key's list.
        if (find_node(start, span, key) != nodes_.size()) continue;
        auto words = lm_.word_list(model, key);
        if (!words) return std::unexpected(std::move(words.error()));
        // Single-position nodes are added even with no words, so every position, markers included,
        // has a node; longer spans, including ones reaching a marker such as "!a", need at least
        // one word.
        if (span > 1 && (*words)->rows.empty()) continue;
        if (auto added = add_node(model, start, span, key, std::move(*words)); !added) {
          return added;
        }
      }
    }
  }
  // Later edits pass a non-zero settled position only while this holds.
  complete_ = true;
  return {};
}

void SmartConverter::walk() { path_ = best_path(nodes_, use_bigrams_, lm_.defaults()); }

std::vector<Segment> SmartConverter::segments() const {
  std::vector<Segment> result;
  for (const auto& step : path_) {
    const auto& node = nodes_[step.node];
    // Only nodes starting on a reading are kept, which drops the marker steps; the reading index
    // is the position minus one.
    if (node.start >= 1 && node.start <= readings_.size()) {
      result.push_back(Segment{step.word, node.start - 1, node.span, step.score});
    }
  }
  return result;
}

model::ModelResult<bool> SmartConverter::insert_reading(const model::ModelDatabase& model,
                                                        std::size_t index, std::string key) {
  if (index > readings_.size()) return outside_readings();
  auto words = lm_.word_list(model, key);
  if (!words) return std::unexpected(std::move(words.error()));
  // Looked up before the rollback copy, so a key with no words returns false with nothing changed.
  if ((*words)->rows.empty()) return false;

  SmartConverter saved = *this;
  const std::size_t i = index;
  // The new reading takes position index+1. Nodes ending at or before i stay; nodes starting after
  // w move up one; the rest are dropped and rebuilt unless locked. With readings a, b, c and index
  // 1, the start marker stays, the end marker moves from 4 to 5, and the nodes of a, b and c are
  // rebuilt around the new reading.
  const std::size_t w = index + 2;
  std::vector<LatticeNode> kept;
  kept.reserve(nodes_.size());
  for (auto& node : nodes_) {
    if (node.end() <= i) {
      kept.push_back(std::move(node));
    } else if (node.start > w) {
      ++node.start;
      kept.push_back(std::move(node));
    } else if (node.lock) {
      // A locked node spanning the insertion point keeps its place; one
      // that starts after it moves with its readings.
      const bool spanning = node.start <= i && node.end() > w;
      if (!spanning && node.start > i) ++node.start;
      kept.push_back(std::move(node));
    }
  }
  nodes_ = std::move(kept);
  // Shifted starts break lattice order, which find_node and add_node need.
  sort_nodes();
  readings_.insert(readings_.begin() + static_cast<std::ptrdiff_t>(index), std::move(key));
  // Spans that end at or before the new reading's position cover the same
  // readings as before, and their nodes were kept.
  if (auto completed = complete_spans(model, complete_ ? i : 0); !completed) {
    *this = std::move(saved);
    return std::unexpected(std::move(completed.error()));
  }
  walk();
  return true;
}

model::ModelResult<void> SmartConverter::delete_reading(const model::ModelDatabase& model,
                                                        std::size_t index) {
  if (index >= readings_.size()) return outside_readings();
  SmartConverter saved = *this;
  const std::size_t i = index;
  // p is the deleted reading's position. Nodes covering it go; so do nodes starting or ending
  // within i to i+2 unless punctuation-locked; survivors after p move down one. With a, b, c, d
  // and index 1, the start marker (ending at 1) and the nodes of a and c go, d moves from 4 to 3
  // and the end marker from 5 to 4.
  const std::size_t p = index + 1;
  auto near = [&](std::size_t at) { return at >= i && at <= i + 2; };
  std::vector<LatticeNode> kept;
  kept.reserve(nodes_.size());
  for (auto& node : nodes_) {
    // A node covering the deleted reading would name readings it no
    // longer covers.
    if (node.start <= p && p < node.end()) continue;
    if (near(node.start) || near(node.end())) {
      const bool punctuation_lock = node.lock && node.key.size() > kPunctuationPrefix.size() &&
                                    node.key.starts_with(kPunctuationPrefix);
      if (!punctuation_lock) continue;
    }
    if (node.start > p) --node.start;
    kept.push_back(std::move(node));
  }
  nodes_ = std::move(kept);
  sort_nodes();
  readings_.erase(readings_.begin() + static_cast<std::ptrdiff_t>(index));
  // Spans that end before position i cover the same readings as before,
  // and their nodes were kept.
  if (auto completed = complete_spans(model, complete_ && i > 0 ? i - 1 : 0); !completed) {
    *this = std::move(saved);
    return std::unexpected(std::move(completed.error()));
  }
  walk();
  return {};
}

std::optional<TakenSegment> SmartConverter::take_leading_segment() {
  // The first word is the path step whose node starts at position 1; with no readings there is
  // none and nothing changes.
  auto step = std::find_if(path_.begin(), path_.end(),
                           [&](const PathStep& s) { return nodes_[s.node].start == 1; });
  if (step == path_.end()) return std::nullopt;
  const LatticeNode& node = nodes_[step->node];
  // The text is scored again with no previous word rather than taken from the step.
  TakenSegment taken{std::string(smart::word_score(node.scored(), {}, use_bigrams_, lm_.defaults()).word),
                     node.span, step->score};
  // The next node, possibly the end marker, is locked to its best word given the taken text as
  // previous word.
  if (auto next = step + 1; next != path_.end()) {
    auto& following = nodes_[next->node];
    following.lock = std::string(
        smart::word_score(following.scored(), taken.text, use_bigrams_, lm_.defaults()).word);
  }
  // Nodes starting at 1 to span go, even those reaching past the taken readings, as do multi-span
  // nodes from 0; later nodes move down by span, so after a two-reading word a node at 3 moves to
  // 1.
  const std::size_t span = taken.span;
  std::vector<LatticeNode> kept;
  kept.reserve(nodes_.size());
  for (auto& n : nodes_) {
    // The start marker stays; anything covering a taken reading goes.
    if (n.start == 0 && n.span == 1) {
      kept.push_back(std::move(n));
    } else if (n.start > span) {
      n.start -= span;
      kept.push_back(std::move(n));
    }
  }
  nodes_ = std::move(kept);
  // min keeps the erase inside readings_ when the taken node's span reaches the end marker.
  readings_.erase(readings_.begin(),
                  readings_.begin() + static_cast<std::ptrdiff_t>(std::min(span, readings_.size())));
  // The start marker now meets readings no completion has joined it with.
  complete_ = false;
  walk();
  return taken;
}

// The language model and the queued learning changes are left as they are.
void SmartConverter::clear() {
  readings_.clear();
  nodes_.clear();
  path_.clear();
  complete_ = false;
}

model::ModelResult<bool> SmartConverter::has_words(const model::ModelDatabase& model,
                                                   std::string_view key) {
  // The same lookup the lattice nodes use, without touching the lattice.
  auto words = lm_.word_list(model, key);
  if (!words) return std::unexpected(std::move(words.error()));
  return !(*words)->rows.empty();
}

model::ModelResult<bool> SmartConverter::has_several_words(const model::ModelDatabase& model,
                                                           std::string_view key) {
  auto words = lm_.word_list(model, key);
  if (!words) return std::unexpected(std::move(words.error()));
  return (*words)->rows.size() > 1;
}

model::ModelResult<bool> SmartConverter::reconfigure(
    const model::ModelDatabase& model, std::shared_ptr<const userdata::LearningState> learning,
    const LearningOptions& options) {
  // A null state is treated as an empty learned state.
  if (!learning) learning = std::make_shared<const userdata::LearningState>();
  const auto switches = smart::learning_switches(options);
  // Nothing is rebuilt, and false returned, when neither learned data nor switches differ.
  if (lm_.same_learning(*learning, switches)) return false;

  struct Lock {
    std::size_t start;
    std::size_t span;
    std::string key;
    std::string text;
  };
  // Locks are saved by position, key and text, since the rebuild replaces every node.
  std::vector<Lock> locks;
  for (const auto& node : nodes_) {
    if (node.lock) locks.push_back(Lock{node.start, node.span, node.key, *node.lock});
  }
  // Copied before install, so a failed completion also restores the previous learned data.
  SmartConverter saved = *this;
  lm_.install(std::move(learning), switches);
  nodes_.clear();
  path_.clear();
  complete_ = false;
  if (!readings_.empty()) {
    if (auto completed = complete_lattice(model); !completed) {
      *this = std::move(saved);
      return std::unexpected(std::move(completed.error()));
    }
  }
  for (const auto& lock : locks) {
    const std::size_t found = find_node(lock.start, lock.span, lock.key);
    // A lock returns only where a node with the same position and key exists and its word list
    // still holds the text; otherwise it is dropped.
    if (found != nodes_.size() && nodes_[found].words && nodes_[found].words->contains(lock.text)) {
      nodes_[found].lock = lock.text;
    }
  }
  walk();
  return true;
}

void SmartConverter::set_use_bigrams(bool use_bigrams) {
  if (use_bigrams == use_bigrams_) return;
  use_bigrams_ = use_bigrams;
  walk();
}

void SmartConverter::set_lock(std::size_t index, std::optional<std::string> text) {
  // An index past the nodes is ignored.
  if (index < nodes_.size()) nodes_[index].lock = std::move(text);
}

void SmartConverter::queue_learning(userdata::LearningChange change) {
  queued_.push_back(std::move(change));
}

std::vector<userdata::LearningChange> SmartConverter::take_learning_changes() {
  // Hands back the queue and leaves it empty in one step.
  return std::exchange(queued_, {});
}

}  // namespace ferrolune::walker
