/*
 * Shows a text over a bar and repaints from within the caller's own loop, since the batch holds
 * the event loop. Reports set the label or bar and end in pump(), which handles pending events.
 * setProgress() fixes the step that later fraction() calls refine, so it comes first in a counted
 * batch.
 */
#include "app/ui/wait_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velm::app {

namespace {
// Painting more often than this only slows a batch down.
constexpr qint64 kPumpIntervalMs = 40;
// Bar units per step, so a fraction of a step moves the bar.
constexpr int kUnitsPerStep = 100;
}  // namespace

WaitWindow::WaitWindow(const QString& text, QWidget* over)
    : QFrame(over), label_(new QLabel(text, this)), bar_(new QProgressBar(this)), baseText_(text) {
  if (!over) setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->setSpacing(12);
  label_->setAlignment(Qt::AlignCenter);
  QFont f = label_->font();
  f.setPointSizeF(f.pointSizeF() * 1.2);
  label_->setFont(f);
  layout->addWidget(label_);
  bar_->setRange(0, 0);  // busy until the first report
  bar_->setTextVisible(true);
  layout->addWidget(bar_);
  setMinimumWidth(360);
  if (over) over->installEventFilter(this);
  // The size must be settled before centre() reads it.
  adjustSize();
  centre();
  show();
  raise();
  // Forced, so that the window is painted before the batch starts.
  pump(true);
}

void WaitWindow::setText(const QString& text) {
  baseText_ = text;
  label_->setText(text);
  adjustSize();
  centre();
  pump(true);
}

QString WaitWindow::text() const { return label_->text(); }

void WaitWindow::setProgress(int done, int total) {
  done_ = done;
  total_ = total;
  if (total <= 0) {
    bar_->setRange(0, 0);
  } else {
    // With done 3 of total 8 the range is 0 to 800 and the value 300.
    if (bar_->maximum() != total * kUnitsPerStep) bar_->setRange(0, total * kUnitsPerStep);
    bar_->setValue(qBound(0, done, total) * kUnitsPerStep);
  }
  // The last report is forced, or the 40 ms limit could leave the full bar unpainted.
  pump(total > 0 && done >= total);
}

void WaitWindow::step(std::string_view nameUtf8) {
  const QString name = QString::fromUtf8(nameUtf8.data(), static_cast<qsizetype>(nameUtf8.size()));
  // Built from baseText_, not from the label, so each step's name replaces the one before.
  label_->setText(name.isEmpty() || baseText_.isEmpty() ? baseText_ + name
                                                        : baseText_ + QStringLiteral("\n") + name);
  adjustSize();
  centre();
  pump(true);
}

void WaitWindow::fraction(double done0to1) {
  if (total_ > 0) {
    const double f = qBound(0.0, done0to1, 1.0);
    const int value =
        qBound(0, done_, total_) * kUnitsPerStep + static_cast<int>(f * kUnitsPerStep);
    // Step 3 of 8 at 0.5 gives 350. Once done equals total, a fraction would pass the end, hence
    // the cap.
    bar_->setValue(qMin(value, total_ * kUnitsPerStep));
  } else if (bar_->maximum() == 0) {
    // A batch without counted steps: the fraction is the whole.
    bar_->setRange(0, kUnitsPerStep);
    bar_->setValue(static_cast<int>(qBound(0.0, done0to1, 1.0) * kUnitsPerStep));
  } else {
    bar_->setValue(static_cast<int>(qBound(0.0, done0to1, 1.0) * kUnitsPerStep));
  }
  pump(false);
}

Progress WaitWindow::progress() {
  return [this](int done, int total) { setProgress(done, total); };
}

bool WaitWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) centre();
  // The event is only observed; the parent still receives its resize.
  return QFrame::eventFilter(watched, event);
}

void WaitWindow::centre() {
  QWidget* over = parentWidget();
  // A window of its own has nothing to centre on and is not moved.
  if (!over) return;
  move((over->width() - width()) / 2, (over->height() - height()) / 2);
}

void WaitWindow::pump(bool force) {
  if (!force && sincePump_.isValid() && sincePump_.elapsed() < kPumpIntervalMs) return;
  // Restarted before the events run, so an unforced report raised by one of them returns at once
  // instead of nesting. Timers and other non-input events do run here, in the middle of the batch.
  sincePump_.start();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitWindow* showPassingNotice(const QString& text, QWidget* over, int ms) {
  auto* w = new WaitWindow(text, over);
  w->bar()->hide();
  // With the window as receiver, nothing fires if its parent deletes it first. The returned
  // pointer is good only until then.
  QTimer::singleShot(ms, w, &QObject::deleteLater);
  return w;
}

}  // namespace velm::app
