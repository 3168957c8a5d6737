/*
 * Runs the steps of a batch in order under one wait window and one report. runSteps does the work
 * for both kinds of batch and for single programs, and leaves the lock alone. The two batch
 * functions set the lock and settle how it is released.
 */
#include "app/ui/batch.h"

#include "app/ui/app_context.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/report_viewer.h"
#include "app/ui/wait_window.h"
#include "app/ui/window_host.h"

namespace velm::app {
void runSteps(AppContext& ctx, const QString& picture, const QString& waitText,
              const std::vector<BatchStep>& steps, std::string_view title, int titleSpaces) {
  if (ctx.mainWindow && !picture.isEmpty()) ctx.mainWindow->setPicture(picture);
  WaitWindow wait(waitText, ctx.mainWindow);
  if (waitText.isEmpty()) wait.hide();
  // Must come after wait: run holds a pointer to the window, and locals are destroyed in reverse
  // order.
  model::RunContext run(ctx.installation, &wait);
  try {
    if (!title.empty()) run.report().start(title, titleSpaces);
    int done = 0;
    for (const BatchStep& step : steps) {
      // With three steps the window gets 0, 1 and 2 of 3 before each step and 3 of 3 after the
      // loop.
      wait.setProgress(done, static_cast<int>(steps.size()));
      wait.step(step.name.toStdString());
      step.run(run);
      ++done;
    }
    wait.setProgress(done, static_cast<int>(steps.size()));
    run.saveReport();
  } catch (...) {
    // The report keeps what the earlier steps wrote; a failure of that save is secondary.
    try {
      run.saveReport();
    } catch (...) {
    }
    throw;
  }
  if (ctx.mainWindow) ctx.mainWindow->showRestingPicture();
}

void runReportBatch(AppContext& ctx, const ReportBatch& batch) {
  bool ok = runOperation(ctx, [&](Operation&) {
    ctx.lock.set();
    runSteps(ctx, batch.picture, batch.waitText, batch.steps, batch.title, batch.titleSpaces);
  });
  if (!ok) return;
  if (batch.viewer)
    ReportViewer::open(ctx, *batch.viewer);
  else
    ctx.lock.clear();
}

void runPrintBatch(AppContext& ctx, const PrintBatch& batch) {
  runOperation(ctx, [&](Operation&) {
    ctx.lock.set();
    runSteps(ctx, batch.picture, QString(), batch.steps);
  });
  // The result of runOperation is not needed, as this cleanup applies to success and failure
  // alike.
  ctx.lock.clear();
  if (ctx.mainWindow) ctx.mainWindow->showRestingPicture();
}

}  // namespace velm::app
