#include "model/report.h"
#include "shell/report_viewer.h"
#include "shell/setup_screen.h"
#include "shell/tools.h"
#include "ui/registry.h"

namespace velm::app {

void registerAll() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::instance();
  r.add("velmtj1", [](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::School); });
  r.add("trvset1", [](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::Training); });
  r.add("commdlog", openPrinterSetup);
  r.add("explore", openExplorer);
  r.add("year1", openSurveyYear);
  r.add("se_email", openEmail);
  r.add("hyplink", openWebLink);
  for (const model::VerdictRule& rule : model::verdictRules()) {
    model::Viewer v = rule.viewer;
    r.add(rule.name, [v](AppContext& ctx) { ReportViewer::open(ctx, v); });
  }
}

}  // namespace velm::app
