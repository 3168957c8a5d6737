#include "app/training/county_generation.h"

#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/choice_screen.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/aggregate/definition.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/transcribe/training_summary.h"

namespace velm::app {

namespace {

const QString kQuestion = QStringLiteral(
    "此功能生成的结果将存放于系统的县级基表中。在使用此功能之前，请先将机内的县级基表备份。是否继续"
    "生成？");

// The three county tables at once, after the question; No leaves everything as it was.
void runCountyBatch(AppContext& ctx) {
  if (ctx.dialogs.question(kQuestion, Buttons::YesNo, Answer::No) != Answer::Yes) {
    ctx.lock.clear();
    return;
  }
  ReportBatch batch;
  batch.title = text::fromUtf8("[职业技术培训机构县级基表生成报告]");
  batch.titleSpaces = 24;
  batch.waitText = QStringLiteral("正在进行县级基表生成,请稍候...");
  batch.steps.push_back(
      {QString(), [](model::RunContext& run) { transcribe::generateCountyTables(run); }});
  batch.viewer = model::Viewer::Xxerr5;
  runReportBatch(ctx, batch);
}

// genzpfj1: one county table by its program ggl<code> (gglzpz11, gglzpz21, gglzpz31) run as a
// county generation; the choice is kept in xxflag1.combt1na.
void openCountyChoice(AppContext& ctx) {
  ChoiceScreenDef def;
  def.name = QStringLiteral("genzpfj1");
  def.title = QStringLiteral("县级基表生成");
  def.prompt = QStringLiteral("请选择要对哪一张表进行县级基表生成：");
  for (const aggregate::Definition& d : aggregate::definitionList("training-school"))
    def.entries.push_back({QString::fromStdString(aggregate::listEntry(d)), d.code});
  def.runCaption = QStringLiteral("生成(&C)");
  def.runName = QStringLiteral("generate");
  def.chosen = [](AppContext& ctx, const ChoiceEntry& e) {
    model::writeFlags(ctx.installation, "xxflag1",
                      {{"combt1na", text::fromUtf8(e.text.toStdString())}});
  };
  def.run = [](AppContext& ctx, const std::string& code) {
    Registry::instance().open("ggl" + code, ctx, Invocation{{"false"}, {}});
  };
  openChoiceScreen(ctx, std::move(def));
}

}  // namespace

void registerCountyGeneration(Registry& r) {
  r.add("genzpfjall", runCountyBatch);
  r.add("genzpfj1", openCountyChoice);
}

}  // namespace velm::app
