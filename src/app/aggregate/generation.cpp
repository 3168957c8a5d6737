/*
 * Connects two menu commands to the generation of summaries: one generates them all in a single
 * batch, the other lets the user pick one from a list. Both hand the work to the aggregate
 * functions through a run context and show the outcome in the same report viewer.
 * registerAggregate has to run before either command can be found by its name.
 */
#include "app/aggregate/generation.h"

#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/choice_screen.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/aggregate/definition.h"
#include "core/aggregate/generate.h"
#include "core/base/text.h"

namespace velm::app {

namespace {
const QString kWaitText = QStringLiteral("正在进行综表生成,请稍候...");
}

void runAllSummaries(AppContext& ctx) {
  ReportBatch batch;
  batch.title = text::fromUtf8("[数据汇总报告]");
  batch.titleSpaces = 45;
  batch.picture = QStringLiteral("graphics\\kkkk.gif");
  batch.waitText = kWaitText;
  // The batch has a single step with an empty caption; generateAll goes through the summaries
  // itself.
  batch.steps.push_back({QString(), [](model::RunContext& run) { aggregate::generateAll(run); }});
  batch.viewer = model::Viewer::Xxerr2;
  runReportBatch(ctx, batch);
}

void openSummaryChoice(AppContext& ctx, const QString& name, const std::string& list) {
  ChoiceScreenDef def;
  def.name = name;
  def.title = QStringLiteral("综表单表生成");
  def.prompt = QStringLiteral("请选择要生成哪一张综表：");
  // The user sees the listEntry text, while d.code is what the run callback receives as its code.
  for (const aggregate::Definition& d : aggregate::definitionList(list))
    def.entries.push_back({QString::fromStdString(aggregate::listEntry(d)), d.code});
  def.runCaption = QStringLiteral("生成(&G)");
  def.runName = QStringLiteral("generate");
  // The list name is captured by copy, since the callback can run after this function has returned
  // and its reference parameter is gone.
  def.run = [list](AppContext& ctx, const std::string& code) {
    bool ok = runOperation(ctx, [&](Operation&) {
      runSteps(ctx, QString(), kWaitText, {{QString(), [&](model::RunContext& run) {
                                              aggregate::generateOne(run, list, code, true);
                                            }}});
    });
    // The lock stays set until the user leaves the viewer.
    if (ok) ReportViewer::open(ctx, model::Viewer::Xxerr2);
  };
  openChoiceScreen(ctx, std::move(def));
}

void registerAggregate(Registry& r) {
  r.add("genzall", [](AppContext& ctx) { runAllSummaries(ctx); });
  r.add("genz1",
        [](AppContext& ctx) { openSummaryChoice(ctx, QStringLiteral("genz1"), "summaries"); });
}

}  // namespace velm::app
