#pragma once
// The exit screen `exit`: "退出系统吗？" with "确定[Y]", which ends the program, and "放弃[N]",
// which only closes this screen. It is not modal: the edition choice behind it stays usable.
#include <QPixmap>

#include "app/ui/screen.h"
#include "core/model/installation.h"

class QPushButton;

namespace velm::app {

class ExitScreen : public Screen {
  Q_OBJECT
 public:
  explicit ExitScreen(const model::Installation& installation, QWidget* parent = nullptr);

  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  void confirmed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap background_;
  QPushButton* confirm_;
  QPushButton* cancel_;
};

}  // namespace velm::app
