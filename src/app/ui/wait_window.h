#pragma once
// The wait window of a long batch: its wait text ("正在上报数据，请稍候。。。") over a progress
// bar. It shows itself at once, centred over the window it belongs to, and keeps the program
// painting while the batch runs: each progress report lets pending paint events through (user
// input waits until the batch is done).
#include <QElapsedTimer>
#include <QFrame>
#include <functional>
#include <string_view>

#include "core/model/run_context.h"

class QLabel;
class QProgressBar;

namespace velm::app {

// How a core operation reports how far it is: done of total steps (total <= 0: unknown).
using Progress = std::function<void(int done, int total)>;

// It is also the progress sink of a run context: step() shows the step's name under the wait
// text, fraction() moves the bar within the current step of setProgress() and lets pending
// paint events through (at most every 40 ms), so the window keeps painting inside a long step.
class WaitWindow : public QFrame, public model::ProgressSink {
  Q_OBJECT
 public:
  // `over` is the window to centre on (the main window); without it the wait window is a
  // window of its own.
  explicit WaitWindow(const QString& text, QWidget* over = nullptr);

  void setText(const QString& text);
  QString text() const;
  // done of total steps; fraction() then moves the bar between done and done + 1.
  void setProgress(int done, int total);
  void step(std::string_view nameUtf8) override;
  void fraction(double done0to1) override;
  // A progress callback for core operations, valid while this window lives.
  Progress progress();

  QProgressBar* bar() const { return bar_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void centre();
  void pump(bool force);

  QLabel* label_;
  QProgressBar* bar_;
  QString baseText_;
  int done_ = 0, total_ = 0;
  QElapsedTimer sincePump_;
};

// A closing word that does not hold the run: a wait window without its bar over `over`,
// standing `ms` milliseconds and then going by itself.
WaitWindow* showPassingNotice(const QString& text, QWidget* over, int ms = 1500);

}  // namespace velm::app
