#include "smart/scored_words.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace ferrolune::smart {
namespace {

// The backoff map against a plain map of each word's first row, over
// words that share long prefixes, differ only past their eighth byte,
// end where another goes on, hold NUL bytes, or repeat.
TEST(BackoffMap, EachWordKeepsTheBackoffOfItsFirstRow) {
  const std::vector<std::string> pieces = {"甲", "乙", "a", "b", std::string(1, '\0'), "\xff", ""};
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<model::Unigram> rows;
    std::map<std::string, double> first;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      std::string word;
      const auto length = random() % 6;
      for (std::size_t j = 0; j < length; ++j) word += pieces[random() % pieces.size()];
      const double backoff = -static_cast<double>(i);
      rows.push_back(model::Unigram{"k", word, -1.0, backoff});
      first.emplace(word, backoff);
    }
    const BackoffMap map(rows);
    for (const auto& [word, backoff] : first) EXPECT_EQ(map.find(rows, word), backoff) << round;
    const std::vector<std::string> others = {"丙", "aaaaaaaaab", std::string("a\0b", 3), std::string(9, '\xff')};
    for (const auto& other : others) {
      if (!first.contains(other)) {
        EXPECT_EQ(map.find(rows, other), std::nullopt) << round;
      }
    }
  }
}

}  // namespace
}  // namespace ferrolune::smart
