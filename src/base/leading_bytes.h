// leading_bytes: the first eight bytes of a text as a number that orders as
// the texts do byte by byte; shorter texts are padded with zero bytes, so
// equal numbers still need the texts compared. Sorting and searching by it
// first spares most text comparisons among short keys and words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ferrolune::base {

constexpr std::uint64_t leading_bytes(std::string_view text) noexcept {
  std::uint64_t lead = 0;
  const std::size_t count = std::min<std::size_t>(text.size(), 8);
  for (std::size_t i = 0; i < count; ++i) {
    lead |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (56 - 8 * i);
  }
  return lead;
}

}  // namespace ferrolune::base
