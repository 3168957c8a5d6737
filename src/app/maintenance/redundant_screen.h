#pragma once
// The redundant-code report screen zzddm: the report's lines, "打印", "退出" and the deletion of
// the listed codes, after which the detection runs again and the screen shows the new report.
#include "app/ui/screen.h"

class QPlainTextEdit;
class QPushButton;

namespace velm::app {

struct AppContext;

class RedundantCodesScreen : public Screen {
  Q_OBJECT
 public:
  explicit RedundantCodesScreen(AppContext& ctx);
  QPlainTextEdit* text() const { return text_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* exitButton() const { return exit_; }

 private:
  void removeCodes();

  AppContext& ctx_;
  QPlainTextEdit* text_;
  QPushButton* print_;
  QPushButton* exit_;
  QPushButton* delete_;
};

// chkzzddm: the detection with its wait window.
void detectRedundant(AppContext& ctx);

}  // namespace velm::app
