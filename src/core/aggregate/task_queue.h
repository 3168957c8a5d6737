#pragma once
// Helper threads taking tasks in the order they were queued, for a pass that queues the blocks
// of its next table while the last blocks of the one before still run. The thread that waits
// for a group of tasks takes queued tasks too, so no core idles between two tables, and with no
// helpers every task runs on that thread. A task must not throw.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velm::aggregate {

class TaskQueue {
 public:
  explicit TaskQueue(std::size_t helpers) {
    for (std::size_t h = 0; h < helpers; ++h)
      helpers_.emplace_back([this] {
        std::unique_lock<std::mutex> hold(m_);
        for (;;) {
          work_.wait(hold, [this] { return stop_ || !tasks_.empty(); });
          if (stop_) return;
          runOne(hold);
        }
      });
  }
  // Tasks still queued are dropped; the running ones finish first.
  ~TaskQueue() {
    {
      std::lock_guard<std::mutex> hold(m_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  void push(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> hold(m_);
      tasks_.push_back(std::move(task));
    }
    work_.notify_one();
    done_.notify_all();
  }

  // Takes queued tasks on the calling thread until done() holds; done() is asked under the
  // queue's lock after each task that finishes anywhere.
  void runUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> hold(m_);
    while (!done()) {
      if (tasks_.empty()) done_.wait(hold);
      else runOne(hold);
    }
  }

 private:
  // Runs the first task with the lock released, then wakes the waiter to ask again.
  void runOne(std::unique_lock<std::mutex>& hold) {
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    hold.unlock();
    task();
    hold.lock();
    done_.notify_all();
  }

  std::mutex m_;
  std::condition_variable work_;  // helpers: a task was queued, or the queue stops
  std::condition_variable done_;  // the waiter: a task was queued or has finished
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace velm::aggregate
