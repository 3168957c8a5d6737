/*
 * Fills the registry that maps action names to openers, so that a menu or a screen can start an
 * operation knowing only its name. registerAll adds the shell's own entries and the check
 * programs, lets the modules add theirs, adds a viewer for each verdict rule and finally marks the
 * operations that need a current school. Openers that take an Invocation read its arguments when
 * they are opened, not when they are registered; the plain ones receive only the context.
 */
#include <QProcess>
#include <QProgressBar>

#include "app/aggregate/generation.h"
#include "app/checks/check_screens.h"
#include "app/codes/code_screens.h"
#include "app/codes/code_view_screen.h"
#include "app/entry/entry_screens.h"
#include "app/exchange/exchange_screens.h"
#include "app/history/history_screens.h"
#include "app/maintenance/maintenance_screens.h"
#include "app/print/blank_form_screen.h"
#include "app/print/code_list_prints.h"
#include "app/print/form_prints.h"
#include "app/print/number_screen.h"
#include "app/print/page_print_screen.h"
#include "app/print/print_batches.h"
#include "app/print/selection_screen.h"
#include "app/print/unit_choice_screen.h"
#include "app/print/with_data_screen.h"
#include "app/shell/main_window.h"
#include "app/shell/setup_screen.h"
#include "app/shell/shell.h"
#include "app/shell/tools.h"
#include "app/spreadsheet/chosen_import_screen.h"
#include "app/training/county_generation.h"
#include "app/training/training_checks.h"
#include "app/training/training_summaries.h"
#include "app/training/training_transcription.h"
#include "app/transcribe/transcription.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/dialogs.h"
#include "app/ui/help.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "app/ui/wait_window.h"
#include "core/checks/programs.h"
#include "core/model/report.h"
#include "core/model/tools.h"

namespace velm::app {

namespace {

// Only the exact text "true" counts as true; "TRUE", "1" and an empty argument all give false. The
// fallback applies only when the argument is absent: with the single argument "false", index 0
// gives false and index 1 gives the fallback.
bool flag(const Invocation& how, std::size_t i, bool fallback) {
  return i < how.args.size() ? how.args[i] == "true" : fallback;
}

// A check program run from a menu: its picture and wait window while it writes the report;
// the menu item opens the viewer that follows.
ActionOpener check(std::function<void(model::RunContext&, const Invocation&)> program) {
  // The program is moved into the returned opener, so it lives on after check has returned. The
  // step inside holds only references to it and to the invocation, which is enough while runSteps
  // is running.
  return [program = std::move(program)](AppContext& ctx, const Invocation& how) {
    // An empty picture name has to stay an empty string; without the test it would become the bare
    // prefix "graphics\".
    QString picture = how.picture.empty()
                          ? QString()
                          : QStringLiteral("graphics\\") + QString::fromStdString(how.picture);
    runSteps(ctx, picture, QStringLiteral("正在进行数据校验,请稍候..."),
             {{QString(), [&](model::RunContext& run) { program(run, how); }}});
  };
}

// The operations that work on the current school at school level: sending, receiving, the
// exports and one school's work. Receiving department codes and the checks choose no school.
void markCurrentSchoolOperations(Registry& r) {
  // This list is marked for the school edition and the next one for the training edition, so recej
  // stands here and recejzp there. A name in neither list gets no mark here: a new operation that
  // works on the current school must be added to the list of its edition.
  for (const char* name :
       {"sendzjjask", "sendzjj",   "sendtabn",  "sendzjz",   "sendglzjj", "sendglzjz", "recej",
        "recej1",     "recewtj",   "recwtjdf",  "excelallj", "exceljbt",  "excljbtp",  "excelj1bt",
        "excelaljg",  "exceljgb",  "excljgbp",  "excelj1gb", "excelallz", "excelzbt",  "exclzbtp",
        "exclzbtpnk", "excelz1bt", "excelalzg", "excelzgb",  "exclzgbp",  "excelz1gb", "delbxwcd",
        "prj1all",    "prj1tabnp", "prj1tabn",  "przjj21fy", "xls_dbf",   "xls1tabn"})
    r.needsCurrentSchool(name, model::Edition::School);
  for (const char* name :
       {"sendzpxjask", "sendzpxj",    "sendtabnzp", "sendzpz",     "sendglzpxj", "sendglzpz",
        "recejzp",     "recej1zp",    "recewtjzpx", "excelalljzp", "exceljbtzp", "excelaljgzp",
        "exceljgbzp",  "excelallzzp", "excelzbtzp", "excelalzgzp", "excelzgbzp", "prj1zpall",
        "prj1tabnzp",  "xls_dbfzp",   "xls1tabnzp"})
    r.needsCurrentSchool(name, model::Edition::Training);
}

}  // namespace

void registerAll() {
  static bool done = false;
  if (done) return;
  // Set before any entry is added, so a call made from within one of the register functions would
  // return at once and not start over.
  done = true;
  Registry& r = Registry::instance();
  r.add("velmtj1", [](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::School); });
  r.add("trvset1", [](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::Training); });
  // The return pad: the set-up screen of the edition, under the product's caption.
  r.addAction("return", [](AppContext& ctx, const Invocation& how) {
    // Both arguments are optional. With "trvset1" and a caption the title changes and trvset1
    // opens; with "trvset1" alone the title stays; with none velmtj1 opens.
    if (how.args.size() >= 2 && ctx.mainWindow)
      ctx.mainWindow->setWindowTitle(QString::fromStdString(how.args[1]));
    // Set before the screen opens, so the pads that are skipped while locked are already off when
    // it appears.
    ctx.lock.set();
    Registry::instance().open(how.args.empty() ? "velmtj1" : how.args[0], ctx);
  });
  r.add("help", [](AppContext& ctx) { openHelp(ctx); });
  // The desktop's spreadsheet program on a new workbook; it never touches the lock.
  r.add("startexcel", [](AppContext& ctx) {
    // Kept outside the inner block so the result outlives the wait window, which is destroyed at
    // the closing brace. The warning below therefore never shares the screen with it.
    bool started = false;
    {
      WaitWindow wait(QStringLiteral("正在启动EXCEL，请稍候。。。"), ctx.mainWindow);
      wait.bar()->hide();
      std::optional<model::Launch> launch = model::findSpreadsheetProgram();
      QStringList args;
      if (launch)
        for (const std::string& a : launch->args) args << QString::fromStdString(a);
      // A program that was not found and one that failed to start both leave this false and end in
      // the same warning. A started program runs on its own and is not waited for.
      started = launch && QProcess::startDetached(QString::fromStdString(launch->program), args);
    }
    if (!started)
      ctx.dialogs.warning(
          QStringLiteral("启动Excel失败！\n\n请检查你的系统是否正确安装EXCEL软件！"),
          QString());  // no title
  });
  // Without arguments both switches are true; a single argument changes only the first.
  r.addAction("chkzjj11", check([](model::RunContext& run, const Invocation& how) {
                checks::runCheck("chkzjj11", run, flag(how, 0, true), flag(how, 1, true));
              }));
  r.addAction("chkzjj11_nj", check([](model::RunContext& run, const Invocation& how) {
                checks::runCheck("chkzjj11_nj", run, flag(how, 0, true), flag(how, 1, true));
              }));
  // Only the first switch can come from the menu item here. The last value is fixed, so a second
  // argument has no effect.
  r.addAction("chkxxjdm", check([](model::RunContext& run, const Invocation& how) {
                checks::runCheck("chkxxjdm", run, flag(how, 0, true), true);
              }));
  r.addAction("chkxxjdmzp", check([](model::RunContext& run, const Invocation& how) {
                checks::runCheck("chkxxjdmzp", run, flag(how, 0, true), true);
              }));
  registerAggregate(r);
  registerTranscribe(r);
  registerCodeViews(r);
  registerCodeListPrints(r);
  registerFormPrints(r);
  registerPrintBatches(r);
  registerWithDataPrints(r);
  registerNumberScreens(r);
  registerSelectionPrints(r);
  registerPagePrint(r);
  registerBlankFormScreens(r);
  registerUnitChoices(r);
  registerCheckScreens(r);
  registerTrainingChecks(r);
  registerTrainingSummaries(r);
  registerTrainingTranscription(r);
  registerCountyGeneration(r);
  registerCodeScreens(r);
  registerEntryScreens(r);
  registerExchangeScreens(r);
  registerChosenImportScreens(r);
  registerMaintenance(r);
  registerHistory(r);
  r.add("commdlog", openPrinterSetup);
  r.add("explore", openExplorer);
  r.add("year1", openSurveyYear);
  r.add("se_email", openEmail);
  r.add("hyplink", openWebLink);
  // A rule added to the verdict table becomes a viewer that can be opened by name, with no change
  // here.
  for (const model::VerdictRule& rule : model::verdictRules()) {
    // Copied so that the opener, which stays in the registry after the loop, holds its own viewer
    // and no reference to the loop variable.
    model::Viewer v = rule.viewer;
    r.add(rule.name, [v](AppContext& ctx) { ReportViewer::open(ctx, v); });
  }
  // Comes last, after the modules have added their entries.
  markCurrentSchoolOperations(r);
}

}  // namespace velm::app
