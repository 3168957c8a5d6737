/*
 * Hands the programs of one run their shared objects, making the scope, the report and the write
 * set on first request and passing progress on when there is a sink.
 */
#include "core/model/run_context.h"

namespace velm::model {

RunContext::RunContext(const Installation& inst, ProgressSink* progress,
                       const std::atomic<bool>* cancel)
    : inst_(inst), progress_(progress), cancel_(cancel), sources_(inst) {}

const UserScope& RunContext::scope(Edition edition) {
  // One slot for each edition. A read that throws leaves the slot empty, so the next call tries
  // again.
  std::optional<UserScope>& s = scopes_[edition == Edition::Training ? 1 : 0];
  if (!s) s = UserScope::read(inst_, edition);
  return *s;
}

MessageReport& RunContext::report() {
  if (!report_) report_ = std::make_unique<MessageReport>(inst_);
  return *report_;
}

void RunContext::saveReport() {
  if (report_) report_->save();
}

dbf::WriteSet& RunContext::writes() {
  if (!writes_)
    writes_ = std::make_unique<dbf::WriteSet>(inst_.io(), inst_.root(), inst_.resolve("temp"));
  return *writes_;
}

void RunContext::commitWrites() {
  // With no write set requested there is nothing to commit.
  if (writes_) writes_->commit();
}

void RunContext::discardWrites() {
  if (writes_) writes_->discard();
}

void RunContext::step(std::string_view nameUtf8) {
  if (progress_) progress_->step(nameUtf8);
}

void RunContext::fraction(double done0to1) {
  if (progress_) progress_->fraction(done0to1);
}

}  // namespace velm::model
