#include "app/training/training_checks.h"

#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/registry.h"
#include "core/checks/programs.h"
#include "core/training/check_runs.h"

namespace velm::app {
namespace {

const QString kWait = QStringLiteral("正在进行数据校验,请稍候...");

CheckFamily family(training::Variant v) {
  const bool school = v == training::Variant::SchoolBase;
  CheckFamily c;
  c.tables = training::checkTables(v);
  c.unitCaption = school ? QStringLiteral("单一学校数据校验") : QStringLiteral("单一单位数据校验");
  c.pickList = "combtempzp";
  c.selection = "xxflagzp1";
  c.lastChosen = school ? "combxxdm" : "combdist";
  c.record = [v](const model::Installation& inst, const std::string& code) {
    return training::recordUnit(inst, v, code);
  };
  c.all = [v](checks::CheckRun& r, bool institutionCodes) {
    training::checkAllTables(r, v, institutionCodes);
  };
  c.unitAll = [v](checks::CheckRun& r) { training::checkUnitAllTables(r, v); };
  return c;
}

void openScreen(AppContext& ctx, CheckScreen::Kind kind, const CheckFamily& f,
                const QString& path = {}) {
  showScreen(ctx, new CheckScreen(ctx, kind, f, path), Frame::CaptionOnly);
}

}  // namespace

const CheckFamily& schoolBaseCheckFamily() {
  static const CheckFamily f = family(training::Variant::SchoolBase);
  return f;
}
const CheckFamily& countyBaseCheckFamily() {
  static const CheckFamily f = family(training::Variant::CountyBase);
  return f;
}

void registerTrainingChecks(Registry& r) {
  using Kind = CheckScreen::Kind;
  r.add("checkxzp1", [](AppContext& ctx) { openScreen(ctx, Kind::All, schoolBaseCheckFamily()); });
  r.add("checkxzp1_nj", [](AppContext& ctx) {
    openScreen(ctx, Kind::AllWithoutInstitutionCodes, schoolBaseCheckFamily());
  });
  r.add("checkfzp1", [](AppContext& ctx) { openScreen(ctx, Kind::All, countyBaseCheckFamily()); });
  r.addAction("dmcheckxzp", [](AppContext& ctx, const Invocation& how) {
    QString path =
        how.args.empty() ? QStringLiteral("data\\zpxj11") : QString::fromStdString(how.args[0]);
    openScreen(ctx, Kind::School, schoolBaseCheckFamily(), path);
  });
  r.addAction("dmcheckfzp", [](AppContext& ctx, const Invocation& how) {
    QString path =
        how.args.empty() ? QStringLiteral("data\\zpfj11") : QString::fromStdString(how.args[0]);
    openScreen(ctx, Kind::School, countyBaseCheckFamily(), path);
  });
  // "全部综表数据校验": the three summary checks under their title, then the check viewer.
  r.add("chkzpzall", [](AppContext& ctx) {
    ReportBatch b;
    b.picture = QStringLiteral("graphics\\cccc.gif");
    b.waitText = kWait;
    b.steps.push_back({QString(), [](model::RunContext& run) {
                         checks::CheckRun cr(run);
                         training::checkSummaries(cr);
                       }});
    b.viewer = model::Viewer::Xxerr1;
    runReportBatch(ctx, b);
  });
  // The programs by name, with the switches the caller passes (default true, true); the caller
  // opens the viewer that follows.
  for (const char* name : {"chkzpxj11", "chkzpxj11_nj", "chkzpxj21", "chkzpxj31", "chkzpfj11",
                           "chkzpfj21", "chkzpfj31", "chkzpz11", "chkzpz21", "chkzpz31"}) {
    r.addAction(name, [program = std::string(name)](AppContext& ctx, const Invocation& how) {
      auto flag = [&](std::size_t i) { return i < how.args.size() ? how.args[i] == "true" : true; };
      const bool chk = flag(0), all = flag(1);
      QString picture = how.picture.empty()
                            ? QString()
                            : QStringLiteral("graphics\\") + QString::fromStdString(how.picture);
      runSteps(ctx, picture, kWait, {{QString(), [&](model::RunContext& run) {
                                        checks::CheckRun cr(run);
                                        if (!how.unit.empty()) cr.chosen = how.unit;
                                        checks::runCheck(program, cr, chk, all);
                                      }}});
    });
  }
}

}  // namespace velm::app
