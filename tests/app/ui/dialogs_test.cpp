#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

namespace velm::app {
namespace {

TEST(StockDialogs, SpeakChineseOnceQtsTranslationIsLoaded) {
  ASSERT_TRUE(installQtChinese()) << "qt6-translations-l10n is not installed";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                         QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), "确定");
  EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")));
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
}

}  // namespace
}  // namespace velm::app
