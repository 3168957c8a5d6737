/*
 * Drives a wait window through its progress sink and checks its text, its bar and the repainting
 * of its parent, all without the test running an event loop of its own.
 */
#include "app/ui/wait_window.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QProgressBar>
#include <QThread>
#include <QWidget>

#include "app/app_test_support.h"

namespace velm::app {
namespace {

struct Painted : QWidget {
  int paints = 0;
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(WaitWindow, TheBarMovesAndTheWindowPaintsInsideALongStep) {
  Painted main;
  main.resize(600, 400);
  main.show();
  WaitWindow wait(QStringLiteral("正在进行数据校验,请稍候..."), &main);
  model::ProgressSink& sink = wait;
  wait.setProgress(1, 4);
  sink.step("zjj11");
  EXPECT_EQ(wait.text(), QStringLiteral("正在进行数据校验,请稍候...\nzjj11"));
  const int atStepStart = wait.bar()->value();
  // Half of the second step of four: three eighths of the bar.
  QThread::msleep(50);
  // The count starts again here, so a paint seen below must have happened inside fraction(), the
  // one call left that could process the pending update.
  main.paints = 0;
  main.update();
  sink.fraction(0.5);
  EXPECT_GT(wait.bar()->value(), atStepStart);
  EXPECT_EQ(wait.bar()->value() * 8, wait.bar()->maximum() * 3);
  EXPECT_GT(main.paints, 0);
  wait.setProgress(4, 4);
  EXPECT_EQ(wait.bar()->value(), wait.bar()->maximum());
}

}  // namespace
}  // namespace velm::app
