// One QApplication for all screen tests, offscreen unless told otherwise. Any Qt warning
// raised during a test fails that test: a screen that warns on the console is a fault.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <memory>

namespace {

// Messages of the test platform itself, not of a screen, and the operation boundary's log of a
// failure it has shown the user (the tests provoke those).
bool expected(const QString& message) {
  return message.startsWith(QLatin1String("This plugin does not support")) ||
         message.startsWith(QLatin1String("QStandardPaths: ")) ||
         message.startsWith(QLatin1String("operation failed: "));
}

void failOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (expected(message)) return;
  const std::string text = message.toStdString();
  if (::testing::UnitTest::GetInstance()->current_test_info())
    ADD_FAILURE() << "Qt warning: " << text;
  else
    fprintf(stderr, "Qt warning outside a test: %s\n", text.c_str());
  if (type == QtFatalMsg) abort();
}

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(failOnWarning);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[10] = "app_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
