/*
 * Lets the user confirm, finds the summary tables that hold data and hands them to the print run.
 * Confirming runs print, which closes the screen, judges the tables inside an operation and then
 * either prints or releases the menu lock; going back closes and releases at once. The two
 * registered names open the same screen and differ only in the output passed in, which also
 * selects the texts.
 */
#include "app/print/with_data_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/print/print_batches.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/button_row.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "core/print/with_data.h"

namespace velm::app {

WithDataScreen::WithDataScreen(AppContext& ctx, print::BatchOutput output)
    : ctx_(ctx), output_(output) {
  const bool preview = output == print::BatchOutput::Preview;
  setWindowTitle(preview ? QStringLiteral("综表预览打印") : QStringLiteral("综表打印"));
  setObjectName(preview ? QStringLiteral("prznetabn") : QStringLiteral("prznetabnp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(36, 24, 36, 20);
  layout->setSpacing(12);
  layout->addWidget(new QLabel(
      preview ? QStringLiteral("只预览打印有数据的综表") : QStringLiteral("只打印有数据的综表"),
      this));
  layout->addWidget(new QLabel(QStringLiteral("没有数据的综表不打印"), this));
  buttons_ = okBackRow(this, QStringLiteral("返回(&N)"));
  layout->addSpacing(8);
  layout->addLayout(buttons_.layout);
  buttons_.ok->setDefault(true);
  setFocusProxy(buttons_.ok);
  connect(buttons_.ok, &QPushButton::clicked, this, &WithDataScreen::print);
  connect(buttons_.back, &QPushButton::clicked, this, &WithDataScreen::back);
}

void WithDataScreen::print() {
  // The context and output are copied to locals before closeScreen, so nothing after it reads a
  // member and the rest does not depend on the screen still existing.
  AppContext& ctx = ctx_;
  const print::BatchOutput output = output_;
  const std::string caption = output == print::BatchOutput::Preview ? "综表预览打印" : "综表打印";
  closeScreen();
  // Declared outside the operation because the step fills it by reference and the code after the
  // operation reads it.
  print::FormsWithData judged;
  const bool ok = runOperation(ctx, [&](Operation&) {
    runSteps(
        ctx, QString(), QStringLiteral("正在进行综表为空表删除,请稍候..."),
        {{QString(), [&](model::RunContext& run) { judged = print::summaryFormsWithData(run); }}});
  });
  if (!ok) return;  // the failure was shown and the lock cleared
  QStringList named;
  for (const std::string& m : judged.missed)
    named << QString::fromStdString(m) + QStringLiteral("，未打印");
  // Missed tables alone are enough to go on: with no forms and one missed name this test fails,
  // and the line about the missed table still reaches runPrintForms.
  if (judged.forms.empty() && named.isEmpty()) {
    ctx.lock.clear();  // every table without data: nothing prints
    return;
  }
  runPrintForms(ctx, caption, output, judged.forms, named);
}

void WithDataScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

void registerWithDataPrints(Registry& r) {
  r.add("prznetabn", [](AppContext& ctx) {
    showScreen(ctx, new WithDataScreen(ctx, print::BatchOutput::Preview), Frame::CaptionOnly);
  });
  r.add("prznetabnp", [](AppContext& ctx) {
    showScreen(ctx, new WithDataScreen(ctx, print::BatchOutput::Printer), Frame::CaptionOnly);
  });
}

}  // namespace velm::app
