#pragma once
// Runs jobs 0 .. n-1 on up to `workers` threads (the calling one among them), each job once,
// and returns when all are done. A job must not throw.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace velm::spreadsheet {

template <typename Job>
void runJobs(std::size_t n, std::size_t workers, const Job& job) {
  std::atomic<std::size_t> next{0};
  auto take = [&] {
    for (std::size_t i = next++; i < n; i = next++) job(i);
  };
  std::vector<std::thread> helpers;
  const std::size_t count = std::min(std::max<std::size_t>(workers, 1), std::max<std::size_t>(n, 1));
  for (std::size_t h = 1; h < count; ++h) helpers.emplace_back(take);
  take();
  for (std::thread& t : helpers) t.join();
}

}  // namespace velm::spreadsheet
