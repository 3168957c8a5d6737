/*
 * Fills the registry with the openers of the data maintenance screens. Each kind of screen is
 * described by rows in a table built on first use, and registerMaintenance() walks these tables
 * and ties every row's name to a lambda that makes a new screen from the row. A confirmation row
 * carries its own question and action: the action gets the chosen scope, calls the core over a
 * RunContext, and hands back a refusal text or nothing. Some questions also write flags while they
 * are built, and the reindexing action reads its flag back, so there the question has to come
 * first.
 */
#include "app/maintenance/maintenance_screens.h"

#include <optional>
#include <vector>

#include "app/maintenance/area_choice_screen.h"
#include "app/maintenance/chosen_tables_screen.h"
#include "app/maintenance/confirm_screen.h"
#include "app/maintenance/header_copy_screens.h"
#include "app/maintenance/incoming_replace_screens.h"
#include "app/maintenance/redundant_screen.h"
#include "app/maintenance/replace_screen.h"
#include "app/maintenance/school_deletion_screen.h"
#include "app/maintenance/screen_parts.h"
#include "app/maintenance/table_viewer.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/registry.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "app/ui/window_host.h"
#include "core/base/text.h"
#include "core/base/trash.h"
#include "core/maintenance/deletion.h"
#include "core/maintenance/walk.h"
#include "core/maintenance/walk_run.h"
#include "core/model/done_words.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"

namespace velm::app {

namespace {

using maintenance::deletionFamily;

// The i-th argument, or an empty string when fewer were passed. With one argument, arg(how, 1) is
// empty, so a question still builds and only lacks that word.
QString arg(const Invocation& how, std::size_t i) {
  return i < how.args.size() ? fromUtf8(how.args[i]) : QString();
}

QStringList fixed(std::initializer_list<QString> lines) { return QStringList(lines); }

// The closing word of a batch over the database: what it changed.
void tellChanged(AppContext& ctx, const char* work) {
  showPassingNotice(fromUtf8(model::tablesChangedLine(work)), ctx.mainWindow);
}

// A refusal, or the closing word when the batch ran.
std::optional<QString> refusalOrDone(AppContext& ctx, const char* work,
                                     const std::optional<std::string>& r) {
  // A refusal goes back to the caller before the notice, so a batch that was refused never
  // announces changed tables.
  if (r) return fromUtf8(*r);
  tellChanged(ctx, work);
  return std::nullopt;
}

// A clearing screen's scopes: 3 opens the chosen-tables screen, the others clear at once.
std::optional<QString> clear(AppContext& ctx, const char* family, int scope, bool& keepLock) {
  const maintenance::DeletionFamily& f = deletionFamily(family);
  // Scopes count from 1 in the order of the row's captions, so 3 is the third one, "选定基表数据清空".
  // Moving a caption in the row would change what the user's choice does.
  if (scope == 3) {
    // Only this branch sets keepLock, as the work goes on in another screen; the other scopes
    // leave the caller's value as it came.
    keepLock = true;
    Registry::instance().open(f.chosenClearWalk, ctx);
    return std::nullopt;
  }
  model::RunContext run(ctx.installation);
  // Untrashed tables do not stop the clearing: the message comes first, and the closing notice
  // follows all the same.
  if (maintenance::clearScope(run, f, scope).untrashed > 0)
    ctx.dialogs.information(fromUtf8(trash::kNoTrash));
  tellChanged(ctx, "数据清空");
  return std::nullopt;
}

// Built once, on the first call, and not changed afterwards. The openers keep references to these
// rows, so adding or removing rows later could leave them dangling.
const std::vector<Confirmation>& confirmations() {
  static const std::vector<Confirmation> rows = [] {
    std::vector<Confirmation> c;
    // Makes one clearing row. Its captions become scopes 1 to 4, with the third shared by all
    // families. The action copies only the family pointer, so the name must be a string literal or
    // live as long as the rows.
    auto clearing = [&](const char* name, const char* family, const QString& one,
                        const QString& two, const QString& four) {
      c.push_back({name,
                   QStringLiteral("数据清空"),
                   [](AppContext&, const Invocation&) {
                     return fixed({QStringLiteral("是否要进行数据清空？")});
                   },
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
    clearing("delallzpx", "delxzp",
             QStringLiteral("清空基表中的全部数据,保留职技培训基11学校代码表"),
             QStringLiteral("清空基表、职技培训基11学校代码表中的全部数据"),
             QStringLiteral("清空综表、过录表、打印表中的全部数据"));
    clearing("delallzpf", "delfzp",
             QStringLiteral("清空基表中的全部数据,保留职技培训综11基表单位代码表"),
             QStringLiteral("清空基表、职技培训综11基表单位代码表中的全部数据"),
             QStringLiteral("清空综表、过录表、打印表中的全部数据"));

    // Three rows that differ only in name and table family. They offer no scopes, so their action
    // ignores the scope it is given. The capture is written family = family because C++17 does not
    // let a lambda capture a structured binding by name.
    for (const auto& [name, family] :
         {std::pair{"del1kall", "delx"}, std::pair{"del1kallzpx", "delxzp"},
          std::pair{"del1kallzpf", "delfzp"}})
      c.push_back({name,
                   QStringLiteral("数据删除"),
                   [](AppContext&, const Invocation&) {
                     return fixed({QStringLiteral("是否要删除"),
                                   QStringLiteral("  基表中所有代码为空的记录(含11表)？")});
                   },
                   {QStringLiteral("做此项操作之前，请先备份。")},
                   {},
                   QStringLiteral("放弃(&X)"),
                   [family = family](AppContext& ctx, const Invocation&, int,
                                     bool&) -> std::optional<QString> {
                     model::RunContext run(ctx.installation);
                     maintenance::deleteEmptyCodes(run, deletionFamily(family));
                     tellChanged(ctx, "数据删除");
                     return std::nullopt;
                   }});

    // What sets the four deletions of foreign codes apart. The name is more than the registry key:
    // the core also gets it, to word the question and, for three of the rows, to choose the
    // deletion.
    struct Outside {
      const char* name;
      const char* first;
      model::Edition edition;
    };
    for (const Outside& o :
         {Outside{"delbswda", "是否要删除中职基11代码表及所有基表中", model::Edition::School},
          Outside{"delbxwcd", "是否要删除中职基11代码表中", model::Edition::School},
          Outside{"delbswzd", "是否要删除主管代码表中", model::Edition::School},
          Outside{"delbswzdzp", "是否要删除主管代码表中", model::Edition::Training}})
      c.push_back(
          {o.name,
           QStringLiteral("数据删除"),
           [o](AppContext& ctx, const Invocation&) {
             // The first line is fixed by the row, while the second is asked of the core each time
             // the question is built, so it follows the installation's present state.
             return fixed({QString::fromUtf8(o.first),
                           fromUtf8(maintenance::outsideQuestion(ctx.installation, o.name))});
           },
           destructiveWarnings(),
           {},
           QStringLiteral("放弃(&X)"),
           [o](AppContext& ctx, const Invocation&, int, bool&) {
             model::RunContext run(ctx.installation);
             // This row has a core call of its own, which takes neither name nor edition; the
             // other three pass both. The std::string is needed because == on two char pointers
             // would compare addresses, not text.
             if (std::string(o.name) == "delbxwcd")
               return refusalOrDone(ctx, "数据删除", maintenance::deleteOtherSchools(run));
             return refusalOrDone(ctx, "数据删除",
                                  maintenance::deleteOutsideProvince(run, o.name, o.edition));
           }});

    c.push_back(
        {"delsdxzpx1",
         QStringLiteral("数据删除"),
         [](AppContext& ctx, const Invocation& how) {
           // The area may not have been chosen yet. Code and word are then empty, and the question
           // is still shown, only without them.
           const auto choice = maintenance::areaChoice(ctx.installation);
           // Written when the question is built, thus before the user has agreed. The action below
           // does not read it back here but takes the same first argument from the invocation.
           model::writeFlags(ctx.installation, "xxflagzp1",
                             {{"deltabxxj", how.args.empty() ? std::string() : how.args[0]}});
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
           return refusalOrDone(ctx, "数据删除",
                                maintenance::deleteArea(run, arg(how, 0).toStdString()));
         }});

    c.push_back({"reindex1",
                 QStringLiteral("重新索引"),
                 [](AppContext& ctx, const Invocation& how) {
                   // Hands the table prefix over to the action, which reads it from this flag and
                   // not from its invocation. Without this write the action would use whatever
                   // prefix was stored before.
                   model::writeFlags(ctx.installation, "xxflagzp1",
                                     {{"sendbs", arg(how, 0).toStdString()}});
                   return fixed({arg(how, 1) + QStringLiteral("基表数据重新索引？")});
                 },
                 {},
                 {},
                 QStringLiteral("放弃(&X)"),
                 [](AppContext& ctx, const Invocation&, int, bool&) -> std::optional<QString> {
                   // The prefix completes the name of the walk: a first argument of "ab" is
                   // stored, read back, trimmed and gives "reindex1.ab". Blanks left around it
                   // would name a different walk.
                   const std::string prefix =
                       text::trimmed(model::readFlag(ctx.installation, "xxflagzp1", "sendbs"));
                   model::RunContext run(ctx.installation);
                   const maintenance::Reindexed done =
                       maintenance::reindexTables(run, maintenance::walk("reindex1." + prefix));
                   // Failures are gathered in one message, a line for each, and replace the notice
                   // with the count. Either way the action returns nothing, so failed tables do
                   // not count as a refusal.
                   if (!done.failures.empty()) {
                     QStringList lines;
                     for (const std::string& f : done.failures) lines << fromUtf8(f);
                     ctx.dialogs.information(lines.join(QLatin1Char('\n')));
                   } else {
                     showPassingNotice(
                         QStringLiteral("重新索引完成：%1 张表已重新索引。").arg(done.tables),
                         ctx.mainWindow);
                   }
                   return std::nullopt;
                 }});
    return c;
  }();
  return rows;
}

// A row joins the captions, the pick list, the flag record and field, and the length of the code.
// The length is also spelled out in the captions, so both must change together. Here the 10-digit
// rows use xxflag1 and the 12-digit rows xxflagzp1.
const std::vector<ReplaceRow>& replaceRows() {
  static const std::vector<ReplaceRow> rows = {
      {"repx10", QStringLiteral("置换数据库中10位学校代码"), QStringLiteral("请选择原10位学校代码"),
       QStringLiteral("此项操作将修改数据库中11表和全部基表数据中的10位学校代码"),
       model::PickList::Schools, "xxflag1", "combxxdm", 10},
      {"repx12zp", QStringLiteral("置换数据库中12位学校代码"),
       QStringLiteral("请选择原12位学校代码"),
       QStringLiteral("此项操作将修改数据库中11表和全部基表数据中的12位学校代码"),
       model::PickList::TrainingUnits, "xxflagzp1", "combxxdm", 12},
      {"repf12zp", QStringLiteral("置换数据库中12位单位代码"),
       QStringLiteral("请选择原12位单位代码"),
       QStringLiteral("此项操作将修改11表和全部县级基表数据中的12位单位代码。"),
       model::PickList::TrainingUnits, "xxflagzp1", "combdist", 12},
      {"repxxjdm", QStringLiteral("置换教育行政主管部门代码中的10位单位代码"),
       QStringLiteral("请选择原教育行政主管部门代码中的10位单位代码"),
       QStringLiteral("此项操作将修改教育行政主管部门代码中的10位单位代码。"),
       model::PickList::Departments, "xxflag1", "combdist", 10},
      {"repxxjdmzp", QStringLiteral("置换主管代码中的12位单位代码"),
       QStringLiteral("请选择原主管代码中的12位单位代码"),
       QStringLiteral("此项操作将修改主管代码中的12位单位代码。"),
       model::PickList::TrainingDepartments, "xxflagzp1", "combdist", 12},
  };
  return rows;
}

// Two small makers build the rows, one for clearing whole tables and one for deleting a single
// school's or unit's records from them. The lambdas keep the char pointers they are given, so
// these must be literals.
const std::vector<ChosenTables>& chosenTables() {
  auto clearing = [](const char* name, const char* family) {
    return ChosenTables{name, QStringLiteral("数据清空"), family,
                        [](AppContext&) { return QStringLiteral("请选中要清空数据的表："); },
                        [family](AppContext& ctx,
                                 const std::vector<std::string>& chosen) -> std::optional<QString> {
                          model::RunContext run(ctx.installation);
                          maintenance::WalkResult result;
                          auto r =
                              maintenance::clearChosen(run, deletionFamily(family), chosen, result);
                          // Told only when the core did not refuse, since the count says something
                          // only about a clearing that ran.
                          if (!r && result.untrashed > 0)
                            ctx.dialogs.information(fromUtf8(trash::kNoTrash));
                          return refusalOrDone(ctx, "数据清空", r);
                        }};
  };
  auto deleting = [](const char* name, const char* family, const char* what) {
    return ChosenTables{name, QStringLiteral("数据删除"), family,
                        [family, what](AppContext& ctx) {
                          // Read when the caption is asked for, not when the row is built, so it
                          // shows the code handed over last. With "学校" and the code 1234567890 the
                          // caption reads "请选择要删除学校1234567890的哪一张表?".
                          const std::string code =
                              maintenance::handedOverCode(ctx.installation, deletionFamily(family));
                          return QStringLiteral("请选择要删除") + QString::fromUtf8(what) +
                                 fromGbk(code) + QStringLiteral("的哪一张表?");
                        },
                        [family](AppContext& ctx, const std::vector<std::string>& chosen) {
                          // Declared before the run, which holds a pointer to it, so the window is
                          // destroyed after the run. With nothing chosen no window opens and the
                          // run gets a null pointer, but the core is still called and gives the
                          // answer.
                          std::optional<WaitWindow> wait;
                          if (!chosen.empty()) wait.emplace(deletionWaitText(), ctx.mainWindow);
                          model::RunContext run(ctx.installation, wait ? &*wait : nullptr);
                          return refusalOrDone(
                              ctx, "数据删除",
                              maintenance::deleteFromChosen(run, deletionFamily(family), chosen));
                        }};
  };
  static const std::vector<ChosenTables> rows = {
      clearing("deltabn", "delx"),
      clearing("deltabnzpx", "delxzp"),
      clearing("deltabnzpf", "delfzp"),
      deleting("del1tabn", "delx", "学校"),
      deleting("del1tabnzpx", "delxzp", "学校"),
      deleting("del1tabnzpf", "delfzp", "单位"),
  };
  return rows;
}

// The row names are also the family names passed to deletionFamily() above. The last two rows pick
// from the same list and share a record, but keep their code in different fields, combxxdm and
// combdist.
const std::vector<SchoolDeletionRow>& schoolDeletionRows() {
  static const std::vector<SchoolDeletionRow> rows = {
      {"delx",
       QStringLiteral("删除一所学校"),
       QStringLiteral("请选择删除哪一所学校："),
       {QStringLiteral("删除此校基表中的全部数据,保留中职基11学校代码表"),
        QStringLiteral("删除此校基表、中职基11学校代码表中的全部数据"),
        QStringLiteral("选定基表数据删除")},
       model::PickList::Schools,
       "xxflag1",
       "combxxdm",
       10},
      {"delxzp",
       QStringLiteral("删除一所学校"),
       QStringLiteral("请选择删除哪一所学校："),
       {QStringLiteral("删除此校基表中的全部数据,保留职技培训基11学校代码表"),
        QStringLiteral("删除此校基表、职技培训基11学校代码表中的全部数据"),
        QStringLiteral("选定基表数据删除")},
       model::PickList::TrainingUnits,
       "xxflagzp1",
       "combxxdm",
       12},
      {"delfzp",
       QStringLiteral("删除一个单位"),
       QStringLiteral("请选择删除哪一个单位："),
       {QStringLiteral("删除此单位基表中的全部数据,保留职技培训综11基表单位代码表"),
        QStringLiteral("删除此单位基表、职技培训综11基表单位代码表中的全部数据"),
        QStringLiteral("选定基表数据删除")},
       model::PickList::TrainingUnits,
       "xxflagzp1",
       "combdist",
       12},
  };
  return rows;
}

}  // namespace

// The lambdas capture rows by reference and run long after these loops end. That holds because the
// loop variables are references into static tables; looping over copies would leave the lambdas
// dangling. Names added with addAction() also receive the invocation, which their screens need for
// the arguments.
void registerMaintenance(Registry& r) {
  registerTableViewers(r);
  for (const ReplaceRow& row : replaceRows())
    r.add(row.name.toStdString(), [&row](AppContext& ctx) {
      showScreen(ctx, new CodeReplaceScreen(ctx, row), Frame::CaptionOnly);
    });
  for (const ChosenTables& c : chosenTables())
    r.add(c.name.toStdString(), [&c](AppContext& ctx) {
      showScreen(ctx, new ChosenTablesScreen(ctx, c), Frame::CaptionOnly);
    });
  for (const SchoolDeletionRow& row : schoolDeletionRows())
    r.addAction(row.name.toStdString(), [&row](AppContext& ctx, const Invocation& how) {
      showScreen(ctx, new SchoolDeletionScreen(ctx, row, how), Frame::CaptionOnly);
    });
  r.add("repx10js",
        [](AppContext& ctx) { showScreen(ctx, new IncomingCodeScreen(ctx), Frame::CaptionOnly); });
  // One class serves this name and the next; the flag alone tells the database (false) from an
  // incoming folder (true).
  r.add("repx10pl", [](AppContext& ctx) {
    showScreen(ctx, new PrefixReplaceScreen(ctx, false), Frame::CaptionOnly);
  });
  r.add("repx10pljs", [](AppContext& ctx) {
    showScreen(ctx, new PrefixReplaceScreen(ctx, true), Frame::CaptionOnly);
  });
  // The row is kept by reference here too, so headerCopyRows() must hand out rows that last as
  // long as the registry.
  for (const HeaderCopyRow& row : headerCopyRows())
    r.add(row.chooser.toStdString(), [&row](AppContext& ctx) {
      showScreen(ctx, new HeaderChooser(ctx, row), Frame::CaptionOnly);
    });
  r.add("delsdxzpx",
        [](AppContext& ctx) { showScreen(ctx, new AreaChoiceScreen(ctx), Frame::CaptionOnly); });
  // Runs the detection without opening the report; zzddm below opens the report without detecting
  // anew, so by itself it shows the last one stored.
  r.add("chkzzddm", [](AppContext& ctx) { detectRedundant(ctx); });
  r.add("zzddm", [](AppContext& ctx) {
    showScreen(ctx, new RedundantCodesScreen(ctx), Frame::CaptionOnly, Size::Workspace);
  });
  for (const Confirmation& c : confirmations())
    r.addAction(c.name.toStdString(), [&c](AppContext& ctx, const Invocation& how) {
      showScreen(ctx, new ConfirmScreen(ctx, c, how), Frame::CaptionOnly);
    });
}

}  // namespace velm::app
