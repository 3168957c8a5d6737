#pragma once
// How many workers a batch that spreads its work over the machine's cores uses: `requested`
// when it is positive, else the environment's VELM_WORKERS, else one per core; never more than
// the cores and never fewer than one (which keeps the work on the calling thread).
#include <algorithm>
#include <cstdlib>
#include <thread>

namespace velm {

inline int workerCount(int requested) {
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  int n = requested;
  if (n <= 0)
    if (const char* e = std::getenv("VELM_WORKERS")) n = std::atoi(e);
  if (n <= 0) n = cores;
  return std::clamp(n, 1, cores);
}

}  // namespace velm
