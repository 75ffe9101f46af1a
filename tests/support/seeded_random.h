// Numbers from a seed, the same on every platform and library (splitmix64): for the guides
// that the tests, the fuzz corpus and the benchmark lay out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivra::fixture {

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included.
  std::size_t Range(std::size_t lo, std::size_t hi) { return lo + static_cast<std::size_t>(Next() % (hi - lo + 1)); }
  bool Percent(unsigned p) { return Next() % 100 < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[Range(0, v.size() - 1)];
  }
};

}  // namespace kivra::fixture
