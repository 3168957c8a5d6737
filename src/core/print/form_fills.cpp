/*
 * Worker threads claim forms in index order under one mutex, run the fillers outside it and store
 * each result or exception by index. take() waits for its form, or claims and fills it on the
 * calling thread when no worker has, so a filler runs once per form.
 */
#include "core/print/form_fills.h"

#include <algorithm>

#include "core/model/run_context.h"

namespace velm::print {

FormFills::FormFills(const model::Installation& inst, const std::vector<BatchForm>& forms,
                     std::size_t workers)
    : inst_(inst),
      forms_(forms),
      results_(forms.size()),
      errors_(forms.size()),
      claimed_(forms.size(), false),
      finished_(forms.size(), false) {
  // At least one worker, but never more than there are forms; an empty batch starts none.
  const std::size_t n = std::min(std::max<std::size_t>(workers, 1), forms.size());
  for (std::size_t w = 0; w < n; ++w) threads_.emplace_back([this] { work(); });
}

FormFills::~FormFills() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  for (std::thread& t : threads_) t.join();
}

void FormFills::fill(model::RunContext& run, std::size_t i) {
  FillResult result;
  std::exception_ptr error;
  try {
    result = runFiller(run, forms_[i].filler, forms_[i].args);
  } catch (...) {
    // Kept for take(), because an exception leaving a thread's function would end the program.
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    results_[i] = std::move(result);
    errors_[i] = error;
    finished_[i] = true;
  }
  done_.notify_all();
}

void FormFills::work() {
  model::RunContext run(inst_);
  for (;;) {
    std::size_t i = 0;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      while (next_ < forms_.size() && claimed_[next_]) ++next_;
      if (stopping_ || next_ >= forms_.size()) return;
      i = next_++;
      claimed_[i] = true;
    }
    fill(run, i);
  }
}

FillResult FormFills::take(std::size_t i) {
  std::unique_lock<std::mutex> hold(mutex_);
  if (!claimed_[i]) {
    // Not started (the fills were stopped, or run behind): filled here and now.
    claimed_[i] = true;
    // fill() locks the same mutex, which is not recursive.
    hold.unlock();
    model::RunContext run(inst_);
    fill(run, i);
    hold.lock();
  }
  done_.wait(hold, [&] { return finished_[i]; });
  if (errors_[i]) {
    stopping_ = true;  // the run ends here: no further fill starts
    std::rethrow_exception(errors_[i]);
  }
  // The result is moved out, so each form is taken once.
  return std::move(results_[i]);
}

}  // namespace velm::print
