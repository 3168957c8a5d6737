#include "app/ui/report_viewer.h"

#include <algorithm>
#include <functional>

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "app/ui/window_host.h"
#include "core/base/text.h"
#include "core/model/flags.h"

namespace velm::app {

namespace {

// Calls back when the watched view's viewport changes size.
class ViewportResize : public QObject {
 public:
  ViewportResize(QObject* parent, std::function<void()> resized)
      : QObject(parent), resized_(std::move(resized)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) resized_();
    return false;
  }

 private:
  std::function<void()> resized_;
};

}  // namespace

void ReportViewer::fitLines() {
  // Room for the text beside the vertical scroll bar, shown or not, so that a bar appearing
  // does not change the fit again.
  QScrollBar* bar = list_->verticalScrollBar();
  const int room = list_->viewport()->width() - (bar->isVisible() ? 0 : bar->sizeHint().width());
  // The largest even size (a Chinese character exactly two columns) at which the longest line
  // fits; when none does, the lines wrap at the largest.
  auto fontOf = [](int pixels) {
    QFont f = listingFont();
    f.setPixelSize(pixels);
    return f;
  };
  int size = 0;
  const int needed = static_cast<int>(model_->widestLine() + 2);
  for (int s : {16, 14, 12})
    if (needed * QFontMetrics(fontOf(s)).horizontalAdvance(QLatin1Char('0')) <= room) {
      size = s;
      break;
    }
  const QFont mono = fontOf(size > 0 ? size : 16);
  const QFontMetrics fm(mono);
  const int column = fm.horizontalAdvance(QLatin1Char('0'));
  const std::size_t wrap = size > 0 ? 0 : static_cast<std::size_t>(std::max(room / column - 2, 20));
  const bool atEnd = bar->value() == bar->maximum();
  if (list_->font() != mono) list_->setFont(mono);
  model_->setCell(column, fm.height() + 2);
  model_->setWrap(wrap);
  if (atEnd) list_->scrollToBottom();
}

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
  fitLines();
  list_->viewport()->installEventFilter(
      new ViewportResize(list_->viewport(), [this] { fitLines(); }));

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
  for (QWidget* b :
       {static_cast<QWidget*>(goOn_), static_cast<QWidget*>(print_), static_cast<QWidget*>(close_)})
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
      case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
      case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
      case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
      case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
      case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
      case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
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
