/*
 * Runs the summary transcriptions, one table from a choice screen or all of them as a batch, and
 * offers the choice of level. The choice screen doesn't call the core itself: it opens the program
 * ggl plus the table code, which registerTranscribe has bound to runMember. The list and the
 * programs both come from transcribe::members(), so each entry finds its program as long as the
 * code cut from the entry equals the member's code.
 */
#include "app/transcribe/transcription.h"

#include "app/transcribe/base_transcription.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/choice_screen.h"
#include "app/ui/dialogs.h"
#include "app/ui/flag_choice_screen.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/transcribe/members.h"
#include "core/transcribe/transcribe.h"

namespace velm::app {

namespace {
const QString kWaitText = QStringLiteral("正在进行综表过录,请稍候...");

// School level is "5" here, in flag1. The training edition keeps its own level in flagzp1, with
// another number.
bool schoolLevel(const AppContext& ctx) {
  return text::trim(model::readFlag(ctx.installation, "flag1", "level1")) == "5";
}

// A member by its program name: wait window, the member alone, then xxerr3.
void runMember(AppContext& ctx, const std::string& code) {
  // The member runs under an empty title, so runSteps doesn't start the report for it. The
  // references held by the lambdas are good only because the run ends before runOperation returns.
  bool ok = runOperation(ctx, [&](Operation&) {
    runSteps(
        ctx, QString(), kWaitText,
        {{QString(), [&](model::RunContext& run) { transcribe::transcribeOne(run, code, true); }}});
  });
  // The lock stays set until the user leaves the viewer.
  if (ok) ReportViewer::open(ctx, model::Viewer::Xxerr3);
}
}  // namespace

void openTranscriptionLevel(AppContext& ctx) {
  openTranscriptionLevel(ctx, QStringLiteral("gllevel"), "flag1");
}

void openTranscriptionLevel(AppContext& ctx, const QString& screen, const std::string& settings) {
  FlagChoiceDef def;
  def.name = screen;
  def.prompt = QStringLiteral("请选择过录级别：");
  // Only the screen name and this table differ between editions; the field and the values are
  // shared. Choosing the county button, for example, gives "4" for gllevel in flag1 from the main
  // screen and in flagzp1 from the training one.
  def.table = settings;
  def.field = "gllevel";
  def.buttons = {{QStringLiteral("按省级码过录(&P)"), QStringLiteral("province"), "2"},
                 {QStringLiteral("按地级码过录(&D)"), QStringLiteral("prefecture"), "3"},
                 {QStringLiteral("按县级码过录(&C)"), QStringLiteral("county"), "4"},
                 {QStringLiteral("放弃[&N]"), QStringLiteral("cancel"), ""}};
  openFlagChoice(ctx, std::move(def));
}

void openTranscriptionChoice(AppContext& ctx) {
  ChoiceScreenDef def;
  def.name = QStringLiteral("glz1");
  def.title = QStringLiteral("综表过录");
  def.prompt = QStringLiteral("请选择要对哪一张综表进行过录：");
  // The table code is the entry's first seven bytes without blanks.
  for (const transcribe::Member& m : transcribe::members()) {
    const std::string entry = transcribe::listEntry(m);
    def.entries.push_back({QString::fromStdString(entry), text::trimmed(text::cut(entry, 7))});
  }
  def.runCaption = QStringLiteral("过录(&C)");
  def.runName = QStringLiteral("run");
  def.startOnList = true;
  def.refusal = [](AppContext& ctx) -> std::optional<QString> {
    if (schoolLevel(ctx)) return QStringLiteral("学校级没有此功能！");
    return std::nullopt;
  };
  def.run = [](AppContext& ctx, const std::string& code) {
    // A code of seven bytes or fewer survives the cut above and gives the registered name; a
    // longer one would open a name that no member has.
    Registry::instance().open("ggl" + code, ctx);
  };
  openChoiceScreen(ctx, std::move(def));
}

void runAllTranscriptions(AppContext& ctx) {
  ReportBatch batch;
  batch.title = text::fromUtf8("[综表过录表生成报告]");
  batch.waitText = kWaitText;
  batch.viewer = model::Viewer::Xxerr3;
  // At school level the batch still runs, with one step that writes the refusal, so the user reads
  // it in the same viewer. The picture is set only for a real run.
  if (schoolLevel(ctx)) {
    batch.steps.push_back({QString(), [](model::RunContext& run) {
                             run.report().blank();
                             run.report().addUtf8("学校级用户没有此功能！");
                           }});
  } else {
    batch.picture = QStringLiteral("graphics\\gggg.gif");
    batch.steps.push_back(
        {QString(), [](model::RunContext& run) { transcribe::transcribeAll(run); }});
  }
  runReportBatch(ctx, batch);
}

void registerTranscribe(Registry& r) {
  // openTranscriptionLevel is overloaded, so the lambda picks the version that takes the context
  // alone.
  r.add("gllevel", [](AppContext& ctx) { openTranscriptionLevel(ctx); });
  r.add("glz1", openTranscriptionChoice);
  r.add("glzall", [](AppContext& ctx) { runAllTranscriptions(ctx); });
  // The fixed program names of the members.
  for (const transcribe::Member& m : transcribe::members())
    r.add("ggl" + m.code, [code = m.code](AppContext& ctx) { runMember(ctx, code); });
  registerBaseTranscribe(r);
}

}  // namespace velm::app
