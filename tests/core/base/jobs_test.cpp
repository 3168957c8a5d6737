// Jobs on parked helper threads: each job runs once, and jobs that wait for one another, or run
// jobs of their own, all finish however many run at once. Work spread over threads with its
// results taken in order: done() sees every job in the order of the jobs whatever order the
// works finish in, no more works run ahead than allowed, and a done() that throws ends the run
// without leaving a thread behind.
#include "core/base/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velm {
namespace {

TEST(RunJobs, EachJobRunsOnceAndJobsThatWaitForEachOtherOrRunJobsAllFinish) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Each of the 6 outer jobs waits until all 6 have started: they need 6 threads at once.
    const std::size_t outer = 6, inner = 50;
    std::atomic<std::size_t> started{0};
    std::vector<std::atomic<int>> ran(outer * inner);
    runJobs(outer, outer, [&](std::size_t i) {
      ++started;
      while (started.load() < outer) std::this_thread::yield();
      runJobs(inner, 4, [&](std::size_t j) { ++ran[i * inner + j]; });
    });
    for (std::size_t k = 0; k < ran.size(); ++k) EXPECT_EQ(ran[k].load(), 1) << k;
  }
}

TEST(RunJobs, EveryJobRunsOnceAndIsDoneOnReturnAlsoWhenJobsRunJobs) {
  for (const std::size_t workers : {1u, 4u, 64u}) {
    SCOPED_TRACE(workers);
    for (int round = 0; round < 50; ++round) {
      const std::size_t n = 24, inner = 16;
      std::vector<std::atomic<int>> ran(n * inner);
      runJobs(n, workers, [&](std::size_t i) {
        runJobs(inner, workers, [&](std::size_t k) {
          if (k % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
          ++ran[i * inner + k];
        });
      });
      for (std::size_t j = 0; j < ran.size(); ++j) ASSERT_EQ(ran[j].load(), 1) << j;
    }
  }
  int none = 0;
  runJobs(0, 8, [&](std::size_t) { ++none; });
  EXPECT_EQ(none, 0);
}

TEST(RunJobs, AJobThatThrowsIsRethrownOnceEveryThreadHasLetGo) {
  for (const std::size_t workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    std::atomic<std::size_t> ran{0};
    EXPECT_THROW(runJobs(200, workers,
                         [&](std::size_t i) {
                           if (i == 3) throw std::runtime_error("stop");
                           std::this_thread::sleep_for(std::chrono::microseconds(50));
                           ++ran;
                         }),
                 std::runtime_error);
    const std::size_t after = ran.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ran.load(), after) << "no job runs after the call has returned";
    EXPECT_LT(after, 199u);
  }
}

TEST(RunInOrder, DoneFollowsTheOrderOfTheJobsAndWorksRunNoFurtherAheadThanAllowed) {
  for (const std::size_t workers : {1u, 3u, 8u}) {
    SCOPED_TRACE(workers);
    const std::size_t n = 40, ahead = workers + 1;
    std::vector<int> value(n, 0);
    std::vector<std::size_t> order;
    std::atomic<std::size_t> inFlight{0}, most{0};
    runInOrder(
        n, workers, ahead,
        [&](std::size_t i) {
          const std::size_t now = ++inFlight;
          for (std::size_t m = most; now > m && !most.compare_exchange_weak(m, now);) {
          }
          // Later jobs finish first now and then.
          std::this_thread::sleep_for(std::chrono::microseconds(i % 5 == 0 ? 800 : 50));
          value[i] = static_cast<int>(i) * 2;
        },
        [&](std::size_t i) {
          EXPECT_EQ(value[i], static_cast<int>(i) * 2);
          order.push_back(i);
          --inFlight;
        });
    std::vector<std::size_t> want(n);
    for (std::size_t i = 0; i < n; ++i) want[i] = i;
    EXPECT_EQ(order, want);
    EXPECT_LE(most.load(), ahead);
  }
}

TEST(RunInOrder, ADoneThatThrowsEndsTheRun) {
  std::atomic<std::size_t> worked{0};
  EXPECT_THROW(runInOrder(
                   100, 4, 4, [&](std::size_t) { ++worked; },
                   [&](std::size_t i) {
                     if (i == 2) throw std::runtime_error("stop");
                   }),
               std::runtime_error);
  EXPECT_LT(worked.load(), 100u);
}

}  // namespace
}  // namespace velm
