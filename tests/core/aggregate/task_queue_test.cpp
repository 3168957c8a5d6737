// The pass's task queue: every task pushed runs once, on the job threads or on the thread that
// waits for them (all on that thread without helpers); a queue destroyed with tasks still queued
// drops them, lets the running ones finish first, and nothing of it runs afterwards.
#include "core/aggregate/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace velm::aggregate {
namespace {

TEST(TaskQueue, EveryTaskRunsOnceAndTheWaiterTakesTasksToo) {
  for (const std::size_t helpers : {0u, 1u, 6u}) {
    SCOPED_TRACE(helpers);
    const std::size_t n = 200;
    std::vector<std::atomic<int>> ran(n);
    std::atomic<std::size_t> done{0}, onCaller{0};
    const std::thread::id caller = std::this_thread::get_id();
    {
      TaskQueue q(helpers);
      for (std::size_t i = 0; i < n; ++i)
        q.push([&, i] {
          if (i % 9 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
          onCaller += std::this_thread::get_id() == caller;
          ++ran[i];
          ++done;
        });
      q.runUntil([&] { return done == n; });
    }
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(ran[i].load(), 1) << i;
    if (helpers == 0) {
      EXPECT_EQ(onCaller.load(), n);
    }
  }
}

TEST(TaskQueue, AQueueDestroyedDropsWhatIsQueuedAndWaitsForWhatRuns) {
  std::atomic<int> started{0}, finished{0};
  {
    TaskQueue q(3);
    for (int i = 0; i < 1000; ++i)
      q.push([&] {
        ++started;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++finished;
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  EXPECT_EQ(finished.load(), started.load());
  EXPECT_LT(started.load(), 1000);
  const int after = started.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(started.load(), after);
}

}  // namespace
}  // namespace velm::aggregate
