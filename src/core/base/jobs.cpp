#include "core/base/jobs.h"

#include <deque>

namespace velm::detail {
namespace {

// One thread fewer than the cores: the caller of runJobs is the other one.
class JobThreads {
 public:
  JobThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 1; t < cores; ++t) std::thread([this] { serve(); }).detach();
  }

  void offer(const std::shared_ptr<JobBatch>& batch, std::size_t helpers) {
    {
      std::lock_guard<std::mutex> hold(m_);
      for (std::size_t h = 0; h < helpers; ++h) queue_.push_back(batch);
    }
    if (helpers == 1)
      wake_.notify_one();
    else
      wake_.notify_all();
  }

 private:
  void serve() {
    for (;;) {
      std::shared_ptr<JobBatch> batch;
      {
        std::unique_lock<std::mutex> hold(m_);
        wake_.wait(hold, [&] { return !queue_.empty(); });
        batch = std::move(queue_.front());
        queue_.pop_front();
      }
      batch->take();
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<JobBatch>> queue_;
};

}  // namespace

void offerJobs(const std::shared_ptr<JobBatch>& batch, std::size_t helpers) {
  // Kept for the life of the process: its threads wait for work until the process ends.
  static JobThreads* const threads = new JobThreads;
  threads->offer(batch, helpers);
}

}  // namespace velm::detail
