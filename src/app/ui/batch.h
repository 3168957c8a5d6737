#pragma once
// The frames of the batches the menus run. A report batch empties the message report and writes
// its title, shows the operation's picture, runs its programs in order with progress, puts the
// resting picture back and opens the batch's viewer (whose exit clears the lock). A print batch
// runs its steps likewise and clears the lock at its end.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/installation.h"
#include "core/model/report.h"
#include "core/model/run_context.h"

namespace velm::app {

struct AppContext;

// One program of a batch. Every step of a batch shares one run context: one message report,
// opened by the first step that writes it and saved once when the batch ends (or fails), and
// the wait window as its progress sink.
struct BatchStep {
  QString name;  // shown under the wait text
  std::function<void(model::RunContext&)> run;
};

struct ReportBatch {
  std::string title;  // GBK; empty: the programs write their own report
  int titleSpaces = 45;
  QString picture;   // "graphics\\cccc.gif"; empty: the picture stays
  QString waitText;  // "正在进行数据校验,请稍候..."
  std::vector<BatchStep> steps;
  std::optional<model::Viewer> viewer;
};

// Shows the picture and the wait window while the steps run, then the resting picture. The
// lock is left as it is; failures go to the caller's operation boundary, after the report has
// been saved with what the earlier steps wrote. `title` (GBK), when not empty, starts the
// report first.
void runSteps(AppContext& ctx, const QString& picture, const QString& waitText,
              const std::vector<BatchStep>& steps, std::string_view title = {},
              int titleSpaces = 45);

// Runs the batch. A failing step ends the batch at the operation boundary (message, lock
// cleared, resting picture back); the report keeps what the earlier steps wrote.
void runReportBatch(AppContext& ctx, const ReportBatch& batch);

struct PrintBatch {
  QString picture;
  std::vector<BatchStep> steps;
};
void runPrintBatch(AppContext& ctx, const PrintBatch& batch);

}  // namespace velm::app
