/*
 * Compares this year's figures with last year's data through screens opened by registry name, and
 * runs the report programs of the same menu. registerHistory() ties the names to their openers: an
 * ask entry puts the last-year question, writes the comparison table and shows it in a grid, and
 * the grid's export button opens the export screen by its registered name. The threshold and
 * grouping screens keep their choices in the flag2 and flag1 records, where the report code can
 * read them. The menu lock in AppContext runs through all of this, so a path that ends the work
 * has to clear it. Handlers that close their screen first take what they still need into locals
 * and work from those afterwards.
 */
#include "app/history/history_screens.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/exchange/exchange_screens.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/printing.h"
#include "app/ui/record_grid.h"
#include "app/ui/record_grid_model.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "app/ui/widget_text.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/exchange/last_folder.h"
#include "core/history/basic_list.h"
#include "core/history/basic_list_export.h"
#include "core/history/completeness.h"
#include "core/history/listing.h"
#include "core/history/listing_export.h"
#include "core/history/school_count.h"
#include "core/history/threshold_report.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/print/list_layout.h"
#include "core/print/listing.h"

namespace velm::app {

namespace {

// The question names the installation's own last-year folder, so the user knows where to copy.
QString lastYearQuestion(const AppContext& ctx) {
  return QStringLiteral("是否已将上年数据拷贝到[") +
         fromUtf8(ctx.installation.location("上年数据")) + QStringLiteral("]目录中?");
}
const QString kLastYearWait = QStringLiteral("正在进行与上年数据核查，请稍候。。。");

// The object name gives code a fixed handle on the button that does not change with the caption.
// Qt turns autoDefault on by itself just for buttons inside a dialog, so it is set here to let
// Enter press the focused button on these screens too.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(true);
  return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* b : buttons) {
    row->addWidget(b);
    row->addSpacing(24);
  }
  row->addStretch();
  return row;
}

// A report program run from a menu: the item's picture while it writes the report; the menu
// item opens the viewer that follows.
ActionOpener reportProgram(void (*program)(model::RunContext&)) {
  // The returned opener holds the function pointer by value, so it stays usable after
  // reportProgram() has returned. A menu item without a picture passes an empty QString; otherwise
  // the name is put under the graphics folder, so "a.gif" becomes "graphics\a.gif".
  return [program](AppContext& ctx, const Invocation& how) {
    const QString picture =
        how.picture.empty() ? QString()
                            : QStringLiteral("graphics\\") + QString::fromStdString(how.picture);
    runSteps(ctx, picture, QString(),
             {{QString(), [program](model::RunContext& run) { program(run); }}});
  };
}

}  // namespace

// One entry describes a whole chain: question, listing and export. The vector is a function-local
// static, so its elements keep their addresses for the life of the program; registerHistory()
// relies on that, as its openers hold references to them.
const std::vector<ListingScreenDesc>& listingScreens() {
  static const std::vector<ListingScreenDesc> all = {
      {"sndzzz", "sndzzz", "excelsndzzz", "中职与上年数据对照", "将上年对照结果信息传送到EXCEL",
       "chkzzhis1ask", "school", ""},
      {"sndzzpf", "sndzzpf", "excelsndzzpf", "职培与上年数据对照", "将上年对照结果信息传送到EXCEL",
       "chkzpfhis1ask", "training", "graphics\\duizhao.gif"},
  };
  return all;
}

// ---------------------------------------------------------------------------------------------
// The listing

ListingScreen::ListingScreen(AppContext& ctx, const ListingScreenDesc& desc)
    : ctx_(ctx), desc_(desc), layout_(print::findLayout("p" + std::string(desc.table))) {
  // The layout is named after the table with a "p" in front, so table sndzzz needs layout psndzzz.
  // A missing layout stops the constructor here, before the table is opened, rather than later
  // when the user prints.
  if (!layout_) throw Error("报表格式 p" + std::string(desc.table) + " 不存在");
  setWindowTitle(QStringLiteral("报告"));
  setObjectName(QString::fromLatin1(desc.name));
  view_.open(ctx.installation, desc.table);
  // The row list has to be filled before attach() below, which hands it to the grid model together
  // with the table and the buffer.
  view_.rows() = view_.table().live();
  std::vector<GridColumn> columns;
  const dbf::Structure& s = view_.table().structure();
  for (int i = 0; i < s.fieldCount(); ++i) {
    GridColumn c;
    c.field = s.field(i).name;
    // Field names come from the table as GBK bytes: the raw name stays the key of the column,
    // while the header shows it converted.
    c.header = fromGbk(s.field(i).name);
    // Eight pixels for each character plus 12 for the margins, held between 60 and 320. A field of
    // width 10 gets 92, one of width 4 would get 44 and is raised to 60, and one of width 50 would
    // get 412 and is cut to 320.
    c.width = std::max(60, std::min(320, s.field(i).width * 8 + 12));
    if (s.field(i).type == 'N') c.input = InputKind::Number;
    columns.push_back(std::move(c));
  }
  grid_ = new RecordGrid(std::move(columns), this);
  grid_->setObjectName(QStringLiteral("grid"));
  grid_->gridModel()->attach(&view_.table(), &view_.buffer(), view_.rows());
  QPushButton* print = button(this, QStringLiteral("打印(&P)"), "print");
  QPushButton* exportButton = button(this, QStringLiteral("结果转EXCEL(&T)"), "export");
  QPushButton* quit = button(this, QStringLiteral("退出(&X)"), "quit");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttonRow({print, exportButton, quit}));
  connect(print, &QPushButton::clicked, this, &ListingScreen::print);
  connect(exportButton, &QPushButton::clicked, this, &ListingScreen::exportIt);
  connect(quit, &QPushButton::clicked, this, &ListingScreen::leave);
  setFocusProxy(grid_);
}

ListingScreen::~ListingScreen() {
  // Covers a screen destroyed without going through leave() or exportIt(), which discard the view
  // themselves before closing.
  if (view_.isOpen()) view_.discard();
}

// The common first step of print, export and quit. When it returns false the caller stops at once,
// so the listing stays open with the user's edits. Called other than from a signal, sender() is
// null and the focus stays where it is.
bool ListingScreen::commit() {
  // The focus goes to the button first, so a cell still open is committed into the buffer.
  if (auto* b = qobject_cast<QWidget*>(sender())) b->setFocus();
  return view_.commit(ctx_.dialogs);
}

void ListingScreen::print() {
  if (!commit()) return;
  // The listing as it stands through its layout (the field names over the fields side by side
  // at their widths), without the layout's caption line.
  print::Listing l = print::listingOf(*layout_, view_.table());
  l.caption.clear();
  printListing(ctx_, l);
}

void ListingScreen::exportIt() {
  if (!commit()) return;
  AppContext& ctx = ctx_;
  // The name is copied into a local because it is needed after closeScreen(), when this screen's
  // members should no longer be touched.
  const std::string next = desc_.exportName;
  // The view is given up before the export screen opens, so the listing no longer holds the table
  // that the export works on. The commit above comes first so that edits are not dropped with the
  // buffer.
  view_.discard();
  closeScreen();
  // The lock goes on to the export screen, whose end clears it.
  Registry::instance().open(next, ctx);
}

void ListingScreen::leave() {
  if (!commit()) return;
  AppContext& ctx = ctx_;
  view_.discard();
  closeScreen();
  // Leaving ends the chain, so the lock is cleared here, unlike in exportIt(), which passes it on.
  ctx.lock.clear();
}

void openListingScreen(AppContext& ctx, const ListingScreenDesc& desc) {
  showScreen(ctx, new ListingScreen(ctx, desc), Frame::CaptionOnly, Size::Workspace);
}

// ---------------------------------------------------------------------------------------------
// The export

ListingExportScreen::ListingExportScreen(AppContext& ctx, const ListingScreenDesc& desc)
    : ctx_(ctx), desc_(desc) {
  setWindowTitle(QStringLiteral("数据传送到EXCEL"));
  setObjectName(QString::fromLatin1(desc.exportName));
  auto* heading = new QLabel(fromUtf8(desc.heading), this);
  QFont f = heading->font();
  f.setPointSize(f.pointSize() + 4);
  f.setBold(true);
  heading->setFont(f);
  heading->setAlignment(Qt::AlignCenter);
  auto* label = new QLabel(QStringLiteral("数据传送到："), this);
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("folder"));
  folder_->setMinimumWidth(360);
  // The box starts with the folder remembered for spreadsheets, the same use under which confirm()
  // stores it.
  folder_->setText(
      fromUtf8(exchange::lastFolder(ctx.installation, exchange::FolderUse::Spreadsheets)));
  label->setBuddy(folder_);
  QPushButton* browse = button(this, QStringLiteral("浏览..."), "browse");
  auto* notice = new QLabel(QStringLiteral("在按“确定”之前，用户应关闭所有打开的Excel表。"), this);
  QPushButton* ok = button(this, QStringLiteral("确定(&Y)"), "ok");
  QPushButton* back = button(this, QStringLiteral("返回(&R)"), "back");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(14);
  layout->addWidget(heading);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(folder_, 1);
  row->addWidget(browse);
  layout->addLayout(row);
  layout->addWidget(notice);
  layout->addLayout(buttonRow({ok, back}));
  connect(browse, &QPushButton::clicked, this, &ListingExportScreen::browse);
  connect(ok, &QPushButton::clicked, this, &ListingExportScreen::confirm);
  // Enter in the folder box confirms, as the OK button does.
  connect(folder_, &QLineEdit::returnPressed, ok, &QPushButton::click);
  connect(back, &QPushButton::clicked, this, &ListingExportScreen::back);
  setFocusProxy(folder_);
}

void ListingExportScreen::browse() {
  // The dialog starts at the installation's xls folder, whatever the box holds at the moment.
  const QString start = QString::fromStdString(ctx_.installation.resolve("xls").string());
  QString chosen = ctx_.dialogs.chooseFolder(QStringLiteral("数据传送到"), start);
  // A chosen folder gets a closing slash if it has none: "D:/out" becomes "D:/out/", while "D:/"
  // stays as it is.
  if (!chosen.isEmpty() && !chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
  folder_->setText(chosen);
}

void ListingExportScreen::confirm() {
  const std::string folderText = toUtf8(folder_->text());
  // checkFolder() returns the text of a problem, or nothing when the folder will do. After a
  // problem the screen stays open with the typed text, and the folder is not remembered.
  if (std::optional<std::string> problem = exchange::checkFolder(ctx_.installation, folderText)) {
    ctx_.dialogs.warning(fromUtf8(*problem));
    return;
  }
  exchange::rememberFolder(ctx_.installation, exchange::FolderUse::Spreadsheets, folderText);
  // From here on the work uses these locals and folderText, because the screen is closed before
  // the export runs.
  AppContext& ctx = ctx_;
  const ListingScreenDesc& desc = desc_;
  closeScreen();
  runOperation(ctx, [&](Operation&) {
    ExchangeHost host(ctx);
    const history::ExportOutcome outcome = history::exportListing(
        ctx.installation, exchange::resolveFolder(ctx.installation, folderText), host,
        [&](const std::string& notice) { ctx.dialogs.information(fromUtf8(notice)); }, desc.table,
        desc.baseName);
    // The closing message is tied to the Written outcome; any other outcome ends without a message
    // from here.
    if (outcome == history::ExportOutcome::Written)
      ctx.dialogs.information(QStringLiteral("完成！"));
  });
  // Reached whether or not the export wrote anything, so the menus do not stay locked after a
  // failure shown by the operation.
  ctx.lock.clear();
}

void ListingExportScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

// ---------------------------------------------------------------------------------------------
// The thresholds

namespace {

// The field name serves three ends: the field in the flag2 record, the object name of the edit
// box, and the key that box() looks up.
struct ThresholdBox {
  const char* field;
  const char* label;
};

// The order here is the order on the screen, down the left half and then the right. The numbers
// have gaps (x5 and x15 do not occur), so a field name cannot be worked out from its position.
const ThresholdBox kThresholds[] = {
    {"x1", "在校学生"},
    {"x2", "专任教师"},
    {"x3", "占地面积"},
    {"x4", "图书"},
    {"x6", "数字资源"},
    {"x7", "电子图书"},
    {"x8", "计算机数"},
    {"x9", "教学用计算机"},
    {"x10", "语音实验室座位数"},
    {"x11", "多媒体教室座位数"},
    {"x12", "上网课程数"},
    {"x13", "固定资产总值"},
    {"x14", "教学、实习仪器设备资产值"},
    {"x16", "学校产权建筑面积"},
};

}  // namespace

ThresholdScreen::ThresholdScreen(AppContext& ctx) : ctx_(ctx) {
  setWindowTitle(QStringLiteral("中等职业学校与上年数据核查"));
  setObjectName(QStringLiteral("flag2zz"));
  auto* prompt = new QLabel(QStringLiteral("请设定与上年数据核查下列指标增长率的警示值："), this);
  auto* hint = new QLabel(QStringLiteral("输入0表示此项不查"), this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  std::map<std::string, std::string> stored;
  try {
    model::FlagRecord rec(ctx.installation, "flag2");
    // An error partway through leaves the values already read in the map, and the boxes without
    // one start at 0.
    for (const ThresholdBox& b : kThresholds)
      stored[b.field] = std::string(text::trim(rec.text(b.field)));
  } catch (const Error&) {
    // No record: the boxes start at 0, as the report reads them.
  }
  // Rounded up so that an odd count puts the extra box on the left. The 14 entries give 7 rows.
  const int half = (static_cast<int>(std::size(kThresholds)) + 1) / 2;
  int i = 0;
  for (const ThresholdBox& b : kThresholds) {
    auto* label = new QLabel(fromUtf8(b.label), this);
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(b.field));
    box->setMaxLength(5);
    // Up to five digits, so 0 to 99999, with no sign or decimal point. An empty box is allowed
    // while typing; store() writes it as 0.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), box));
    box->setFixedWidth(70);
    box->setAlignment(Qt::AlignRight);
    auto it = stored.find(b.field);
    box->setText(
        QString::fromStdString(it == stored.end() || it->second.empty() ? "0" : it->second));
    // Installed after setText(), and it is what saves each box as it loses the focus, through
    // eventFilter().
    box->installEventFilter(this);
    label->setBuddy(box);
    // Each half takes three grid columns: label, box and percent sign. Entry 6 (x8) lands in row
    // 6, column 0, and entry 7 (x9) in row 0, column 3.
    const int row = i % half, col = (i / half) * 3;
    grid->addWidget(label, row, col, Qt::AlignRight);
    grid->addWidget(box, row, col + 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), row, col + 2);
    boxes_.emplace_back(b.field, box);
    ++i;
  }
  grid->setColumnMinimumWidth(3, 40);
  QPushButton* check = button(this, QStringLiteral("与上年数据核查(&C)"), "check");
  QPushButton* back = button(this, QStringLiteral("返回(&R)"), "back");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  layout->addWidget(prompt);
  layout->addWidget(hint);
  layout->addLayout(grid);
  layout->addLayout(buttonRow({check, back}));
  connect(check, &QPushButton::clicked, this, &ThresholdScreen::check);
  connect(back, &QPushButton::clicked, this, &ThresholdScreen::back);
  setFocusProxy(boxes_.front().second);
}

// Returns null for a field that has no box, so a caller has to check before using the result.
QLineEdit* ThresholdScreen::box(const std::string& field) const {
  for (const auto& [f, b] : boxes_)
    if (f == field) return b;
  return nullptr;
}

// Saves a threshold as soon as the user leaves its box. The event is then passed on, not
// swallowed, so the line edit still does its own focus-out work. The result of store() is not
// needed here, since it has already shown any error.
bool ThresholdScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut)
    if (auto* b = qobject_cast<QLineEdit*>(watched)) store(b);
  return Screen::eventFilter(watched, event);
}

// Writes a single field of flag2, taken from the box's object name, and leaves the other
// thresholds alone. A failure is shown here, so a caller getting false has just to stop.
bool ThresholdScreen::store(QLineEdit* box) {
  const std::string field = box->objectName().toStdString();
  const std::string value =
      box->text().trimmed().isEmpty() ? "0" : box->text().trimmed().toStdString();
  try {
    model::writeFlags(ctx_.installation, "flag2", {{field, value}});
    return true;
  } catch (const Error& e) {
    ctx_.dialogs.warning(fromUtf8(ctx_.installation.shown(e)));
    return false;
  }
}

void ThresholdScreen::check() {
  // The box still open is stored before the report reads the thresholds.
  for (const auto& [f, b] : boxes_)
    if (b->hasFocus() && !store(b)) return;
  AppContext& ctx = ctx_;
  closeScreen();
  // The question comes after the screen has closed, with No as the default. Any answer but Yes
  // ends the work and frees the menus; the thresholds already stored remain.
  if (ctx.dialogs.question(lastYearQuestion(ctx), Buttons::YesNo, Answer::No) != Answer::Yes) {
    ctx.lock.clear();
    return;
  }
  const bool ok = runOperation(ctx, [&](Operation&) {
    runSteps(ctx, QString(), kLastYearWait,
             {{QString(), [](model::RunContext& run) { history::writeThresholdReport(run); }}});
  });
  // The viewer opens after a run that succeeded. The lock is left alone on that path and cleared
  // here when there is no report to show.
  if (ok)
    ReportViewer::open(ctx, model::Viewer::Xxerr4);
  else
    ctx.lock.clear();
}

// Going back is not a cancel: the box being edited is saved too, and a failed save keeps the
// screen open.
void ThresholdScreen::back() {
  for (const auto& [f, b] : boxes_)
    if (b->hasFocus() && !store(b)) return;
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

// ---------------------------------------------------------------------------------------------
// The grouping of the basic list

GroupingScreen::GroupingScreen(AppContext& ctx) : ctx_(ctx) {
  setWindowTitle(QStringLiteral("基本情况表生成"));
  setObjectName(QStringLiteral("jbqksort"));
  auto* prompt = new QLabel(QStringLiteral("请选择按何种方式分类:"), this);
  auto* sponsor = new QRadioButton(QStringLiteral("学校举办者"), this);
  auto* type = new QRadioButton(QStringLiteral("办学类型"), this);
  sponsor->setObjectName(QStringLiteral("sponsor"));
  type->setObjectName(QStringLiteral("type"));
  options_ = new QButtonGroup(this);
  // The button ids are the values kept in level3: 1 groups by sponsor, 2 by type of school.
  options_->addButton(sponsor, 1);
  options_->addButton(type, 2);
  std::string level3;
  try {
    level3 = std::string(text::trim(model::readFlag(ctx.installation, "flag1", "level3")));
  } catch (const Error&) {
  }
  (level3 == "2" ? type : sponsor)->setChecked(true);
  QPushButton* ok = button(this, QStringLiteral("确定(&Y)"), "ok");
  QPushButton* back = button(this, QStringLiteral("返回(&R)"), "back");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  layout->addWidget(prompt);
  layout->addWidget(sponsor);
  layout->addWidget(type);
  layout->addLayout(buttonRow({ok, back}));
  connect(ok, &QPushButton::clicked, this, &GroupingScreen::confirm);
  connect(back, &QPushButton::clicked, this, &GroupingScreen::back);
  setFocusProxy(ok);
  ok->setDefault(true);
}

void GroupingScreen::confirm() {
  AppContext& ctx = ctx_;
  // The choice is read before closeScreen(), while the radio buttons are certain to exist.
  const std::string value = options_->checkedId() == 2 ? "2" : "1";
  closeScreen();
  runOperation(ctx, [&](Operation&) {
    model::writeFlags(ctx.installation, "flag1", {{"level3", value}});
  });
  ctx.lock.clear();
}

void GroupingScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

// ---------------------------------------------------------------------------------------------

void registerHistory(Registry& r) {
  r.addAction("chkzjint", reportProgram(history::checkCompleteness));
  r.addAction("datacl", reportProgram(history::countSchools));
  r.addAction("genjbqk", reportProgram(history::buildBasicList));
  for (const ListingScreenDesc& d : listingScreens()) {
    // The capture refers to an element of the static vector, not to the loop variable's storage,
    // so it stays valid after this function returns.
    r.add(d.ask, [&d](AppContext& ctx) {
      if (ctx.dialogs.question(lastYearQuestion(ctx), Buttons::YesNo, Answer::No) != Answer::Yes) {
        ctx.lock.clear();
        return;
      }
      // Set once the user has agreed and before the table is written, so the menus are closed
      // during the run. The listing that follows clears it on leaving, or the export screen does.
      ctx.lock.set();
      runSteps(ctx, QString::fromLatin1(d.picture), kLastYearWait,
               {{QString(), [&d](model::RunContext& run) {
                   history::writeListing(run, d.descriptor, d.table);
                 }}});
      openListingScreen(ctx, d);
    });
    // Shows the table as it was last written, without the question and without building it again.
    r.add(d.name, [&d](AppContext& ctx) { openListingScreen(ctx, d); });
    r.add(d.exportName, [&d](AppContext& ctx) {
      showScreen(ctx, new ListingExportScreen(ctx, d), Frame::CaptionOnly);
    });
  }
  // The basic list's workbook: the menus closed while it is written, the lock as before after it.
  r.add("excljbqk", [](AppContext& ctx) {
    // The state has to be read before set(), as it decides below whether the lock is set or
    // cleared at the end.
    const bool locked = ctx.lock.isSet();
    ctx.lock.set();
    runOperation(ctx, [&](Operation&) {
      ExchangeHost host(ctx);
      history::exportBasicList(ctx.installation, host);
      ctx.dialogs.information(QStringLiteral("已完成！存放在 ") +
                              fromUtf8(ctx.installation.location("xls")) +
                              QStringLiteral(" 目录中"));
    });
    // A failure shown at the operation's boundary cleared the lock: it is put back as it was.
    if (locked)
      ctx.lock.set();
    else
      ctx.lock.clear();
  });
  r.add("flag2zz",
        [](AppContext& ctx) { showScreen(ctx, new ThresholdScreen(ctx), Frame::CaptionOnly); });
  r.add("jbqksort",
        [](AppContext& ctx) { showScreen(ctx, new GroupingScreen(ctx), Frame::CaptionOnly); });
}

}  // namespace velm::app
