#pragma once
// Last year's copies of an installation's compared tables (上年数据\), made from this year's by
// one seed: most schools kept with their figures moved a few percent, some absent last year
// (new this year), some only last year (closed since), some of another type or sponsor, and
// some whose figures grew by more than half since.
#include <cstdint>
#include <filesystem>

namespace velm::bench {

struct LastYearStats {
  std::size_t kept = 0, added = 0, closed = 0, retyped = 0, responsored = 0, grown = 0;
};

LastYearStats writeLastYear(const std::filesystem::path& root, std::uint64_t seed);

}  // namespace velm::bench
