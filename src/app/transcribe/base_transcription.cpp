/*
 * Runs the base-table transcriptions and overlays, either one table at a time or as a batch, and
 * registers the programs that other screens open by name. A choice screen ends in runOneTable, and
 * so do the registered programs gglzjjal and gglzjjalbdm, so a table runs the same way from either
 * side. The batches go through runReportBatch instead. In both ways a transcription ends in one
 * viewer and an overlay in another. The training programs are registered here as well, and the
 * training screens rely on that.
 */
#include "app/transcribe/base_transcription.h"

#include <functional>

#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/choice_screen.h"
#include "app/ui/flag_choice_screen.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/transcribe/base_run.h"
#include "core/transcribe/base_tables.h"
#include "core/transcribe/county_run.h"
#include "core/transcribe/training_summary.h"

namespace velm::app {

namespace {

QString waitText(bool transcription) {
  return transcription ? QStringLiteral("正在进行基表过录,请稍候...")
                       : QStringLiteral("正在进行基表迭加,请稍候...");
}

// One table by itself: the wait window, the run with its own title, then the viewer, whose exit
// clears the lock.
void runOneTable(AppContext& ctx, const std::string& code, bool transcription, bool fill) {
  // The two flags are independent: transcription picks the mode, wait text and viewer, while fill
  // picks the program that also supplies the missing schools. Either program accepts either mode.
  const transcribe::BaseMode mode =
      transcription ? transcribe::BaseMode::Transcription : transcribe::BaseMode::Overlay;
  bool ok = runOperation(ctx, [&](Operation&) {
    runSteps(ctx, QString(), waitText(transcription), {{QString(), [&](model::RunContext& run) {
                                                          if (fill)
                                                            transcribe::gglzjjalbdm(run, code,
                                                                                    mode);
                                                          else
                                                            transcribe::gglzjjal(run, code, mode);
                                                        }}});
  });
  // Nothing is shown after a failed run, because runOperation has then returned false.
  if (ok) ReportViewer::open(ctx, transcription ? model::Viewer::Xxerr3 : model::Viewer::Xxerr6);
}

// A training program by itself: its wait window, the program with its own title, its viewer.
void runTrainingProgram(AppContext& ctx, const QString& wait, model::Viewer viewer,
                        std::function<void(model::RunContext&)> program) {
  // No title is passed to runSteps, so the program has to start the report itself. The empty
  // picture name leaves the main window's picture as it is until the resting picture is shown at
  // the end.
  bool ok = runOperation(ctx, [&](Operation&) {
    runSteps(ctx, QString(), wait, {{QString(), program}});
  });
  if (ok) ReportViewer::open(ctx, viewer);
}

// The training edition's programs, for its screens: gglzpz21/gglzpz31 (argument: glyf, "true"
// the summary transcription, "false" the county table), gglzpz11, gglzpzal (argument: zpz21 or
// zpz31) and gglzpxjal (arguments: zpxj21 or zpxj31, then "true" for a transcription).
void registerTrainingPrograms(Registry& r) {
  // The registered lambdas are called long after this function has returned, so they copy these
  // texts. A capture by reference would dangle.
  const QString summary = QStringLiteral("正在进行综表过录,请稍候...");
  const QString county = QStringLiteral("正在进行县级基表生成,请稍候...");
  for (const char* code : {"zpz21", "zpz31"})
    r.addAction(std::string("ggl") + code, [=](AppContext& ctx, const Invocation& how) {
      // No argument counts as "true", and any text other than "true" counts as false. So gglzpz21
      // opened bare or with "true" makes the summary transcription and ends in xxerr3, while
      // "false" makes the county table and ends in xxerr5.
      const bool glyf = how.args.empty() || how.args[0] == "true";
      runTrainingProgram(
          ctx, glyf ? summary : county, glyf ? model::Viewer::Xxerr3 : model::Viewer::Xxerr5,
          [=](model::RunContext& run) { transcribe::gglzpz(run, code, true, glyf); });
    });
  r.add("gglzpz11", [=](AppContext& ctx) {
    runTrainingProgram(ctx, county, model::Viewer::Xxerr5,
                       [](model::RunContext& run) { transcribe::gglzpz11(run, true); });
  });
  r.addAction("gglzpzal", [=](AppContext& ctx, const Invocation& how) {
    // Without an argument the code is empty and is passed on as it is; no table is filled in here.
    const std::string code = how.args.empty() ? std::string() : how.args[0];
    runTrainingProgram(ctx, summary, model::Viewer::Xxerr3,
                       [=](model::RunContext& run) { transcribe::gglzpzal(run, code); });
  });
  r.addAction("gglzpxjal", [](AppContext& ctx, const Invocation& how) {
    const std::string code = how.args.empty() ? std::string() : how.args[0];
    // The mode defaults to transcription. With the arguments zpxj21 and "false" this runs an
    // overlay and opens xxerr6; with zpxj21 alone it runs a transcription and opens xxerr3.
    const bool transcription = how.args.size() < 2 || how.args[1] == "true";
    const transcribe::BaseMode mode =
        transcription ? transcribe::BaseMode::Transcription : transcribe::BaseMode::Overlay;
    runTrainingProgram(ctx, waitText(transcription),
                       transcription ? model::Viewer::Xxerr3 : model::Viewer::Xxerr6,
                       [=](model::RunContext& run) { transcribe::gglzpxjal(run, code, mode); });
  });
}

}  // namespace

void openGroupingChoice(AppContext& ctx) {
  FlagChoiceDef def;
  def.name = QStringLiteral("djgllevl");
  def.prompt = QStringLiteral("请选择按何种代码迭加过录：");
  def.table = "flag1";
  def.field = "djgllevel";
  // The last text of each button is the value for this field: choosing the school type button, for
  // instance, gives "2". The values are a stored format, so a button may be renamed or moved but
  // must keep its number.
  def.buttons = {{QStringLiteral("按编号（招生形式）(&P)"), QStringLiteral("rows"), "1"},
                 {QStringLiteral("按办学类型码(&C)"), QStringLiteral("types"), "2"},
                 {QStringLiteral("按学校举办者码(&D)"), QStringLiteral("sponsors"), "3"},
                 {QStringLiteral("放弃[&N]"), QStringLiteral("cancel"), ""}};
  def.focusCurrent = true;
  openFlagChoice(ctx, std::move(def));
}

void openBaseChoice(AppContext& ctx, bool transcription) {
  ChoiceScreenDef def;
  def.name = transcription ? QStringLiteral("glj1") : QStringLiteral("djj1");
  def.title = transcription ? QStringLiteral("基表过录") : QStringLiteral("基表迭加");
  def.prompt = transcription ? QStringLiteral("请选择要对哪一张基表进行过录：")
                             : QStringLiteral("请选择要对哪一张基表进行迭加：");
  // The table code is the entry's first six bytes without blanks.
  for (const transcribe::BaseTable& b : transcribe::baseTables()) {
    const std::string entry = b.listEntry();
    // This code is what def.run later receives and passes to the program, so listEntry must keep
    // the whole code within its first six bytes. A longer one would be cut short here.
    def.entries.push_back({QString::fromStdString(entry), text::trimmed(text::cut(entry, 6))});
  }
  def.runCaption = transcription ? QStringLiteral("过录(&C)") : QStringLiteral("迭加(&C)");
  def.runName = QStringLiteral("run");
  def.startOnList = true;
  // Keeps the full text of the entry, not only its code, in xxflag1. The text goes from Qt through
  // UTF-8 into the encoding of the settings tables.
  def.chosen = [](AppContext& ctx, const ChoiceEntry& e) {
    model::writeFlags(ctx.installation, "xxflag1",
                      {{"combt1na", text::fromUtf8(e.text.toStdString())}});
  };
  def.run = [transcription](AppContext& ctx, const std::string& code) {
    // The screen never asks for the filled variant. That one is reached through the batch
    // gljbdmall or the program gglzjjalbdm.
    runOneTable(ctx, code, transcription, false);
  };
  openChoiceScreen(ctx, std::move(def));
}

void runBaseBatch(AppContext& ctx, BaseBatch kind) {
  // FilledTranscription counts as a transcription too, so it shares the picture, wait text and
  // viewer of the plain one and differs only in the program called below.
  const bool transcription = kind != BaseBatch::Overlay;
  ReportBatch batch;  // the batch writes its own title
  batch.picture =
      transcription ? QStringLiteral("graphics\\gggg.gif") : QStringLiteral("graphics\\dddd.gif");
  batch.waitText = waitText(transcription);
  batch.viewer = transcription ? model::Viewer::Xxerr3 : model::Viewer::Xxerr6;
  // The mode is fixed for the filled batch, and only the other branch derives it from kind:
  // Overlay gives an overlay, Transcription a transcription.
  batch.steps.push_back({QString(), [kind](model::RunContext& run) {
                           if (kind == BaseBatch::FilledTranscription)
                             transcribe::gglzjjalbdmAll(run, transcribe::BaseMode::Transcription);
                           else
                             transcribe::gglzjjalAll(run,
                                                     kind == BaseBatch::Overlay
                                                         ? transcribe::BaseMode::Overlay
                                                         : transcribe::BaseMode::Transcription);
                         }});
  runReportBatch(ctx, batch);
}

void registerBaseTranscribe(Registry& r) {
  r.add("djgllevl", openGroupingChoice);
  r.add("glj1", [](AppContext& ctx) { openBaseChoice(ctx, true); });
  r.add("djj1", [](AppContext& ctx) { openBaseChoice(ctx, false); });
  r.add("gljall", [](AppContext& ctx) { runBaseBatch(ctx, BaseBatch::Transcription); });
  r.add("gljbdmall", [](AppContext& ctx) { runBaseBatch(ctx, BaseBatch::FilledTranscription); });
  r.add("djjall", [](AppContext& ctx) { runBaseBatch(ctx, BaseBatch::Overlay); });
  // One pass for each program, false for gglzjjal and true for gglzjjalbdm. Both read their
  // arguments alike: the table code first, then the mode, which is a transcription when left out
  // and an overlay for any text but "true".
  for (const bool fill : {false, true})
    r.addAction(fill ? "gglzjjalbdm" : "gglzjjal", [fill](AppContext& ctx, const Invocation& how) {
      const std::string code = how.args.empty() ? std::string() : how.args[0];
      const bool transcription = how.args.size() < 2 || how.args[1] == "true";
      runOneTable(ctx, code, transcription, fill);
    });
  // The summary screens glzzp1 and glzfzp1 open gglzpz21, gglzpz31 and gglzpzal by name, so
  // dropping this call would leave them without a program to run.
  registerTrainingPrograms(r);
}

}  // namespace velm::app
