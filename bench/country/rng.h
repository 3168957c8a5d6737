#pragma once
// The generator's random numbers: std::mt19937_64, whose output the C++ standard fixes,
// mapped to ranges by our own integer arithmetic (the standard distributions differ between
// libraries), so one seed gives the same country on every machine.
#include <cstdint>
#include <random>
#include <vector>

namespace velm::bench {

// splitmix64: turns (seed, stream) into independent engine seeds.
inline std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t stream) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (stream + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class Rng {
 public:
  Rng(std::uint64_t seed, std::uint64_t stream) : eng_(mixSeed(seed, stream)) {}

  std::uint64_t next() { return eng_(); }
  // Uniform in [lo, hi], both included (hi >= lo).
  std::int64_t range(std::int64_t lo, std::int64_t hi) {
    std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    // The high bits of a 128-bit product: no modulo bias worth the name, no floating point.
    unsigned __int128 p = static_cast<unsigned __int128>(next()) * span;
    return lo + static_cast<std::int64_t>(p >> 64);
  }
  // True with probability perMille / 1000.
  bool chance(int perMille) { return range(0, 999) < perMille; }
  // An index drawn with the given weights (at least one weight positive).
  std::size_t pick(const std::vector<int>& weights) {
    std::int64_t total = 0;
    for (int w : weights) total += w;
    std::int64_t x = range(0, total - 1);
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (x < weights[i]) return i;
      x -= weights[i];
    }
    return weights.size() - 1;
  }

 private:
  std::mt19937_64 eng_;
};

// value * perMille / 1000, rounded down or up; whole numbers only.
inline std::int64_t floorPm(std::int64_t value, std::int64_t perMille) {
  return value * perMille / 1000;
}
inline std::int64_t ceilPm(std::int64_t value, std::int64_t perMille) {
  return (value * perMille + 999) / 1000;
}

// Splits total into parts proportional to the weights (largest remainder, ties to the
// first), so the parts always add up to total.
inline std::vector<std::int64_t> apportion(std::int64_t total, const std::vector<int>& weights) {
  std::vector<std::int64_t> out(weights.size(), 0);
  std::int64_t wsum = 0;
  for (int w : weights) wsum += w;
  if (wsum <= 0 || total <= 0) return out;
  std::int64_t given = 0;
  std::vector<std::int64_t> rem(weights.size());
  for (std::size_t i = 0; i < weights.size(); ++i) {
    out[i] = total * weights[i] / wsum;
    rem[i] = total * weights[i] % wsum;
    given += out[i];
  }
  while (given < total) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < rem.size(); ++i)
      if (rem[i] > rem[best]) best = i;
    ++out[best];
    rem[best] = -1;
    ++given;
  }
  return out;
}

}  // namespace velm::bench
