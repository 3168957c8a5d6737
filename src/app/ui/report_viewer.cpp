#include "ui/report_viewer.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListView>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/flags.h"
#include "base/text.h"
#include "ui/window_host.h"
#include "ui/app_context.h"
#include "ui/menu_lock.h"
#include "ui/operation.h"
#include "ui/pictures.h"
#include "ui/printing.h"
#include "ui/registry.h"

namespace velm::app {

ReportViewer::ReportViewer(AppContext& ctx, model::Viewer viewer, GoOn goOn, QWidget* parent)
    : Screen(parent), ctx_(ctx), viewer_(viewer) {
  setWindowTitle(QStringLiteral("报告"));
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
  model::addVerdict(ctx.installation, viewer);
  model_ = new ReportModel(model::readReport(ctx.installation), this);

  list_ = new QListView(this);
  list_->setModel(model_);
  list_->setUniformItemSizes(true);  // keeps a long report fast
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setWordWrap(false);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  QFont mono = listingFont();
  mono.setPixelSize(16);  // even: a Chinese character is exactly two columns
  list_->setFont(mono);
  const QFontMetrics fm(mono);
  model_->setCell(fm.horizontalAdvance(QLatin1Char('0')), fm.height() + 2);

  const model::VerdictRule& rule = model::verdictRule(viewer);
  print_ = new QPushButton(QStringLiteral("打印(&P)"), this);
  close_ = new QPushButton(QString::fromUtf8(rule.exitCaption) + QStringLiteral("(&") +
                               QChar::fromLatin1(rule.exitKey) + QStringLiteral(")"),
                           this);
  connect(print_, &QPushButton::clicked, this, [this] {
    runOperation(ctx_, [&](Operation&) { printListing(ctx_, model_->allLines()); });
  });
  connect(close_, &QPushButton::clicked, this, &ReportViewer::leave);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  if (viewer == model::Viewer::Sderrzjj && goOn.next.empty())
    goOn = {QStringLiteral("数据上报"), "sendzjj"};
  if (!goOn.next.empty()) {
    // The report before reporting upward goes on to the sending screen, the lock still set.
    print_->hide();
    goOn_ = new QPushButton(goOn.caption + QStringLiteral("(&S)"), this);
    connect(goOn_, &QPushButton::clicked, this, [this, next = std::move(goOn.next)] {
      AppContext& c = ctx_;
      const std::string target = next;  // this viewer is gone once closed
      closeScreen();
      Registry::instance().open(target, c);
    });
    buttons->addWidget(goOn_);
  }
  buttons->addWidget(print_);
  buttons->addSpacing(24);
  buttons->addWidget(close_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  // The verdict, the last line, is in view when the viewer opens.
  list_->scrollToBottom();
  setFocusProxy(list_);
}

void ReportViewer::leave() {
  const bool reopen = viewer_ == model::Viewer::Bxxerr1 || viewer_ == model::Viewer::Bxxerrzp1;
  closeScreen();
  if (!reopen) {
    ctx_.lock.clear();
    return;
  }
  // Back to the entry screen the check came from; the lock stays with it.
  std::string form;
  bool ok = runOperation(ctx_, [&](Operation&) {
    form = std::string(text::trim(model::readFlag(
        ctx_.installation, viewer_ == model::Viewer::Bxxerr1 ? "xxdm1" : "xxdmzp1", "chkform")));
  });
  if (ok) Registry::instance().open(form, ctx_);
}

void ReportViewer::open(AppContext& ctx, model::Viewer viewer, GoOn goOn) {
  auto* v = new ReportViewer(ctx, viewer, std::move(goOn));
  showScreen(ctx, v, Frame::CaptionOnly, Size::Workspace);
  v->list()->scrollToBottom();
}

}  // namespace velm::app
