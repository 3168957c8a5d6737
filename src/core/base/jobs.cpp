#include "core/base/jobs.h"

#include <deque>

namespace velm {
namespace {

// Threads that wait for tasks. A task never waits for a thread: when none is free a new one is
// started, so tasks that wait for each other (jobs that run jobs) all make progress.
class Helpers {
 public:
  void start(std::function<void()> task) {
    std::unique_lock<std::mutex> hold(m_);
    tasks_.push_back(std::move(task));
    if (idle_ >= tasks_.size()) {
      hold.unlock();
      ready_.notify_one();
      return;
    }
    std::thread([this] { serve(); }).detach();
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> hold(m_);
    for (;;) {
      ++idle_;
      ready_.wait(hold, [&] { return !tasks_.empty(); });
      --idle_;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      hold.unlock();
      task();
      task = nullptr;  // what the task holds goes before the thread waits again
      hold.lock();
    }
  }

  std::mutex m_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;
};

}  // namespace

void startOnHelper(std::function<void()> task) {
  // Never destroyed: its threads wait for tasks until the process ends.
  static Helpers* helpers = new Helpers;
  helpers->start(std::move(task));
}

}  // namespace velm
