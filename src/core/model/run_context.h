#pragma once
// What a batch operation receives: the installation, the user's scope read once for the run,
// the message report opened once for the whole batch, a progress sink (step name and fraction) and
// a cancel flag where the screen offers one. Screens and tests drive the same operations through
// it.
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "core/dbf/write_set.h"
#include "core/model/installation.h"
#include "core/model/report.h"
#include "core/model/source_tables.h"
#include "core/model/user_scope.h"

namespace velm::model {

// Receives the progress of a long batch. The app's wait window implements it and keeps
// painting inside fraction(); the default does nothing.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void step(std::string_view /*nameUtf8*/) {}
  virtual void fraction(double /*done0to1*/) {}
};

class RunContext {
 public:
  explicit RunContext(const Installation& inst, ProgressSink* progress = nullptr,
                      const std::atomic<bool>* cancel = nullptr);

  const Installation& installation() const { return inst_; }
  // The user's scope in an edition, read from its settings record on first use and kept for
  // the rest of the run (a setting changed meanwhile counts from the next run). Throws
  // velm::Error when the settings record can't be read.
  const UserScope& scope(Edition edition = Edition::School);
  // The tables the run reads, each opened once for all its programs.
  SourceTables& sources() { return sources_; }
  // The message report of the batch, opened on first use and kept for every later program.
  MessageReport& report();
  bool reportOpen() const { return report_ != nullptr; }
  // Saves the report when it was opened.
  void saveReport();

  // The tables the run changes, saved as one group by commitWrites() (dbf::WriteSet, its
  // marker in the installation root). A run that ends without committing changes nothing.
  dbf::WriteSet& writes();
  void commitWrites();
  // Drops what the run handed over (after a failure): every table stays as it was.
  void discardWrites();

  void step(std::string_view nameUtf8);
  void fraction(double done0to1);
  bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

 private:
  const Installation& inst_;
  ProgressSink* progress_;
  const std::atomic<bool>* cancel_;
  std::unique_ptr<MessageReport> report_;
  std::unique_ptr<dbf::WriteSet> writes_;
  std::optional<UserScope> scopes_[2];
  SourceTables sources_;
};

}  // namespace velm::model
