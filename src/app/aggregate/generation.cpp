#include "aggregate/generation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "aggregate/definition.h"
#include "aggregate/generate.h"
#include "base/text.h"
#include "ui/report_viewer.h"
#include "ui/app_context.h"
#include "ui/batch.h"
#include "ui/dialogs.h"
#include "ui/drop_list.h"
#include "ui/menu_lock.h"
#include "ui/operation.h"
#include "ui/printing.h"
#include "ui/registry.h"

namespace velm::app {

namespace {
const QString kWaitText = QStringLiteral("正在进行综表生成,请稍候...");
}

void runAllSummaries(AppContext& ctx) {
  ReportBatch batch;
  batch.title = text::fromUtf8("[数据汇总报告]");
  batch.titleSpaces = 45;
  batch.picture = QStringLiteral("graphics\\kkkk.gif");
  batch.waitText = kWaitText;
  batch.steps.push_back({QString(), [](model::RunContext& run) { aggregate::generateAll(run); }});
  batch.viewer = model::Viewer::Xxerr2;
  runReportBatch(ctx, batch);
}

SummaryChoiceScreen::SummaryChoiceScreen(AppContext& ctx) : ctx_(ctx) {
  setWindowTitle(QStringLiteral("综表单表生成"));
  setObjectName(QStringLiteral("genz1"));
  auto* prompt = new QLabel(QStringLiteral("请选择要生成哪一张综表："), this);
  list_ = new DropList(this);
  list_->setObjectName(QStringLiteral("list"));
  list_->setFont(listingFont());
  for (const aggregate::Definition& d : aggregate::definitions()) {
    list_->addItem(QString::fromStdString(aggregate::listEntry(d)), QString::fromStdString(d.code));
  }
  list_->setCurrentIndex(-1);  // nothing chosen at the start
  list_->setMaxVisibleItems(20);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  prompt->setBuddy(list_);
  generate_ = new QPushButton(QStringLiteral("生成(&G)"), this);
  generate_->setObjectName(QStringLiteral("generate"));
  back_ = new QPushButton(QStringLiteral("返回(&X)"), this);
  back_->setObjectName(QStringLiteral("back"));
  setContextMenuPolicy(Qt::NoContextMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(14);
  layout->addWidget(prompt);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(generate_);
  buttons->addSpacing(30);
  buttons->addWidget(back_);
  buttons->addStretch();
  layout->addLayout(buttons);
  // The list opens on focus, so the screen starts on the generate button.
  setFocusProxy(generate_);
  generate_->setDefault(true);
  connect(generate_, &QPushButton::clicked, this, &SummaryChoiceScreen::generate);
  connect(back_, &QPushButton::clicked, this, &SummaryChoiceScreen::back);
}

void SummaryChoiceScreen::generate() {
  const int i = list_->currentIndex();
  if (i < 0 || list_->currentText().trimmed().isEmpty()) {
    ctx_.dialogs.information(QStringLiteral("请选择表！"));
    return;
  }
  const std::string code = list_->itemData(i).toString().toStdString();
  AppContext& ctx = ctx_;
  closeScreen();
  bool ok = runOperation(ctx, [&](Operation&) {
    runSteps(ctx, QString(), kWaitText,
             {{QString(), [&](model::RunContext& run) { aggregate::generateOne(run, code, true); }}});
  });
  // The lock stays set until the user leaves the viewer.
  if (ok) ReportViewer::open(ctx, model::Viewer::Xxerr2);
}

void SummaryChoiceScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

void openSummaryChoice(AppContext& ctx) {
  auto* s = new SummaryChoiceScreen(ctx);
  showScreen(ctx, s, Frame::CaptionOnly);
}

void registerAggregate(Registry& r) {
  r.add("genzall", [](AppContext& ctx) { runAllSummaries(ctx); });
  r.add("genz1", [](AppContext& ctx) { openSummaryChoice(ctx); });
}

}  // namespace velm::app
