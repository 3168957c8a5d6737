#include "app/ui/report_viewer.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListView>
#include <QMdiArea>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/model/flags.h"
#include "core/base/text.h"
#include "app/ui/window_host.h"
#include "app/ui/app_context.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"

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
  // The text is read by keyboard: it takes the focus first in the Tab order, the arrows,
  // PgUp/PgDn and Ctrl+Home/Ctrl+End scroll it, and Esc does what the exit button does.
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->installEventFilter(this);
  QWidget* prev = list_;
  for (QWidget* b : {static_cast<QWidget*>(goOn_), static_cast<QWidget*>(print_), static_cast<QWidget*>(close_)})
    if (b) {
      setTabOrder(prev, b);
      prev = b;
    }
  setExitButton(close_);
  // The verdict, the last line, is in view when the viewer opens.
  list_->scrollToBottom();
  setFocusProxy(list_);
}

bool ReportViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    // The lines are not items to pick: every key scrolls the text as a page of it.
    auto* key = static_cast<QKeyEvent*>(event);
    QScrollBar* v = list_->verticalScrollBar();
    QScrollBar* h = list_->horizontalScrollBar();
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
      case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
      case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
      case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
      case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
      case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
      case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
      case Qt::Key_Home:
        (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
      case Qt::Key_End:
        (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
      default:
        break;
    }
  }
  return Screen::eventFilter(watched, event);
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
