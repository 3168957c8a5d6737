#pragma once
// The fills of a batch's forms, run a few at a time ahead of their layouts. A fill mostly waits
// on the disk (its source read, its work table renamed into place), so fills side by side hide
// that wait while the caller lays out and prints the forms in their order. Each fill is the
// filler the form's row names, on a run context of its own over the same installation.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/model/installation.h"
#include "core/model/run_context.h"
#include "core/print/batches.h"
#include "core/print/fill_result.h"

namespace velm::print {

class FormFills {
 public:
  // Starts filling `forms` (kept by reference: they outlive this object) on `workers` threads.
  FormFills(const model::Installation& inst, const std::vector<BatchForm>& forms,
            std::size_t workers = 4);
  // Starts no further fill and waits for those running.
  ~FormFills();
  FormFills(const FormFills&) = delete;
  FormFills& operator=(const FormFills&) = delete;

  // Waits for the fill of form `i` (or, when none has started it, runs it) and hands its result
  // over; rethrows the error its fill threw, after which no further fill starts ahead.
  FillResult take(std::size_t i);

 private:
  void work();
  void fill(model::RunContext& run, std::size_t i);

  const model::Installation& inst_;
  const std::vector<BatchForm>& forms_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t next_ = 0;
  bool stopping_ = false;
  std::vector<FillResult> results_;
  std::vector<std::exception_ptr> errors_;
  std::vector<bool> claimed_, finished_;
  std::vector<std::thread> threads_;
};

}  // namespace velm::print
