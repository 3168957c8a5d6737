/*
 * Shows the real message boxes and checks their button texts, the answers they return and their
 * width. A call to question or information blocks until its box is closed, so the tests queue a
 * zero-delay timer beforehand. That timer fires inside the box's own event loop, finds the box as
 * the active modal widget, inspects it and closes it, and only then does the call return.
 */
#include "app/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace velm::app {
namespace {

TEST(StockDialogs, SpeakChineseOnceQtsTranslationIsLoaded) {
  ASSERT_TRUE(installQtChinese()) << "qt6-translations-l10n is not installed";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                         QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), "确定");
  // Only the start is compared, which leaves room for an access key after the word.
  EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")));
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
}

// The boxes' buttons read "是", "否", "取消", "确定"; the key N presses No.
TEST(StockDialogs, BoxesNameTheirButtonsAsTheSystemDoes) {
  QtDialogs dialogs;
  QStringList seen;
  // Has to be called before the box is opened. The callback is captured by value because look has
  // returned by the time the timer fires.
  auto look = [&](std::function<void(QMessageBox*)> then) {
    QTimer::singleShot(0, [&seen, then] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      QStringList texts;
      for (QAbstractButton* b : box->buttons()) texts << b->text();
      // Sorted here and in the expected lists, so the order in which the box lays out its buttons
      // doesn't count.
      texts.sort();
      seen << texts.join(QLatin1Char(' '));
      then(box);
    });
  };
  // The default is Yes, so the answer No can only come from the key.
  look([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_N); });
  EXPECT_EQ(dialogs.question(QStringLiteral("上报前是否进行数据校验?"), Buttons::YesNoCancel,
                             Answer::Yes),
            Answer::No);
  look([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  EXPECT_EQ(dialogs.question(QStringLiteral("覆盖？"), Buttons::OkCancel, Answer::Cancel),
            Answer::Ok);
  look([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  dialogs.information(QStringLiteral("完成！"));
  ASSERT_EQ(seen.size(), 3);
  QStringList yesNoCancel{QStringLiteral("取消"), QStringLiteral("否"), QStringLiteral("是")};
  yesNoCancel.sort();
  EXPECT_EQ(seen[0], yesNoCancel.join(QLatin1Char(' ')));
  QStringList okCancel{QStringLiteral("取消"), QStringLiteral("确定")};
  okCancel.sort();
  EXPECT_EQ(seen[1], okCancel.join(QLatin1Char(' ')));
  EXPECT_EQ(seen[2], QStringLiteral("确定"));
}

// A box with a short text is still as wide as its caption ("信息窗口") with the window's icon and
// buttons beside it.
TEST(StockDialogs, AShortBoxIsAsWideAsItsCaption) {
  QtDialogs dialogs;
  int width = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    // Measured before the click, while the box is still on screen.
    width = box->width();
    box->button(QMessageBox::Ok)->click();
  });
  dialogs.information(QStringLiteral("完成！"));
  // The 150 pixels are the allowance for the icon and buttons beside the caption, whose text is
  // measured in the title bar's own font.
  EXPECT_GE(width, QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                           .horizontalAdvance(Dialogs::title()) +
                       150);
}

}  // namespace
}  // namespace velm::app
