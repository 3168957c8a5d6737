#pragma once
// Tasks taken in the order they were queued, for a pass that queues the blocks of its next
// table while the last blocks of the one before still run. They run on up to `helpers` of the
// process's parked helper threads (base/jobs.h) and on the thread that waits for a group of
// tasks, which takes queued tasks too, so no core idles between two tables; with no helpers
// every task runs on that thread. A task must not throw.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/base/jobs.h"

namespace velm::aggregate {

class TaskQueue {
 public:
  explicit TaskQueue(std::size_t helpers) : state_(std::make_shared<State>()) {
    state_->helpers = helpers;
  }
  // Tasks still queued are dropped; the running ones finish first.
  ~TaskQueue() {
    std::unique_lock<std::mutex> hold(state_->m);
    state_->tasks.clear();
    state_->changed.wait(hold, [this] { return state_->running == 0; });
  }
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  void push(std::function<void()> task) {
    bool offer;
    {
      std::lock_guard<std::mutex> hold(state_->m);
      state_->tasks.push_back(std::move(task));
      offer = state_->serving < state_->helpers;
      if (offer) ++state_->serving;
    }
    state_->changed.notify_all();
    if (!offer) return;
    // A helper serves the queue until it is empty; it holds the state, which so outlives the
    // queue for a helper that starts after the queue is gone (it finds nothing to do).
    startOnHelper([state = state_] { state->serve(); });
  }

  // Takes queued tasks on the calling thread until done() holds; done() is asked under the
  // queue's lock after each task that finishes anywhere.
  void runUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> hold(state_->m);
    while (!done()) {
      if (state_->tasks.empty())
        state_->changed.wait(hold);
      else
        state_->runOne(hold);
    }
  }

 private:
  struct State {
    std::mutex m;
    std::condition_variable changed;  // a task was queued or has finished
    std::deque<std::function<void()>> tasks;
    std::size_t helpers = 0;
    std::size_t serving = 0;  // helpers offered that have not yet found the queue empty
    std::size_t running = 0;  // tasks running anywhere

    void serve() {
      std::unique_lock<std::mutex> hold(m);
      while (!tasks.empty()) runOne(hold);
      --serving;
    }
    // Runs the first task with the lock released, then wakes the waiter to ask again.
    void runOne(std::unique_lock<std::mutex>& hold) {
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      ++running;
      hold.unlock();
      task();
      hold.lock();
      --running;
      changed.notify_all();
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace velm::aggregate
