/*
 * Puts up the folder screens for sending, receiving, exporting and importing tables, and carries
 * out the chosen work. One descriptor table drives it: registration turns each row into a menu
 * action, and the row's kind decides the screen's look and the branch that accept() takes. Work
 * passes a level gate where its kind has one, then a folder check, then the core call, which talks
 * to the user through an ExchangeHost. The menu lock stays on while a screen is open, so paths
 * that end here release it themselves. Pre-upload questions come before some send screens and can
 * run checks first.
 */
#include "app/exchange/exchange_screens.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>

#include "app/shell/main_window.h"
#include "app/spreadsheet/header_run.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/dialogs.h"
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "app/ui/selection_buffer.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "core/aggregate/definition.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/base/trash.h"
#include "core/checks/programs.h"
#include "core/exchange/append.h"
#include "core/exchange/department.h"
#include "core/exchange/last_folder.h"
#include "core/exchange/receive.h"
#include "core/exchange/send.h"
#include "core/model/done_words.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/spreadsheet/base_import.h"
#include "core/spreadsheet/header_export.h"
#include "core/spreadsheet/plain_export.h"
#include "core/spreadsheet/report_export.h"
#include "core/training/check_runs.h"
#include "core/transcribe/base_tables.h"
#include "core/transcribe/members.h"

namespace velm::app {

namespace {

const char* const kReceiving = "正在进行数据接收，请稍候。。。";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Desktop services

ExchangeHost::~ExchangeHost() {
  // A window still standing here outlives the host: it is not deleted at once but handed to a
  // timer, so the closing text can be read after the run has returned.
  if (window_) {
    // The last notice stays a moment, then goes by itself; one that names where the files went
    // stays long enough to be read.
    WaitWindow* w = window_;
    // The line break is the sign of a text that names a folder, as send() and showExportEnd()
    // build it: "done" plus a files line stays 4000 ms, a bare "完成！" 1500 ms. The window is the
    // timer's context object, so if it is destroyed earlier, with its parent for example, the
    // timer does nothing.
    QTimer::singleShot(w->text().contains(QLatin1Char('\n')) ? 4000 : 1500, w,
                       &QObject::deleteLater);
  }
}

// The wait window goes first, so that it does not stand beside the question. No is the preset
// button, and every answer other than Yes or No counts as Cancel.
exchange::Host::Answer ExchangeHost::askYesNoCancel(const std::string& question) {
  delete window_;
  switch (ctx_.dialogs.question(fromUtf8(question), Buttons::YesNoCancel, app::Answer::No)) {
    case app::Answer::Yes:
      return Answer::Yes;
    case app::Answer::No:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

// Takes the wait window down like the three-way question. Only an explicit Yes gives true; No is
// preset.
bool ExchangeHost::askYesNo(const std::string& question) {
  delete window_;
  return ctx_.dialogs.question(fromUtf8(question), Buttons::YesNo, app::Answer::No) ==
         app::Answer::Yes;
}

// Only Ok gives true. Cancel is preset here, so a hasty Enter does not let the work go on.
bool ExchangeHost::askOkCancel(const std::string& question) {
  delete window_;
  return ctx_.dialogs.question(fromUtf8(question), Buttons::OkCancel, app::Answer::Cancel) ==
         app::Answer::Ok;
}

void ExchangeHost::notice(const std::string& text) {
  delete window_;
  ctx_.dialogs.information(fromUtf8(text));
}

// Returns false when the file could not be moved, which tells the caller that the old file is not
// in the trash. The notice is held to one per host, and send() and the exports each make a host of
// their own for a run.
bool ExchangeHost::moveToTrash(const exchange::fs::path& p) {
  if (trash::moveToTrash(p)) return true;
  // The replacement goes on; the user hears of it once per run.
  if (!toldNoTrash_) {
    // Set before the box is shown, so the notice counts as given from the moment it opens.
    toldNoTrash_ = true;
    ctx_.dialogs.information(fromUtf8(trash::kNoTrash));
  }
  return false;
}

// An unknown volume gives nullopt and not zero, so a caller can tell "cannot say" from "full".
// Without the validity check Qt's -1 for an invalid volume would turn into a huge unsigned number.
std::optional<std::uint64_t> ExchangeHost::freeSpace(const exchange::fs::path& folder) {
  QStorageInfo info(QString::fromStdString(folder.string()));
  if (!info.isValid()) return std::nullopt;
  return static_cast<std::uint64_t>(info.bytesAvailable());
}

// Replaces the standing text, so a host shows one wait window at a time. The bar is hidden because
// only a text is passed, with no progress to count.
void ExchangeHost::wait(const std::string& text) {
  delete window_;
  window_ = new WaitWindow(fromUtf8(text), ctx_.mainWindow);
  window_->bar()->hide();
}

// ---------------------------------------------------------------------------------------------
// Descriptors

namespace {

// The entries of a single-table export's list: the base tables of the one-table receive, the
// base transcription tables, the summary tables or the summary transcription tables.
std::vector<const char*> singleTableEntries(const std::string& list,
                                            const std::vector<FolderScreenDesc>& screens) {
  static std::deque<std::string> texts;  // the entries' storage, for the program's life
  std::vector<const char*> out;
  // The list keeps bare char pointers, so the strings behind them must not move. A deque leaves
  // its elements in place on push_back; a vector would relocate them and leave the earlier
  // pointers dangling.
  auto add = [&](std::string t) {
    texts.push_back(std::move(t));
    out.push_back(texts.back().c_str());
  };
  // The "base" list is taken over from the recej1 descriptor, so the one-table receive and the
  // one-table export offer the same entries. The other lists are built from their catalogues, and
  // an unknown list name gives an empty result.
  if (list == "base") {
    for (const FolderScreenDesc& d : screens)
      if (d.name == std::string("recej1")) out = d.entries;
  } else if (list == "basegl") {
    for (const transcribe::BaseTable& b : transcribe::baseTables()) add(b.listEntry());
  } else if (list == "summary") {
    for (const aggregate::Definition& d : aggregate::definitionList("summaries"))
      add(aggregate::listEntry(d));
  } else if (list == "summarygl") {
    for (const transcribe::Member& m : transcribe::members()) add(transcribe::listEntry(m));
  }
  return out;
}

}  // namespace

// Built once, in two stages, and never changed afterwards: registration keeps pointers to the
// elements, so a later push_back would break the menu actions. In a row the first text is the
// action's name and the third is the key into the catalogue of its kind. They may differ: recej
// looks up "school", recewtj looks up "recwtj".
const std::vector<FolderScreenDesc>& folderScreens() {
  static const std::vector<FolderScreenDesc> all = {
      {"sendzjj", FolderKind::SendSet, "sendzjj", "上报学校基表：", {}},
      {"sendzpxj", FolderKind::SendSet, "sendzpxj", "上报学校基表：", {}},
      {"sendzpfj", FolderKind::SendSet, "sendzpfj", "上报县级基表：", {}},
      {"sendtabn", FolderKind::SendList, "sendtabn", "上报", {}},
      {"sendtabnzp", FolderKind::SendList, "sendtabnzp", "上报", {}},
      {"sendtabnfzp", FolderKind::SendList, "sendtabnfzp", "上报", {}},
      {"sendzjz", FolderKind::SendWhole, "sendzjz", "上报全部综表：", {}},
      {"sendzpz", FolderKind::SendWhole, "sendzpz", "上报全部综表：", {}},
      {"sendglzjj", FolderKind::SendWhole, "sendglzjj", "上报全部基表过录表：", {}},
      {"sendglzjz", FolderKind::SendWhole, "sendglzjz", "上报全部综表过录表：", {}},
      {"sendglzpxj", FolderKind::SendWhole, "sendglzpxj", "上报全部基表过录表：", {}},
      {"sendglzpz", FolderKind::SendWhole, "sendglzpz", "上报全部综表过录表：", {}},
      {"convzpz",
       FolderKind::SendWhole,
       "convzpz",
       "学校基表汇出的综表转换成县级基表并上报",
       {},
       "报表转换"},
      {"sd1xxjdm", FolderKind::SendDepartment, "sd1xxjdm", "县级主管代码上报", {}},
      {"sd1xxjdmzp", FolderKind::SendDepartment, "sd1xxjdmzp", "县级主管代码上报", {}},
      {"recej", FolderKind::ReceiveAll, "school", "接收全部基表", {}},
      {"recejzp", FolderKind::ReceiveAll, "zpxj", "接收全部基表", {}},
      {"recefzp", FolderKind::ReceiveAll, "zpfj", "接收全部基表", {}},
      {"recej1",
       FolderKind::ReceiveOne,
       "school",
       "接收基表",
       {"zjj11   基本情况", "zjj21   分专业学生数", "zjj22   在校学生分年龄情况",
        "zjj231  学生变动情况", "zjj232  学生休退学的主要原因", "zjj24   在校学生中其他情况",
        "zjj25   培训学生情况", "zjj26   外国留学生情况", "zjj31   教职工情况",
        "zjj32   专任教师、聘请校外教师岗位分类情况", "zjj33   专任教师、聘请校外教师学历情况",
        "zjj34   专任教师分年龄情况", "zjj35   分科专任教师数", "zjj36   专任教师变动情况  ",
        "zjj37   教职工中其他情况", "zjj411  资产情况", "zjj412  资产情况", "zjj42   校舍情况",
        "zjj91   补充资料"}},
      {"recej1zp",
       FolderKind::ReceiveOne,
       "zpxj",
       "接收基表",
       {"zpxj11   基本情况", "zpxj21   学生及教职工情况", "zpxj31   资产情况"}},
      {"recef1zp",
       FolderKind::ReceiveOne,
       "zpfj",
       "接收基表",
       {"zpfj11   基本情况", "zpfj21   学生及教职工情况", "zpfj31   资产情况"}},
      {"recewtj", FolderKind::Unconditional, "recwtj", "无条件接收全部基表", {}},
      {"recwtjdf", FolderKind::Unconditional, "recwtjdf", "无条件接收地方所属学校全部基表", {}},
      {"recewtjzpx", FolderKind::Unconditional, "recwtjzpx", "无条件接收全部基表", {}},
      {"recewtjzpf", FolderKind::Unconditional, "recwtjzpf", "无条件接收全部县级基表", {}},
      {"rececd", FolderKind::Department, "recxxjdm", "", {}},
      {"rececdzp", FolderKind::Department, "recxxjdmzp", "", {}},
      {"excelxxerr", FolderKind::CheckMessages, "", "将数据校验信息传送到EXCEL", {}},
  };
  // The first stage is passed to singleTableEntries() as an argument because this list is still
  // being built; calling folderScreens() from in here would re-enter its own initialisation. The
  // rows hold c_str() pointers into the export and import catalogues, so those strings must stay
  // put as long as the list is in use.
  static const std::vector<FolderScreenDesc> withExports = [] {
    std::vector<FolderScreenDesc> v = all;
    for (const spreadsheet::PlainExport& e : spreadsheet::plainExports())
      v.push_back({e.name.c_str(), FolderKind::PlainExport, e.name.c_str(), e.line.c_str(), {}});
    for (const spreadsheet::HeaderExport& e : spreadsheet::headerExports()) {
      // An export without a single-table list writes by headers and needs no choice; one with a
      // list becomes SingleExport and gets the drop list. A null caption makes the constructor
      // fall back to its general export title.
      if (e.single.empty())
        v.push_back({e.name.c_str(),
                     FolderKind::HeaderExport,
                     e.name.c_str(),
                     e.line.c_str(),
                     {},
                     e.printBatch.empty() ? nullptr : "数据传送到EXCEL并打印"});
      else
        v.push_back({e.name.c_str(), FolderKind::SingleExport, e.name.c_str(), e.line.c_str(),
                     singleTableEntries(e.single, all), "单表数据传送到EXCEL"});
    }
    // The action is named by allScreen while the lookup key is the import's name, so the two must
    // not be swapped.
    for (const spreadsheet::BaseImport& i : spreadsheet::baseImports())
      v.push_back({i.allScreen.c_str(),
                   FolderKind::Import,
                   i.name.c_str(),
                   "将全部基表的EXCEL文件(不带表头)装入数据库",
                   {},
                   "从EXCEL文件装入数据库"});
    return v;
  }();
  return withExports;
}

// ---------------------------------------------------------------------------------------------
// The folder screen

namespace {

// These are the kinds whose set key is looked up with setOf(). A new sending kind has to be added
// here, or accept() would take it for a receive.
bool sending(FolderKind k) {
  return k == FolderKind::SendSet || k == FolderKind::SendList || k == FolderKind::SendWhole ||
         k == FolderKind::SendDepartment;
}

// CheckMessages belongs here for its title, folder and layout, although it has no entry in the
// export catalogues and is branched off early in exportWorkbooks().
bool exporting(FolderKind k) {
  return k == FolderKind::PlainExport || k == FolderKind::HeaderExport ||
         k == FolderKind::SingleExport || k == FolderKind::CheckMessages;
}

// Meant for sending kinds only; the set key of the others belongs to other catalogues.
const exchange::SendSet& setOf(const FolderScreenDesc& d) { return exchange::sendSet(d.set); }

// A screen that some levels may not use says so as it is asked for, before it asks for a
// folder; the same gate stays at OK.
bool passesLevelGate(AppContext& ctx, const FolderScreenDesc& d) {
  // An empty refusal means allowed, and kinds without a gate pass untouched. The box follows the
  // source: a send refusal is told as information, a header export refusal as a warning, the same
  // way accept() and exportWorkbooks() tell them.
  std::string refusal;
  bool notice = true;
  const bool ran = runOperation(ctx, [&](Operation&) {
    if (sending(d.kind)) {
      refusal = exchange::levelRefusal(ctx.installation, setOf(d));
    } else if (d.kind == FolderKind::HeaderExport || d.kind == FolderKind::SingleExport) {
      if (std::optional<std::string> r =
              spreadsheet::headerGate(ctx.installation, spreadsheet::headerExport(d.set))) {
        refusal = *r;
        notice = false;
      }
    }
  });
  // A gate that could not be evaluated counts as closed: the screen does not open.
  if (!ran) return false;
  if (refusal.empty()) return true;
  if (notice)
    ctx.dialogs.information(fromUtf8(refusal));
  else
    ctx.dialogs.warning(fromUtf8(refusal));
  return false;
}

// Three folders are remembered separately. Import shares the spreadsheet folder with the exports,
// so a folder just exported to is offered again when loading; whatever is neither spreadsheet work
// nor sending counts as incoming.
exchange::FolderUse useOf(FolderKind k) {
  return exporting(k) || k == FolderKind::Import ? exchange::FolderUse::Spreadsheets
         : sending(k)                            ? exchange::FolderUse::Outgoing
                                                 : exchange::FolderUse::Incoming;
}

}  // namespace

// Makes the common widgets first, then lets the kind's core call set the line and stored flags,
// and only then fills the layout, since the order of folder row and line depends on the kind.
FolderScreen::FolderScreen(AppContext& ctx, const FolderScreenDesc& desc,
                           const std::vector<std::string>& args, QWidget* parent)
    : Screen(parent), ctx_(ctx), desc_(desc) {
  // Both flags are false for receives and for Import. A receive thus gets the title "数据接收", while
  // Import is told apart by the caption in its descriptor.
  const bool out = sending(desc.kind);
  const bool toSheets = exporting(desc.kind);
  setWindowTitle(desc.caption ? QString::fromUtf8(desc.caption)
                 : toSheets   ? QStringLiteral("数据传送到EXCEL")
                 : out        ? QStringLiteral("数据上报")
                              : QStringLiteral("数据接收"));
  setWindowIcon(loadIcon(ctx.installation, toSheets || desc.kind == FolderKind::Import
                                               ? QStringLiteral("graphics\\graph07.ico")
                                               : QStringLiteral("graphics\\graph03.ico")));
  folder_ = new QLineEdit(this);
  folder_->setText(fromUtf8(exchange::lastFolder(ctx.installation, useOf(desc.kind))));
  browse_ = new QPushButton(QStringLiteral("浏览..."), this);
  buttons_ = okBackRow(this);
  line_ = new QLabel(QString::fromUtf8(desc.line), this);
  line_->setWordWrap(true);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(toSheets ? QStringLiteral("数据传送到：")
                                  : out    ? QStringLiteral("数据存放到：")
                                           : QStringLiteral("数据来源："),
                                  this));
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse_);
  auto* layout = new QVBoxLayout(this);

  // The result is not acted on: if this work fails the screen opens all the same, and the line
  // shows the descriptor's text unless it was already replaced.
  bool opened = runOperation(ctx_, [&](Operation&) {
    const model::Installation& inst = ctx_.installation;
    switch (desc.kind) {
      case FolderKind::SendSet:
      case FolderKind::SendList:
        // An empty answer keeps the descriptor's line; a text from the core replaces it.
        if (std::string l = exchange::openSend(inst, setOf(desc)); !l.empty())
          line_->setText(fromUtf8(l));
        // send() takes its tables from the stored selection and not from the list widget, so a
        // selection left over from an earlier visit has to be emptied here. It is emptied again in
        // goBack() and after the send.
        if (desc.kind == FolderKind::SendList) exchange::saveSelection(inst, {});
        break;
      case FolderKind::ReceiveAll:
      case FolderKind::ReceiveOne:
        if (std::string l = exchange::receiveLine(inst, exchange::receiveVariant(desc.set),
                                                  desc.kind == FolderKind::ReceiveOne);
            !l.empty())
          line_->setText(fromUtf8(l));
        break;
      case FolderKind::Department: {
        // The menu item may pass the table and its word; missing arguments fall back one by one.
        // With none given the title reads "主管代码(xxjdm)数据接收" and the line "接收主管代码(xxjdm)".
        deptTable_ = args.size() > 0 ? fromUtf8(args[0]) : QStringLiteral("xxjdm");
        deptWord_ = args.size() > 1 ? fromUtf8(args[1]) : QStringLiteral("主管代码");
        // receive() reads the table back from this flag record, choosing it by the same test on
        // the name. Both places must agree, or the receive would look at the other record.
        model::writeFlags(inst, desc.name == std::string("rececd") ? "xxflag1" : "xxflagzp1",
                          {{"sendtab", text::fromUtf8(toUtf8(deptTable_))},
                           {"sendname", text::fromUtf8(toUtf8(deptWord_))}});
        setWindowTitle(deptWord_ + "(" + deptTable_ + QStringLiteral(")数据接收"));
        line_->setText(QStringLiteral("接收") + deptWord_ + "(" + deptTable_ + ")");
        break;
      }
      case FolderKind::PlainExport:
        line_->setText(
            fromUtf8(spreadsheet::openPlainExport(inst, spreadsheet::plainExport(desc.set))));
        break;
      case FolderKind::Import:
        line_->setText(
            fromUtf8(spreadsheet::importLine(inst, spreadsheet::baseImport(desc.set), false)));
        break;
      default:
        break;
    }
  });
  (void)opened;

  if (desc.kind == FolderKind::SendList) {
    select_ = new MultiSelectList(QStringLiteral("请选择要上报哪些表："), this);
    QStringList codes;
    for (const std::string& c : setOf(desc).list) codes << fromUtf8(c);
    select_->setItems(codes);
    layout->addWidget(select_);
    followSelection(ctx_, select_);
  }
  if (desc.kind == FolderKind::ReceiveOne || desc.kind == FolderKind::SingleExport) {
    layout->addWidget(new QLabel(desc.kind == FolderKind::SingleExport
                                     ? fromUtf8(spreadsheet::headerExport(desc.set).prompt)
                                     : QStringLiteral("请选择要接收哪一张基表的数据："),
                                 this));
    choice_ = new DropList(this);
    for (const char* e : desc.entries) choice_->addItem(QString::fromUtf8(e));
    // Nothing is preselected, so a table is never taken by default. receive() and
    // exportWorkbooks() read index -1 as "no table chosen" and say so.
    choice_->setCurrentIndex(-1);
    layout->addWidget(choice_);
  }
  // The order of the two parts tells the direction: sending puts the line above the folder, the
  // receives, the import and the other exports put the folder first.
  if (desc.kind == FolderKind::CheckMessages) {
    // The work named large above the folder; the warning in red.
    QFont f = line_->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    line_->setFont(f);
    line_->setAlignment(Qt::AlignCenter);
    layout->addWidget(line_);
    layout->addLayout(folderRow);
    auto* note = new QLabel(QStringLiteral("在按“确定”之前，用户应关闭所有打开的Excel表。"), this);
    note->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(note);
  } else if (toSheets) {
    layout->addLayout(folderRow);
    layout->addWidget(line_);
    if (desc.kind == FolderKind::HeaderExport && spreadsheet::headerExport(desc.set).withData)
      layout->addWidget(new QLabel(QStringLiteral("只传送打印有数据的综表"), this));
    layout->addWidget(
        new QLabel(QStringLiteral("在按“确定”之前，用户应关闭所有打开的Excel表。"), this));
    if (desc.kind != FolderKind::PlainExport) {
      layout->addWidget(new QLabel(QStringLiteral("在传送过程中,请不要对Excel表进行操作。"), this));
      layout->addWidget(new QLabel(QStringLiteral("按记录传送,速度较慢。"), this));
    }
  } else if (sending(desc.kind)) {
    layout->addWidget(line_);
    layout->addLayout(folderRow);
  } else {
    layout->addLayout(folderRow);
    layout->addWidget(line_);
    if (desc.kind == FolderKind::Import)
      layout->addWidget(
          new QLabel(QStringLiteral("在按“确定”之前，用户应关闭所有打开的Excel表。"), this));
  }
  layout->addSpacing(12);
  layout->addLayout(buttons_.layout);
  // Qt's tab order follows creation, and the drop list was made after the folder box and the
  // buttons. This puts the table choice before the folder, as on the screen.
  if (choice_) setTabOrder(choice_, folder_);

  connect(browse_, &QPushButton::clicked, this, [this] {
    // The dialog starts at a fixed place of the installation and not at the text in the box: "xls"
    // for exports and Import, "上报" for sending, "接收" for receiving.
    QString start =
        fromUtf8(ctx_.installation
                     .resolve(exporting(desc_.kind) || desc_.kind == FolderKind::Import ? "xls"
                              : sending(desc_.kind)                                     ? "上报"
                                                                                        : "接收")
                     .string());
    folder_->setText(ctx_.dialogs.chooseFolderForBox(QString(), start));
  });
  connect(buttons_.ok, &QPushButton::clicked, this, &FolderScreen::accept);
  // Enter in the folder box confirms, as the OK button does.
  connect(folder_, &QLineEdit::returnPressed, buttons_.ok, &QPushButton::click);
  connect(buttons_.back, &QPushButton::clicked, this, &FolderScreen::goBack);
  setMinimumWidth(desc.kind == FolderKind::SendList ? 560 : 520);
}

// Leaves without doing the work. A list screen's stored selection is dropped so that it cannot
// reach a later send, and the menu lock is released because no run follows that would do it.
void FolderScreen::goBack() {
  if (desc_.kind == FolderKind::SendList)
    runOperation(ctx_, [&](Operation&) { exchange::saveSelection(ctx_.installation, {}); });
  ctx_.lock.clear();
  closeScreen();
}

// False when the check itself failed or when it refused the folder. In both cases the screen stays
// open with its text, so the user can correct it.
bool FolderScreen::folderOk() {
  std::optional<std::string> refusal;
  bool ran = runOperation(ctx_, [&](Operation&) {
    refusal = exchange::checkFolder(ctx_.installation, toUtf8(folder_->text()));
  });
  if (!ran) return false;
  if (refusal) {
    ctx_.dialogs.warning(fromUtf8(*refusal));
    return false;
  }
  return true;
}

// Order matters: level gate, folder check, remembering the folder, then the work. Each return
// before the work leaves the screen and the lock as they are.
void FolderScreen::accept() {
  // A set that one level only may write refuses any other before the folder is looked at.
  if (sending(desc_.kind)) {
    std::string refusal;
    if (!runOperation(ctx_, [&](Operation&) {
          refusal = exchange::levelRefusal(ctx_.installation, setOf(desc_));
        }))
      return;
    if (!refusal.empty()) {
      ctx_.dialogs.information(fromUtf8(refusal));
      return;
    }
  }
  if (!folderOk()) return;
  // Remembered only after the check has passed, so a mistyped folder is not offered next time. The
  // text is kept as entered, under the use that the constructor reads.
  exchange::rememberFolder(ctx_.installation, useOf(desc_.kind), toUtf8(folder_->text()));
  // receive() takes whatever the tests before it leave over. A new kind that fits none of them
  // ends up there.
  if (exporting(desc_.kind))
    exportWorkbooks();
  else if (desc_.kind == FolderKind::Import)
    importWorkbooks();
  else if (sending(desc_.kind))
    send();
  else
    receive();
}

// Works in two phases: prepareSend() makes the plan while the screen is still open, so a refusal
// can be corrected there; writeSend() then carries the plan out.
void FolderScreen::send() {
  const model::Installation& inst = ctx_.installation;
  const exchange::SendSet& set = setOf(desc_);
  std::vector<std::string> chosen;
  if (desc_.kind == FolderKind::SendList) {
    bool ok = runOperation(ctx_, [&](Operation&) { chosen = exchange::readSelection(inst); });
    if (!ok) return;
    // An empty selection stops here because for a list screen the chosen tables are the whole
    // content of the send.
    if (chosen.empty()) {
      ctx_.dialogs.warning(QStringLiteral("请选择要上报的表！"));
      return;
    }
  }
  ExchangeHost host(ctx_);
  exchange::SendPlan plan;
  // A refusal here leaves the screen open, and with it the lock.
  std::optional<QString> failure;
  bool ok = true;
  try {
    // The host is passed already at this stage, so questions to the user can come up before
    // anything is planned. A throw becomes a shown text and ends the send with the screen still
    // open.
    plan = exchange::prepareSend(inst, set, toUtf8(folder_->text()), chosen, host);
  } catch (const std::exception& e) {
    ok = false;
    failure = fromUtf8(inst.shownFailure(e));
  }
  if (!ok) {
    ctx_.dialogs.warning(*failure);
    return;
  }
  if (!plan.refusal.empty()) {
    // The plan itself says which box suits its refusal; either way nothing is written.
    if (plan.refusalIsNotice)
      ctx_.dialogs.information(fromUtf8(plan.refusal));
    else
      ctx_.dialogs.warning(fromUtf8(plan.refusal));
    return;
  }
  // The list screen stays open while it writes; the others close first.
  QPointer<FolderScreen> self(this);
  if (desc_.kind != FolderKind::SendList) closeScreen();
  AppContext& ctx = ctx_;
  const bool list = desc_.kind == FolderKind::SendList;
  const bool askAll = desc_.kind != FolderKind::SendDepartment;
  runOperation(ctx, [&](Operation&) {
    // Only a completed write gets a closing text. It is given as a wait window and not as a box,
    // and since it holds a line break it remains for four seconds after the host has gone.
    if (exchange::writeSend(inst, plan, host, askAll) == exchange::SendEnd::Written)
      host.wait(plan.set->texts.done + "\n" +
                model::filesWrittenLine(inst, plan.items.size(), plan.folder));
  });
  // Runs whatever the outcome of the write: the selection is used up and the list screen closes.
  // The guarded pointer covers the case that the screen was destroyed during the write.
  if (list) {
    runOperation(ctx, [&](Operation&) { exchange::saveSelection(inst, {}); });
    if (self) self->closeScreen();
  }
  // Released last, so the menu stays locked for as long as files are being written.
  ctx.lock.clear();
}

// Gathers everything it needs from the widgets, closes the screen and then runs on local copies.
// Header and single-table exports go on in runHeaderWorkbooks(); plain ones run here.
void FolderScreen::exportWorkbooks() {
  const model::Installation& inst = ctx_.installation;
  if (desc_.kind == FolderKind::CheckMessages) {
    exportCheckMessages();
    return;
  }
  // The gate asked when the screen was opened is asked again at OK. Plain exports have no such
  // gate.
  if (desc_.kind != FolderKind::PlainExport) {
    std::optional<std::string> refusal;
    if (!runOperation(ctx_, [&](Operation&) {
          refusal = spreadsheet::headerGate(inst, spreadsheet::headerExport(desc_.set));
        }))
      return;
    if (refusal) {
      ctx_.dialogs.warning(fromUtf8(*refusal));
      return;
    }
  }
  const exchange::fs::path folder = exchange::resolveFolder(inst, toUtf8(folder_->text()));
  AppContext& ctx = ctx_;
  const FolderKind kind = desc_.kind;
  const std::string name = desc_.set;
  // The table of a single-table export: the entry's first six (base) or seven bytes, trimmed.
  std::string code;
  if (kind == FolderKind::SingleExport && choice_->currentIndex() >= 0) {
    const spreadsheet::HeaderExport& e = spreadsheet::headerExport(name);
    const bool base = e.single == "base" || e.single == "basegl";
    // The ASCII code stands at the start of the entry, so cutting by bytes does not touch the
    // Chinese caption. For a base list "zjj11   基本情况" gives the six bytes "zjj11 ", trimmed to
    // "zjj11", and "zjj231  学生变动情况" gives "zjj231". Summary lists take seven bytes.
    code =
        std::string(text::trim(text::byteRange(toUtf8(choice_->currentText()), 1, base ? 6 : 7)));
  }
  closeScreen();
  // With no choice made the code is still empty. The screen is closed by now, so the message
  // stands alone and the lock has to be released before returning.
  if (kind == FolderKind::SingleExport && code.empty()) {
    // The prefix test covers both "base" and "basegl"; the summary lists get the general wording.
    const bool base = spreadsheet::headerExport(name).single.rfind("base", 0) == 0;
    ctx.dialogs.information(base ? QStringLiteral("请选择基表！") : QStringLiteral("请选择表！"));
    ctx.lock.clear();
    return;
  }
  if (kind != FolderKind::PlainExport) {
    // A header export arrives with an empty code, a single-table export always with a table's
    // code, because the empty case has returned above.
    runHeaderWorkbooks(ctx, spreadsheet::headerExport(name), folder, code);
    return;
  }
  ExchangeHost host(ctx);
  std::string closing;
  std::size_t written = 0;
  bool cancelled = false;
  // If the operation fails, the results keep their starting values. The empty closing text then
  // suppresses the end message, as a cancelled run does.
  runOperation(ctx, [&](Operation&) {
    spreadsheet::PlainResult r =
        spreadsheet::runPlainExport(inst, spreadsheet::plainExport(name), folder, host);
    cancelled = r.cancelled;
    closing = r.closing();
    written = r.written.size();
  });
  if (!cancelled && !closing.empty()) showExportEnd(ctx, host, closing, written, folder);
  ctx.lock.clear();
}

// The files line is added only when something was written. "完成！" with 3 files becomes a two-line
// wait window that lasts four seconds once the host ends; with 0 files it is one line and lasts
// 1.5 seconds. Any other closing text waits for the user's click. The host must be the one of the
// run.
void showExportEnd(AppContext& ctx, ExchangeHost& host, const std::string& closing,
                   std::size_t written, const exchange::fs::path& folder) {
  const std::string where =
      written ? "\n" + model::filesWrittenLine(ctx.installation, written, folder) : "";
  // "完成！" stands a moment; the tables not written are told in a box.
  if (closing == "完成！")
    host.wait(closing + where);
  else
    ctx.dialogs.information(fromUtf8(closing + where));
}

void FolderScreen::exportCheckMessages() {
  const exchange::fs::path folder =
      exchange::resolveFolder(ctx_.installation, toUtf8(folder_->text()));
  AppContext& ctx = ctx_;
  closeScreen();
  bool written = false;
  {
    // The host has a block of its own, so its closing work is done before the menu is unlocked.
    ExchangeHost host(ctx);
    const bool ok = runOperation(ctx, [&](Operation&) {
      written = spreadsheet::exportCheckMessages(ctx.installation, folder, host);
    });
    // Both are needed: the operation went through and the export reports that it wrote. Otherwise
    // no success is claimed.
    if (ok && written) ctx.dialogs.information(QStringLiteral("完成！"));
  }
  ctx.lock.clear();
}

// Loads the workbooks as a report batch of one step. Name and folder are captured by value,
// because the step runs after the screen has closed.
void FolderScreen::importWorkbooks() {
  const exchange::fs::path folder =
      exchange::resolveFolder(ctx_.installation, toUtf8(folder_->text()));
  const std::string name = desc_.set;
  ReportBatch batch;
  batch.waitText = QStringLiteral("正在进行数据装入，请稍候。。。");
  batch.viewer = model::Viewer::Xxerr8;
  // Every row of the report is a table not loaded: it starts empty, without a title.
  batch.steps = {{QString(), [name, folder](model::RunContext& c) {
                    c.report().clear();
                    spreadsheet::importBaseTables(c, spreadsheet::baseImport(name), folder);
                  }}};
  AppContext& ctx = ctx_;
  closeScreen();
  runReportBatch(ctx, batch);
}

// Turns the kind into a batch of one step, closes the screen and runs the batch with its report
// viewer. The folder goes on as entered, without being resolved here as the import does.
void FolderScreen::receive() {
  const model::Installation& inst = ctx_.installation;
  std::string folder = toUtf8(folder_->text());
  std::string table;
  if (desc_.kind == FolderKind::ReceiveOne) {
    // Returns before the screen is closed, so the user can still pick a table and press OK again.
    if (choice_->currentIndex() < 0) {
      ctx_.dialogs.information(QStringLiteral("请选择表！"));
      return;
    }
    std::string entry = toUtf8(choice_->currentText());
    // Six bytes hold the longest code in the receive lists: "zjj231" and "zpxj11" fill them, while
    // "zjj11 " loses its blank in the trim.
    table = std::string(text::trim(text::byteRange(entry, 1, 6)));
    if (desc_.set == std::string("school"))
      runOperation(ctx_, [&](Operation&) {
        model::writeFlags(inst, "xxflag1", {{"combt1na", text::fromUtf8(entry)}});
      });
  }
  ReportBatch batch;
  batch.waitText = QString::fromUtf8(kReceiving);
  batch.viewer = model::Viewer::Xxerr4;
  const std::string set = desc_.set;
  switch (desc_.kind) {
    case FolderKind::ReceiveAll:
      batch.steps = {{QString(), [set, folder](model::RunContext& c) {
                        exchange::receiveAll(c, exchange::receiveVariant(set), folder);
                      }}};
      break;
    case FolderKind::ReceiveOne:
      batch.steps = {{QString(), [set, folder, table](model::RunContext& c) {
                        exchange::receiveOne(c, exchange::receiveVariant(set), table, folder);
                      }}};
      break;
    case FolderKind::Unconditional:
      // The unconditional receive shows its report in a different viewer; the other kinds keep the
      // one set above.
      batch.viewer = model::Viewer::Xxerr7;
      batch.steps = {{QString(), [set, folder](model::RunContext& c) {
                        exchange::receiveUnconditional(c, exchange::appendSet(set), folder);
                      }}};
      break;
    case FolderKind::Department: {
      // The table stored when the screen opened says what is received.
      std::string stored;
      runOperation(ctx_, [&](Operation&) {
        // Trimmed because the comparison below is exact and padding in the stored value would make
        // it fail.
        stored = std::string(text::trim(model::readFlag(
            inst, desc_.name == std::string("rececd") ? "xxflag1" : "xxflagzp1", "sendtab")));
      });
      if (stored == "xxjdm")
        batch.steps = {{QString(), [set, folder](model::RunContext& c) {
                          exchange::receiveDepartments(c, exchange::departmentSet(set), folder);
                        }}};
      break;
    }
    default:
      break;
  }
  AppContext& ctx = ctx_;
  closeScreen();
  runReportBatch(ctx, batch);
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

// One row describes a whole path: question, check run, report and the screen after it. The next
// screen must be named exactly as in folderScreens(), since its level gate is found by comparing
// names.
struct CheckQuestion {
  const char* name;  // the menu item's action
  const char* question;
  void (*checks)(checks::CheckRun&);  // the training check run, which writes its own title
  const char* report;                 // the report screen
  const char* goOn;                   // its go-on button
  const char* next;                   // the screen after it (and on No)
};

// Static because the registered actions keep pointers to these rows. The checks capture nothing,
// which is what lets them convert to plain function pointers.
const std::vector<CheckQuestion>& checkQuestions() {
  static const std::vector<CheckQuestion> all = {
      {"sendzpxjask", "上报前是否进行数据校验?",
       [](checks::CheckRun& r) { training::preUploadCheck(r, training::Variant::SchoolBase); },
       "sderrzpxj", "数据上报", "sendzpxj"},
      {"sendzpfjask", "上报前是否进行数据校验?",
       [](checks::CheckRun& r) { training::preUploadCheck(r, training::Variant::CountyBase); },
       "sderrzpfj", "数据上报", "sendzpfj"},
      {"convzpzask", "转换并上报前是否进行综表数据校验?",
       [](checks::CheckRun& r) { training::checkSummaries(r); }, "sderrzpz", "报表转换并上报",
       "convzpz"},
  };
  return all;
}

}  // namespace

void registerExchangeScreens(Registry& r) {
  for (const FolderScreenDesc& d : folderScreens()) {
    // The pointer stays good after the loop, since it leads to an element of the static list and
    // not to a copy.
    const FolderScreenDesc* desc = &d;
    r.addAction(d.name, [desc](AppContext& ctx, const Invocation& how) {
      // The gate comes before the screen is made. On refusal no screen exists whose closing could
      // release the lock, so it is cleared here.
      if (!passesLevelGate(ctx, *desc)) {
        ctx.lock.clear();
        return;
      }
      showScreen(ctx, new FolderScreen(ctx, *desc, how.args), Frame::CaptionOnly);
    });
  }
  for (const CheckQuestion& c : checkQuestions()) {
    const CheckQuestion* cq = &c;
    r.add(cq->report, [cq](AppContext& ctx) {
      // The reports before reporting upward share one verdict rule.
      ReportViewer::open(ctx, model::Viewer::Sderrzjj, {QString::fromUtf8(cq->goOn), cq->next});
    });
    // For convzpzask, No opens convzpz directly; Yes runs the summary checks and opens sderrzpz,
    // whose go-on button leads to convzpz. That screen asks its own gate again when it opens.
    r.add(cq->name, [cq](AppContext& ctx) {
      // The screen the question leads to answers its level gate before the question is asked.
      for (const FolderScreenDesc& d : folderScreens())
        if (d.name == std::string(cq->next) && !passesLevelGate(ctx, d)) {
          ctx.lock.clear();
          return;
        }
      app::Answer a = ctx.dialogs.question(QString::fromUtf8(cq->question), Buttons::YesNoCancel,
                                           app::Answer::No);
      // Leaves before the lock is set, so a cancelled question changes nothing.
      if (a == app::Answer::Cancel) return;
      // Set for both remaining answers, so the menu is locked through the checks as well as on the
      // screen that follows.
      ctx.lock.set();
      if (a == app::Answer::No) {
        Registry::instance().open(cq->next, ctx);
        return;
      }
      // The check run is built on the batch's own run context, so what the checks report lands in
      // that run.
      std::vector<BatchStep> steps{{QString(), [cq](model::RunContext& run) {
                                      checks::CheckRun cr(run);
                                      cq->checks(cr);
                                    }}};
      runSteps(ctx, QStringLiteral("graphics\\cccc.gif"),
               QStringLiteral("正在进行数据校验,请稍候..."), steps);
      Registry::instance().open(cq->report, ctx);
    });
  }
}

}  // namespace velm::app
