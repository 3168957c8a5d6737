/*
 * Registers four training summary commands, two opening a choice over one generation list and two
 * running that whole list as a single batch step, so both ways depend on the same list names.
 */
#include "app/training/training_summaries.h"

#include "app/aggregate/generation.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/registry.h"
#include "core/aggregate/generate.h"
#include "core/base/text.h"

namespace velm::app {

namespace {

// The generation list of a variant as its bar's batch runs it.
void runSummaryBatch(AppContext& ctx, const char* list, const char* title) {
  ReportBatch batch;
  batch.title = text::fromUtf8(title);
  batch.titleSpaces = 30;
  batch.picture = QStringLiteral("graphics\\kkkk.gif");
  batch.waitText = QStringLiteral("正在进行综表生成,请稍候...");
  // The lambda keeps the bare pointer, not a copy of the text, so list must live until the batch
  // has run. The callers pass string literals, which last as long as the program.
  batch.steps.push_back(
      {QString(), [list](model::RunContext& run) { aggregate::generateList(run, list); }});
  batch.viewer = model::Viewer::Xxerr2;
  runReportBatch(ctx, batch);
}

}  // namespace

void registerTrainingSummaries(Registry& r) {
  r.add("genzzp1", [](AppContext& ctx) {
    openSummaryChoice(ctx, QStringLiteral("genzzp1"), "training-school");
  });
  r.add("genzfzp1", [](AppContext& ctx) {
    openSummaryChoice(ctx, QStringLiteral("genzfzp1"), "training-county");
  });
  r.add("genzzpall", [](AppContext& ctx) {
    runSummaryBatch(ctx, "training-school", "[职业技术培训机构学校基表数据汇总报告]");
  });
  r.add("genzfzpall", [](AppContext& ctx) {
    runSummaryBatch(ctx, "training-county", "[职业技术培训机构县级基表数据汇总报告]");
  });
}

}  // namespace velm::app
