/*
 * Tests the SmartConverter, which keeps a list of typed reading keys and a lattice of nodes built
 * from a small in-memory model's unigram rows, together with the free functions that read or
 * change it. Each test inserts rows of key, text, log probability and backoff, types readings
 * through insert_reading, and then checks the nodes, the best path's text, the candidates, the
 * locks that pins leave, and the learning changes those pins queue. The keys "!" and "$" are the
 * start and end markers of a lattice.
 */
#include "walker/smart_converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/model_database.h"
#include "support/opened_model.h"
#include "walker/smart_candidates.h"

namespace ferrolune::walker {
namespace {

using Model = test::OpenedModel;

// Probabilities are log10 and add along a path. The joined word 甲丙 at -3.0 therefore beats 甲 then
// 丙 at -2.0 + -2.0 = -4.0.
constexpr const char* kTwoReadings =
    "INSERT INTO unigrams VALUES ('AA', '甲', -2.0, 0.0), ('AA', '乙', -3.0, 0.0),"
    " ('BB', '丙', -2.0, 0.0), ('BB', '丁', -3.0, 0.0), ('BB', '甲', -4.0, 0.0),"
    " ('AABB', '甲丙', -3.0, 0.0), ('AABB', '乙丁', -5.0, 0.0);";

// Each key is appended at the current end. A result holding true means the model knew the key; an
// unknown key gives a result holding false.
SmartConverter typed(const Model& m, std::vector<std::string> keys) {
  SmartConverter converter;
  for (auto& key : keys) {
    auto inserted = converter.insert_reading(m.get(), converter.readings().size(), key);
    EXPECT_TRUE(inserted && *inserted) << key;
  }
  return converter;
}

std::vector<std::string> texts(const std::vector<CandidateEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.text);
  return out;
}

TEST(SmartConverter, LatticeNodesAndPath) {
  Model m(kTwoReadings);
  auto c = typed(m, {"AA", "BB"});
  std::vector<std::string> keys;
  for (const auto& node : c.nodes()) keys.push_back(node.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"!", "AA", "AABB", "BB", "$"}));
  EXPECT_EQ(composed_text(c), "甲丙");  // -3.0 beats -2.0 + -2.0
  // The best path is the single two-reading word, so the text forms one segment.
  EXPECT_EQ(c.segments().size(), 1u);
  auto unknown = c.insert_reading(m.get(), 0, "ZZ");
  ASSERT_TRUE(unknown);
  // An unknown reading is refused without error, and the readings are left unchanged.
  EXPECT_FALSE(*unknown);
  EXPECT_EQ(c.readings().size(), 2u);
}

std::vector<std::string> node_places(const SmartConverter& c) {
  std::vector<std::string> out;
  for (const auto& node : c.nodes()) {
    out.push_back(std::to_string(node.start) + "+" + std::to_string(node.span) + " " + node.key);
  }
  return out;
}

// Edits keep what they can of the lattice and complete only the spans
// they touch; the result must be the lattice of the same readings built
// afresh, markers included.
TEST(SmartConverter, EditedLatticeEqualsOneBuiltAfresh) {
  // The extra keys join the start or end marker with BB, and add longer words, so edits near
  // either end or across three readings change which nodes exist.
  Model m(std::string(kTwoReadings) +
          "INSERT INTO unigrams VALUES ('!BB', '始', -1.0, 0.0), ('BB$', '終', -1.0, 0.0),"
          " ('BBAA', '丙甲', -2.5, 0.0), ('AABBAA', '甲丙甲', -4.0, 0.0), ('!AABB', '始始', -1.0, 0.0);");
  // A fixed seed makes the 300 random edits the same on every run.
  std::mt19937 random(4);
  SmartConverter c;
  for (int step = 0; step < 300; ++step) {
    const std::size_t n = c.readings().size();
    // Deletion is forced at nine readings, so the length never exceeds nine, one more than the
    // longest span a node may have.
    if (n > 0 && (n >= 9 || random() % 3 == 0)) {
      ASSERT_TRUE(c.delete_reading(m.get(), random() % n));
    } else {
      ASSERT_TRUE(c.insert_reading(m.get(), random() % (n + 1), random() % 2 ? "AA" : "BB"));
    }
    if (c.readings().empty()) continue;  // an emptied lattice keeps its two markers
    // The reference lattice is typed afresh from the edited converter's current readings.
    const auto fresh = typed(m, c.readings());
    ASSERT_EQ(node_places(c), node_places(fresh)) << "step " << step;
    ASSERT_EQ(composed_text(c), composed_text(fresh)) << "step " << step;
  }
  // Taking the leading word puts the start marker before readings that no
  // completion has joined it with yet.
  auto t = typed(m, {"AA", "AA", "BB", "AA"});
  ASSERT_TRUE(t.take_leading_segment());
  ASSERT_TRUE(t.insert_reading(m.get(), t.readings().size(), "BB"));
  const auto places = node_places(t);
  EXPECT_EQ(places, node_places(typed(m, t.readings())));
}

TEST(SmartConverter, NoNodeSpansMoreThanEightPositions) {
  Model m("INSERT INTO unigrams VALUES ('AA', '甲', -2.0, 0.0);");
  auto c = typed(m, std::vector<std::string>(9, "AA"));
  // Nine readings exceed the span limit, yet the text still has nine characters, so the path
  // covers every reading.
  for (const auto& node : c.nodes()) EXPECT_LE(node.span, 8u);
  EXPECT_EQ(composed_text(c), "甲甲甲甲甲甲甲甲甲");
}

TEST(SmartConverter, AliasKeysForPolyphones) {
  Model m(
      "INSERT INTO unigrams VALUES ('5_', '意', -2.0, 0.0), ('BB', '丙', -2.0, 0.0),"
      " ('F0#BB', '一丙', -1.0, 0.0);");
  auto c = typed(m, {"5_", "BB"});
  std::vector<std::string> keys;
  for (const auto& node : c.nodes()) keys.push_back(node.key);
  // The polyphone reading 5_ also yields the alias node F0#. Its word F0#BB, at -1.0, beats 意 then
  // 丙 at -4.0.
  EXPECT_EQ(keys, (std::vector<std::string>{"!", "5_", "F0#", "F0#BB", "BB", "$"}));
  EXPECT_EQ(composed_text(c), "一丙");
}

TEST(SmartCandidates, EntriesByPositionAndAtEnd) {
  Model m(kTwoReadings);
  auto c = typed(m, {"AA", "BB"});
  struct Case {
    std::size_t position;
    bool at_end;
    std::vector<std::string> texts;
  } cases[] = {{0, false, {"甲丙", "乙丁", "甲", "乙"}},
               {1, false, {"甲丙", "乙丁", "丙", "丁", "甲"}},
               {1, true, {"甲", "乙"}},
               {2, true, {"甲丙", "乙丁", "丙", "丁", "甲"}},
               {2, false, {}}};
  // Without at_end, the entries are the words covering the reading at `position`; with it, the
  // words ending there. Longer words come first, then higher probability. Position 2 is past the
  // last reading, so it lists nothing unless at_end is set.
  for (const auto& k : cases) {
    EXPECT_EQ(texts(candidate_entries(c, k.position, k.at_end)), k.texts) << k.position << k.at_end;
  }
}

TEST(SmartCandidates, PinningLearnsOverridesAndWordPairs) {
  Model m(kTwoReadings);
  auto c = typed(m, {"AA", "BB"});
  LearningOptions options;
  options.candidate_overrides = true;
  options.bigrams = true;
  ASSERT_TRUE(c.reconfigure(m.get(), std::make_shared<userdata::LearningState>(), options));
  using userdata::change::BigramSet;
  using userdata::change::OverrideSet;

  // Pinning a non-best word queues one override.
  ASSERT_TRUE(pin_entry(c, {"乙", "AA", 0, 1}));
  EXPECT_EQ(composed_text(c), "乙丙");
  auto changes = c.take_learning_changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(std::get<OverrideSet>(changes[0]).current, std::optional<std::string>("乙"));

  // The second pin queues two changes, the second being the word pair with the previous pinned
  // word.
  ASSERT_TRUE(pin_entry(c, {"丁", "BB", 1, 1}));
  EXPECT_EQ(composed_text(c), "乙丁");
  changes = c.take_learning_changes();
  ASSERT_EQ(changes.size(), 2u);
  const auto& pair = std::get<BigramSet>(changes[1]).bigram;
  EXPECT_EQ(pair, (model::Bigram{"AA BB", "乙", "丁", -2.0}));  // the model's maximum

  // 丙 is BB's best unigram, so pinning it clears the override, leaving only AA's, and records 乙→丙
  // as the pair.
  ASSERT_TRUE(pin_entry(c, {"丙", "BB", 1, 1}));
  changes = c.take_learning_changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(std::get<OverrideSet>(changes[0]).current, std::nullopt);
  EXPECT_EQ(std::get<BigramSet>(changes[1]).bigram.current, "丙");
  EXPECT_EQ(c.language_model().smart_learning().overrides,
            (std::vector<userdata::CandidateOverride>{{"AA", "乙"}}));

  // A text the model lacks for the key cannot be pinned.
  EXPECT_FALSE(pin_entry(c, {"戊", "BB", 1, 1}));
  ASSERT_TRUE(pin_entry(c, {"甲丙", "AABB", 0, 2}));
  EXPECT_EQ(composed_text(c), "甲丙");
  for (const auto& node : c.nodes()) {
    if (node.key == "AA") {
      // Pinning the two-reading word replaces the lock on the single AA node.
      EXPECT_FALSE(node.lock);
    }
  }
}

TEST(SmartConverter, LocksMoveWithEditsAndLeadingSegmentLocksTheNextWord) {
  Model m(kTwoReadings);
  auto c = typed(m, {"AA", "BB"});
  ASSERT_TRUE(pin_entry(c, {"丁", "BB", 1, 1}));
  ASSERT_TRUE(c.insert_reading(m.get(), 0, "AA"));
  // Without the lock, AA then 甲丙 at -5.0 would beat -7.0.
  EXPECT_EQ(composed_text(c), "甲甲丁");  // the lock moved with BB
  ASSERT_TRUE(c.delete_reading(m.get(), 1));
  // After the reading before BB is deleted, the best path 甲丙 returns.
  EXPECT_EQ(composed_text(c), "甲丙");

  auto d = typed(m, {"AA", "BB"});
  ASSERT_TRUE(pin_entry(d, {"乙", "AA", 0, 1}));
  ASSERT_TRUE(d.delete_reading(m.get(), 0));  // no stale node may cover the deleted reading
  for (const auto& node : d.nodes()) EXPECT_NE(node.key, "AABB");
  EXPECT_EQ(composed_text(d), "丙");

  auto e = typed(m, {"AA", "BB", "AA"});
  auto taken = e.take_leading_segment();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->text, "甲丙");
  EXPECT_EQ(taken->span, 2u);
  EXPECT_EQ(composed_text(e), "甲");
  // The node after the start marker is now locked to the word that follows the taken one.
  EXPECT_TRUE(e.nodes()[1].lock);
}

TEST(SmartConverter, ReconfigureRebuildsAndKeepsLocks) {
  Model m(kTwoReadings);
  auto c = typed(m, {"AA", "BB"});
  ASSERT_TRUE(pin_entry(c, {"丁", "BB", 1, 1}));
  EXPECT_EQ(composed_text(c), "甲丁");
  auto learning = std::make_shared<userdata::LearningState>();
  learning->phrases = {{"AA", "戊", 0.0, 0.0}};
  auto changed = c.reconfigure(m.get(), learning, LearningOptions{});
  ASSERT_TRUE(changed);
  EXPECT_TRUE(*changed);
  // The learnt phrase at 0.0 outscores 甲 at -2.0, while the lock on 丁 survives the rebuild.
  EXPECT_EQ(composed_text(c), "戊丁");
  auto again = c.reconfigure(m.get(), std::make_shared<userdata::LearningState>(*learning), LearningOptions{});
  ASSERT_TRUE(again);
  // An equal learning state, even as a new object, reports no change.
  EXPECT_FALSE(*again);
}

TEST(SmartCandidates, TextOffsetAndMarkedPhrase) {
  Model m(kTwoReadings + std::string("INSERT INTO unigrams VALUES ('CC', '庚', -1.0, 0.0);"));
  auto c = typed(m, {"AA", "BB", "CC"});
  ASSERT_EQ(composed_text(c), "甲丙庚");
  // Here every reading gives one character, so the offset equals the reading index.
  EXPECT_EQ(text_offset(c, 1), 1u);
  EXPECT_EQ(text_offset(c, 3), 3u);
  auto forward = marked_phrase(c, 0, 2);
  ASSERT_TRUE(forward);
  // The two ends may be given in either order.
  EXPECT_EQ(forward, marked_phrase(c, 2, 0));
  EXPECT_EQ(*forward, (MarkedPhrase{"AABB", "甲丙", 0, 2, 0, 2}));
  EXPECT_FALSE(marked_phrase(c, 3, 9));  // both clamp to the end
}

}  // namespace
}  // namespace ferrolune::walker
