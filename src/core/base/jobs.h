#pragma once
// Jobs spread over worker threads (the calling one among them). A job must not throw.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace velm {

// Runs `task` on a thread of the process's parked helpers, at once: a free one, or a new one
// that is parked after the task, so a run of jobs does not pay for starting and ending threads.
void startOnHelper(std::function<void()> task);

// Lets a value go on a parked helper: unmapping a large table or freeing many small
// allocations is then not the caller's wait. The value must need nothing the caller frees.
template <typename T>
void letGoOnHelper(T&& value) {
  auto going = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
  startOnHelper([going = std::move(going)]() mutable { going.reset(); });
}

// Runs jobs 0 .. n-1 on up to `workers` threads, each job once, and returns when all are done.
// A job that throws leaves the jobs not yet begun undone; the first such exception is rethrown
// here once every thread has let go of this call.
template <typename Job>
void runJobs(std::size_t n, std::size_t workers, const Job& job) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failed;
  std::mutex failedLock;
  auto take = [&] {
    try {
      for (std::size_t i = next++; i < n; i = next++) job(i);
    } catch (...) {
      next = n;
      std::lock_guard<std::mutex> hold(failedLock);
      if (!failed) failed = std::current_exception();
    }
  };
  const std::size_t count =
      std::min(std::max<std::size_t>(workers, 1), std::max<std::size_t>(n, 1));
  // Every helper started is waited for, whether or not it found a job left: each refers to
  // this frame.
  std::mutex m;
  std::condition_variable finished;
  std::size_t running = count - 1;
  for (std::size_t h = 1; h < count; ++h)
    startOnHelper([&] {
      take();
      std::lock_guard<std::mutex> hold(m);
      if (--running == 0) finished.notify_one();
    });
  take();
  {
    std::unique_lock<std::mutex> hold(m);
    finished.wait(hold, [&] { return running == 0; });
  }
  if (failed) std::rethrow_exception(failed);
}

// Runs work(i) for i = 0 .. n-1 on up to `workers` helper threads and done(i) on the calling
// thread in the order of i, each as soon as its work is finished: what done() does (reports,
// writes) comes out as when the jobs run one after another. A work is started only while fewer
// than `ahead` works are running or waiting for their done(), which bounds what they hold.
// With one worker, work(i) and done(i) alternate on the calling thread. A done() that throws
// ends the run once the works running have finished.
template <typename Work, typename Done>
void runInOrder(std::size_t n, std::size_t workers, std::size_t ahead, const Work& work,
                const Done& done) {
  workers = std::min(workers, n);
  if (workers <= 1) {
    for (std::size_t i = 0; i < n; ++i) work(i), done(i);
    return;
  }
  ahead = std::max(ahead, workers);
  std::mutex m;
  std::condition_variable changed;
  std::vector<char> finished(n, 0);
  std::size_t next = 0, emitted = 0;
  auto take = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> hold(m);
        changed.wait(hold, [&] { return next >= n || next < emitted + ahead; });
        if (next >= n) return;
        i = next++;
      }
      work(i);
      {
        std::lock_guard<std::mutex> hold(m);
        finished[i] = 1;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t h = 0; h < workers; ++h) helpers.emplace_back(take);
  try {
    for (std::size_t i = 0; i < n; ++i) {
      {
        std::unique_lock<std::mutex> hold(m);
        changed.wait(hold, [&] { return finished[i] != 0; });
      }
      done(i);
      {
        std::lock_guard<std::mutex> hold(m);
        emitted = i + 1;
      }
      changed.notify_all();
    }
  } catch (...) {
    // A done() that throws ends the run: no new work starts, the running ones finish.
    {
      std::lock_guard<std::mutex> hold(m);
      next = n;
    }
    changed.notify_all();
    for (std::thread& t : helpers) t.join();
    throw;
  }
  for (std::thread& t : helpers) t.join();
}

}  // namespace velm
