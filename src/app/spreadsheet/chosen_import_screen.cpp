#include "app/spreadsheet/chosen_import_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/exchange/exchange_screens.h"
#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/registry.h"
#include "app/ui/selection_buffer.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "app/ui/window_host.h"
#include "core/exchange/common.h"
#include "core/exchange/last_folder.h"
#include "core/model/app_settings.h"
#include "core/model/run_context.h"
#include "core/spreadsheet/base_import.h"

namespace velm::app {

ChosenImportScreen::ChosenImportScreen(AppContext& ctx, const spreadsheet::BaseImport& imp,
                                       QWidget* parent)
    : Screen(parent), ctx_(ctx), imp_(imp) {
  setWindowTitle(QStringLiteral("从EXCEL装入数据库"));
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
  line_ = new QLabel(this);
  line_->setWordWrap(true);
  select_ = new MultiSelectList(QStringLiteral("请选择要将哪些.XLS文件装入数据库："), this);
  QStringList codes;
  for (const std::string& c : imp.tables) codes << fromUtf8(c);
  select_->setItems(codes);
  folder_ = new QLineEdit(this);
  folder_->setText(
      fromUtf8(exchange::lastFolder(ctx.installation, exchange::FolderUse::Spreadsheets)));
  browse_ = new QPushButton(QStringLiteral("浏览..."), this);
  browseSecond_ = new QPushButton(QStringLiteral("浏览..."), this);
  buttons_ = okBackRow(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(line_);
  layout->addWidget(select_);
  layout->addWidget(new QLabel(QStringLiteral("数据来源(.XLS文件存放路径)："), this));
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse_);
  folderRow->addWidget(browseSecond_);
  layout->addLayout(folderRow);
  layout->addWidget(
      new QLabel(QStringLiteral("在按“确定”前，用户应关闭所有打开的Excel表。"), this));
  layout->addSpacing(8);
  layout->addLayout(buttons_.layout);

  QString second;
  runOperation(ctx_, [&](Operation&) {
    line_->setText(fromUtf8(spreadsheet::importLine(ctx_.installation, imp_, true)));
    exchange::saveSelection(ctx_.installation, {});
    second = fromUtf8(model::AppSettings(ctx_.installation).get(kSecondFolderKey));
  });
  browseSecond_->setVisible(!second.isEmpty());

  followSelection(ctx_, select_);
  connect(browse_, &QPushButton::clicked, this,
          [this] { browseFrom(fromUtf8(ctx_.installation.resolve("xls").string())); });
  connect(browseSecond_, &QPushButton::clicked, this, [this, second] { browseFrom(second); });
  connect(buttons_.ok, &QPushButton::clicked, this, &ChosenImportScreen::accept);
  connect(buttons_.back, &QPushButton::clicked, this, &ChosenImportScreen::goBack);
  setMinimumWidth(560);
}

void ChosenImportScreen::browseFrom(const QString& start) {
  folder_->setText(ctx_.dialogs.chooseFolderForBox(QString(), start));
}

void ChosenImportScreen::goBack() {
  ctx_.lock.clear();
  closeScreen();
}

void ChosenImportScreen::accept() {
  const model::Installation& inst = ctx_.installation;
  std::optional<std::string> refusal;
  std::vector<std::string> chosen;
  if (!runOperation(ctx_, [&](Operation&) {
        refusal = exchange::checkFolder(inst, toUtf8(folder_->text()));
        if (!refusal) chosen = exchange::readSelection(inst);
      })) {
    closeScreen();
    return;
  }
  if (refusal) {
    ctx_.dialogs.warning(fromUtf8(*refusal));
    return;
  }
  if (chosen.empty()) {
    ctx_.dialogs.warning(QStringLiteral("请选择要装入的.XLS文件！"));
    return;
  }
  exchange::rememberFolder(inst, exchange::FolderUse::Spreadsheets, toUtf8(folder_->text()));
  const exchange::fs::path folder = exchange::resolveFolder(inst, toUtf8(folder_->text()));
  spreadsheet::ImportResult res;
  bool ran = false;
  {
    WaitWindow wait(QStringLiteral("正在将EXCEL表装入数据库，请稍候。。。"), ctx_.mainWindow);
    wait.bar()->hide();
    ran = runOperation(ctx_, [&](Operation&) {
      model::RunContext run(inst, &wait);
      res = spreadsheet::importBaseTables(run, imp_, folder, chosen,
                                          {.toReport = false, .allOrNothing = true});
    });
  }
  if (!ran) {
    closeScreen();  // the failure was shown and the lock cleared
    return;
  }
  if (res.refused) {
    // Nothing loaded: the screen stays with its selection and the lock.
    if (!res.missing.empty()) {
      ctx_.dialogs.information(QStringLiteral("要装入数据库的EXCEL文件不存在，无法装入！"));
      return;
    }
    QStringList lines;
    for (const std::string& l : res.lines)
      if (!l.empty()) lines << fromUtf8(l);
    ctx_.dialogs.warning(lines.join('\n'));
    return;
  }
  // Schools already held were skipped, each named.
  QStringList skipped;
  for (const std::string& l : res.lines)
    if (!l.empty()) skipped << fromUtf8(l);
  if (!skipped.isEmpty()) ctx_.dialogs.information(skipped.join('\n'));
  runOperation(ctx_, [&](Operation&) { exchange::saveSelection(inst, {}); });
  ExchangeHost host(ctx_);
  host.wait("装入完成！");
  ctx_.lock.clear();
  closeScreen();
}

void registerChosenImportScreens(Registry& r) {
  for (const spreadsheet::BaseImport& i : spreadsheet::baseImports()) {
    const spreadsheet::BaseImport* imp = &i;
    r.add(i.chosenScreen, [imp](AppContext& ctx) {
      showScreen(ctx, new ChosenImportScreen(ctx, *imp), Frame::CaptionOnly);
    });
  }
}

}  // namespace velm::app
