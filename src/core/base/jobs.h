#pragma once
// Jobs spread over worker threads (the calling one among them). A job must not throw.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velm {

namespace detail {

// The jobs of one runJobs call as the pool's threads see them: they may take up the call after
// it has returned (then every job is taken and they leave at once), so it is shared.
struct JobBatch {
  std::size_t n = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  void (*run)(const void* job, std::size_t i) = nullptr;
  const void* job = nullptr;
  std::shared_ptr<const void> keep;  // what `job` points into, where it must outlive its caller

  // Takes jobs until none is left; each finished one is counted, the last wakes the caller.
  void take() {
    for (std::size_t i = next++; i < n; i = next++) {
      run(job, i);
      if (++done == n) done.notify_all();
    }
  }
};

// Offers a batch to `helpers` of the process's job threads (started on first use and kept, so
// a run of many short steps side by side pays their start once). Threads that are busy take it
// up later or not at all: the caller takes jobs too, so every batch finishes whatever the
// threads do, and a job may itself run jobs.
void offerJobs(const std::shared_ptr<JobBatch>& batch, std::size_t helpers);

}  // namespace detail

// Runs jobs 0 .. n-1 on up to `workers` threads, each job once, and returns when all are done.
// The calling thread is one of them; the others come from the process's job threads.
template <typename Job>
void runJobs(std::size_t n, std::size_t workers, const Job& job) {
  const std::size_t count =
      std::min(std::max<std::size_t>(workers, 1), std::max<std::size_t>(n, 1));
  if (count <= 1) {
    for (std::size_t i = 0; i < n; ++i) job(i);
    return;
  }
  auto batch = std::make_shared<detail::JobBatch>();
  batch->n = n;
  batch->job = &job;
  batch->run = [](const void* j, std::size_t i) { (*static_cast<const Job*>(j))(i); };
  detail::offerJobs(batch, count - 1);
  batch->take();
  for (std::size_t d = batch->done.load(); d < n; d = batch->done.load()) batch->done.wait(d);
}

// Runs work(i) for i = 0 .. n-1 on up to `workers` helper threads and done(i) on the calling
// thread in the order of i, each as soon as its work is finished: what done() does (reports,
// writes) comes out as when the jobs run one after another. A work is started only while fewer
// than `ahead` works are running or waiting for their done(), which bounds what they hold.
// With one worker, work(i) and done(i) alternate on the calling thread. A done() that throws
// ends the run once the works running have finished.
template <typename Work, typename Done>
void runInOrder(std::size_t n, std::size_t workers, std::size_t ahead, const Work& work, const Done& done) {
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
