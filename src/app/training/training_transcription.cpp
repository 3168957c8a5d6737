/*
 * Builds the training edition's transcription and overlay screens and batches and puts them on the
 * registry. Paired commands share one function, and a BaseMode or schoolBase argument picks the
 * texts, the program and the viewer. The base screens call their core program directly, while the
 * summary screens open a program by its registered name, so registerBaseTranscribe must have run
 * before a user starts one of those. The school level is read from the settings whenever a check
 * needs it and is not kept between calls.
 */
#include "app/training/training_transcription.h"

#include "app/transcribe/transcription.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/choice_screen.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/aggregate/definition.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/transcribe/base_run.h"
#include "core/transcribe/base_tables.h"
#include "core/transcribe/county_run.h"
#include "core/transcribe/training_summary.h"

namespace velm::app {

namespace {

using transcribe::BaseMode;

// Compares the trimmed text exactly with "6". The main edition's check of the same name reads
// level1 from flag1 and expects "5", so the two can't stand in for each other.
bool schoolLevel(AppContext& ctx) {
  return text::trim(model::readFlag(ctx.installation, "flagzp1", "level1")) == "6";
}

QString waitText(BaseMode mode) {
  return mode == BaseMode::Transcription ? QStringLiteral("正在进行基表过录,请稍候...")
                                         : QStringLiteral("正在进行基表迭加,请稍候...");
}

model::Viewer viewerOf(BaseMode mode) {
  return mode == BaseMode::Transcription ? model::Viewer::Xxerr3 : model::Viewer::Xxerr6;
}

// The level the summary transcriptions list by, kept in flagzp1.
void openTrainingTranscriptionLevel(AppContext& ctx) {
  openTranscriptionLevel(ctx, QStringLiteral("gllevelzp"), "flagzp1");
}

// gljzp1 or djjzp1: one school base table, then the mode's viewer.
void openBaseChoice(AppContext& ctx, BaseMode mode) {
  const bool transcription = mode == BaseMode::Transcription;
  ChoiceScreenDef def;
  def.name = transcription ? QStringLiteral("gljzp1") : QStringLiteral("djjzp1");
  def.title = transcription ? QStringLiteral("基表过录") : QStringLiteral("基表迭加");
  def.prompt = transcription ? QStringLiteral("请选择要对哪一张基表进行过录：")
                             : QStringLiteral("请选择要对哪一张基表进行迭加：");
  for (const transcribe::BaseTable& b : transcribe::trainingBaseTables())
    def.entries.push_back({QString::fromStdString(b.code + "   " + b.title), b.code});
  def.runCaption = transcription ? QStringLiteral("过录(&C)") : QStringLiteral("迭加(&C)");
  def.runName = QStringLiteral("run");
  // Serves both modes, so the overlay screen refuses at school level too. The level is tested when
  // the callback runs, not while the definition is built; nullopt means there is no refusal.
  def.refusal = [](AppContext& ctx) -> std::optional<QString> {
    if (schoolLevel(ctx)) return QStringLiteral("学校级没有此功能！");
    return std::nullopt;
  };
  def.run = [mode](AppContext& ctx, const std::string& code) {
    // The inner lambdas borrow ctx, code and mode by reference, which holds because the steps
    // finish before runOperation returns. The outer lambda copies mode instead, since def is moved
    // into the screen and can outlive this call.
    bool ok = runOperation(ctx, [&](Operation&) {
      runSteps(
          ctx, QString(), waitText(mode),
          {{QString(), [&](model::RunContext& run) { transcribe::gglzpxjal(run, code, mode); }}});
    });
    // The lock stays set until the user leaves the viewer.
    if (ok) ReportViewer::open(ctx, viewerOf(mode));
  };
  openChoiceScreen(ctx, std::move(def));
}

// gljzpall or djjzpall: at school level the title, a blank line and the refusal, no program.
void runBaseBatch(AppContext& ctx, BaseMode mode) {
  ReportBatch batch;
  // Drops the first 30 bytes of the title line and hands the same width to the report as
  // titleSpaces, so the two numbers must change together. substr throws if the line is shorter
  // than 30 bytes.
  batch.title = transcribe::trainingBatchTitleLine(mode).substr(30);
  batch.titleSpaces = 30;
  batch.waitText = waitText(mode);
  batch.viewer = viewerOf(mode);
  // At school level the picture stays empty, and runSteps then leaves the current one up. The step
  // below is queued at either level, so the refusal text has to come from gglzpxjalAll itself.
  if (!schoolLevel(ctx))
    batch.picture = mode == BaseMode::Transcription ? QStringLiteral("graphics\\gggg.gif")
                                                    : QStringLiteral("graphics\\dddd.gif");
  batch.steps.push_back(
      {QString(), [mode](model::RunContext& run) { transcribe::gglzpxjalAll(run, mode); }});
  runReportBatch(ctx, batch);
}

const QString kSummaryWait = QStringLiteral("正在进行综表过录,请稍候...");

// glzzp1 (school base tables: gglzpz21/31, refused at school level) or glzfzp1 (county base
// tables: gglzpzal), over the two transcribed summary tables; then xxerr3.
void openSummaryChoice(AppContext& ctx, bool schoolBase) {
  ChoiceScreenDef def;
  def.name = schoolBase ? QStringLiteral("glzzp1") : QStringLiteral("glzfzp1");
  def.title = QStringLiteral("综表过录");
  def.prompt = QStringLiteral("请选择要对哪一张综表进行过录：");
  // Both screens list the school definitions, because gglzpzal takes the same table codes as the
  // school programs. zpz11 is left out: its program gglzpz11 takes no arguments and ends in
  // xxerr5, not in the transcription viewer.
  for (const aggregate::Definition& d : aggregate::definitionList("training-school"))
    if (d.code != "zpz11")
      def.entries.push_back({QString::fromStdString(aggregate::listEntry(d)), d.code});
  def.runCaption = QStringLiteral("过录(&C)");
  def.runName = QStringLiteral("run");
  if (schoolBase)
    def.refusal = [](AppContext& ctx) -> std::optional<QString> {
      if (schoolLevel(ctx)) return QStringLiteral("学校级没有此功能！");
      return std::nullopt;
    };
  // The programs by their fixed names: ggl<code> as a transcription, gglzpzal for the code.
  def.run = [schoolBase](AppContext& ctx, const std::string& code) {
    // Choosing zpz21 on glzzp1 opens gglzpz21 with "true", which selects the summary transcription
    // rather than the county table. The same choice on glzfzp1 opens gglzpzal with zpz21 as its
    // argument.
    if (schoolBase)
      Registry::instance().open("ggl" + code, ctx, Invocation{{"true"}, {}});
    else
      Registry::instance().open("gglzpzal", ctx, Invocation{{code}, {}});
  };
  openChoiceScreen(ctx, std::move(def));
}

// glzzpall (school base tables, nothing at school level but the refusal) or glzfzpall (county
// base tables): both tables, then xxerr3.
void runSummaryBatch(AppContext& ctx, bool schoolBase) {
  ReportBatch batch;
  batch.title = text::fromUtf8("[职业技术培训机构综表过录表生成报告]");
  batch.titleSpaces = 30;
  batch.waitText = kSummaryWait;
  batch.viewer = model::Viewer::Xxerr3;
  // The refusal is an ordinary step, so it goes through the same title, save and viewer as a real
  // run. Only the school base variant is closed; the county variant runs at every level.
  if (schoolBase && schoolLevel(ctx)) {
    batch.steps.push_back({QString(), [](model::RunContext& run) {
                             run.report().blank();
                             run.report().addUtf8("学校级用户没有此功能！");
                           }});
  } else if (schoolBase) {
    batch.picture = QStringLiteral("graphics\\gggg.gif");
    batch.steps.push_back({QString(), [](model::RunContext& run) { transcribe::gglzpzAll(run); }});
  } else {
    batch.picture = QStringLiteral("graphics\\gggg.gif");
    batch.steps.push_back(
        {QString(), [](model::RunContext& run) { transcribe::gglzpzalAll(run); }});
  }
  runReportBatch(ctx, batch);
}

}  // namespace

void registerTrainingTranscription(Registry& r) {
  r.add("gllevelzp", openTrainingTranscriptionLevel);
  r.add("gljzp1", [](AppContext& ctx) { openBaseChoice(ctx, BaseMode::Transcription); });
  r.add("djjzp1", [](AppContext& ctx) { openBaseChoice(ctx, BaseMode::Overlay); });
  r.add("gljzpall", [](AppContext& ctx) { runBaseBatch(ctx, BaseMode::Transcription); });
  r.add("djjzpall", [](AppContext& ctx) { runBaseBatch(ctx, BaseMode::Overlay); });
  // The argument is schoolBase: true works from the school base tables and brings in the level
  // check, false works from the county ones.
  r.add("glzzp1", [](AppContext& ctx) { openSummaryChoice(ctx, true); });
  r.add("glzfzp1", [](AppContext& ctx) { openSummaryChoice(ctx, false); });
  r.add("glzzpall", [](AppContext& ctx) { runSummaryBatch(ctx, true); });
  r.add("glzfzpall", [](AppContext& ctx) { runSummaryBatch(ctx, false); });
}

}  // namespace velm::app
