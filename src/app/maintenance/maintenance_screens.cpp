#include "maintenance/maintenance_screens.h"

#include <vector>

#include "base/text.h"
#include "base/trash.h"
#include "maintenance/confirm_screen.h"
#include "maintenance/deletion.h"
#include "maintenance/walk.h"
#include "maintenance/walk_run.h"
#include "model/flags.h"
#include "model/run_context.h"
#include "ui/app_context.h"
#include "ui/dialogs.h"
#include "ui/registry.h"
#include "ui/widget_text.h"

namespace velm::app {

namespace {

using maintenance::deletionFamily;

QString arg(const Invocation& how, std::size_t i) {
  return i < how.args.size() ? fromUtf8(how.args[i]) : QString();
}

QStringList fixed(std::initializer_list<QString> lines) { return QStringList(lines); }

// A clearing screen's scopes: 3 opens the chosen-tables screen, the others clear at once.
std::optional<QString> clear(AppContext& ctx, const char* family, int scope, bool& keepLock) {
  const maintenance::DeletionFamily& f = deletionFamily(family);
  if (scope == 3) {
    keepLock = true;
    Registry::instance().open(f.chosenClearWalk, ctx);
    return std::nullopt;
  }
  model::RunContext run(ctx.installation);
  if (maintenance::clearScope(run, f, scope).untrashed > 0) ctx.dialogs.information(fromUtf8(trash::kNoTrash));
  return std::nullopt;
}

std::optional<QString> refusal(const std::optional<std::string>& r) {
  if (!r) return std::nullopt;
  return fromUtf8(*r);
}

const std::vector<Confirmation>& confirmations() {
  static const std::vector<Confirmation> rows = [] {
    std::vector<Confirmation> c;
    auto clearing = [&](const char* name, const char* family, const QString& one, const QString& two,
                        const QString& four) {
      c.push_back({name, QStringLiteral("数据清空"),
                   [](AppContext&, const Invocation&) { return fixed({QStringLiteral("是否要进行数据清空？")}); },
                   destructiveWarnings(),
                   {one, two, QStringLiteral("选定基表数据清空"), four},
                   QStringLiteral("放弃(&X)"),
                   [family](AppContext& ctx, const Invocation&, int scope, bool& keep) {
                     return clear(ctx, family, scope, keep);
                   }});
    };
    clearing("delall", "delx", QStringLiteral("清空基表中的全部数据,保留中职基11学校代码表"),
             QStringLiteral("清空基表、中职基11学校代码表中的全部数据"),
             QStringLiteral("清空综表、过录表、打印表、基本情况表中的全部数据"));
    clearing("delallzpx", "delxzp", QStringLiteral("清空基表中的全部数据,保留职技培训基11学校代码表"),
             QStringLiteral("清空基表、职技培训基11学校代码表中的全部数据"),
             QStringLiteral("清空综表、过录表、打印表中的全部数据"));
    clearing("delallzpf", "delfzp", QStringLiteral("清空基表中的全部数据,保留职技培训综11基表单位代码表"),
             QStringLiteral("清空基表、职技培训综11基表单位代码表中的全部数据"),
             QStringLiteral("清空综表、过录表、打印表中的全部数据"));

    for (const auto& [name, family] : {std::pair{"del1kall", "delx"}, std::pair{"del1kallzpx", "delxzp"},
                                       std::pair{"del1kallzpf", "delfzp"}})
      c.push_back({name, QStringLiteral("数据删除"),
                   [](AppContext&, const Invocation&) {
                     return fixed({QStringLiteral("是否要删除"), QStringLiteral("  基表中所有代码为空的记录(含11表)？")});
                   },
                   {QStringLiteral("做此项操作之前，请先备份。")},
                   {},
                   QStringLiteral("放弃(&X)"),
                   [family = family](AppContext& ctx, const Invocation&, int, bool&) -> std::optional<QString> {
                     model::RunContext run(ctx.installation);
                     maintenance::deleteEmptyCodes(run, deletionFamily(family));
                     return std::nullopt;
                   }});

    struct Outside {
      const char* name;
      const char* first;
      model::Edition edition;
    };
    for (const Outside& o : {Outside{"delbswda", "是否要删除中职基11代码表及所有基表中", model::Edition::School},
                             Outside{"delbxwcd", "是否要删除中职基11代码表中", model::Edition::School},
                             Outside{"delbswzd", "是否要删除主管代码表中", model::Edition::School},
                             Outside{"delbswzdzp", "是否要删除主管代码表中", model::Edition::Training}})
      c.push_back({o.name, QStringLiteral("数据删除"),
                   [o](AppContext& ctx, const Invocation&) {
                     return fixed({QString::fromUtf8(o.first),
                                   fromUtf8(maintenance::outsideQuestion(ctx.installation, o.name))});
                   },
                   destructiveWarnings(),
                   {},
                   QStringLiteral("放弃(&X)"),
                   [o](AppContext& ctx, const Invocation&, int, bool&) {
                     model::RunContext run(ctx.installation);
                     if (std::string(o.name) == "delbxwcd") return refusal(maintenance::deleteOtherSchools(run));
                     return refusal(maintenance::deleteOutsideProvince(run, o.name, o.edition));
                   }});

    c.push_back({"delsdxzpx1", QStringLiteral("数据删除"),
                 [](AppContext& ctx, const Invocation& how) {
                   const auto choice = maintenance::areaChoice(ctx.installation);
                   model::writeFlags(ctx.installation, "xxflagzp1", {{"deltabxxj", text::fromUtf8(arg(how, 0).toStdString())}});
                   const QString code = choice ? fromGbk(choice->code) : QString();
                   const QString word = choice ? fromGbk(choice->word) : QString();
                   return fixed({QStringLiteral("是否要删除") + arg(how, 1) + QStringLiteral("基表中"),
                                 code + QStringLiteral("一个") + word + QStringLiteral("的全部基表数据?")});
                 },
                 destructiveWarnings(),
                 {},
                 QStringLiteral("放弃(&X)"),
                 [](AppContext& ctx, const Invocation& how, int, bool&) {
                   model::RunContext run(ctx.installation);
                   return refusal(maintenance::deleteArea(run, arg(how, 0).toStdString()));
                 }});

    c.push_back({"reindex1", QStringLiteral("重新索引"),
                 [](AppContext& ctx, const Invocation& how) {
                   model::writeFlags(ctx.installation, "xxflagzp1", {{"sendbs", arg(how, 0).toStdString()}});
                   return fixed({arg(how, 1) + QStringLiteral("基表数据重新索引？")});
                 },
                 {},
                 {},
                 QStringLiteral("放弃(&X)"),
                 [](AppContext& ctx, const Invocation&, int, bool&) -> std::optional<QString> {
                   const std::string prefix =
                       text::trimmed(model::readFlag(ctx.installation, "xxflagzp1", "sendbs"));
                   model::RunContext run(ctx.installation);
                   const auto failures = maintenance::reindexTables(run, maintenance::walk("reindex1." + prefix));
                   if (!failures.empty()) {
                     QStringList lines;
                     for (const std::string& f : failures) lines << fromUtf8(f);
                     ctx.dialogs.information(lines.join(QLatin1Char('\n')));
                   }
                   return std::nullopt;
                 }});
    return c;
  }();
  return rows;
}

}  // namespace

void registerMaintenance(Registry& r) {
  for (const Confirmation& c : confirmations())
    r.addAction(c.name.toStdString(), [&c](AppContext& ctx, const Invocation& how) {
      showScreen(ctx, new ConfirmScreen(ctx, c, how), Frame::CaptionOnly);
    });
}

}  // namespace velm::app
