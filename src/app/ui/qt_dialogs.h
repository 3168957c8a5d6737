#pragma once
// The dialogs service on the desktop: Qt's message boxes and folder dialog over the active
// window, their buttons named as the system names them.
#include <QPointer>
#include <QWidget>

#include "app/ui/dialog_service.h"

namespace velm::app {

// Loads Qt's own Chinese translation, so that the stock dialogs (message boxes, printer and
// file dialogs) read 确定/取消/是/否/打印. False when the translation is not installed.
bool installQtChinese();

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParentWidget(QWidget* parent) { parent_ = parent; }

  using Dialogs::information;
  using Dialogs::warning;
  void information(const QString& text, const QString& boxTitle) override;
  void warning(const QString& text, const QString& boxTitle) override;
  Answer question(const QString& text, Buttons buttons, Answer defaultAnswer) override;
  QString chooseFolder(const QString& caption, const QString& startFolder) override;

 private:
  QWidget* parent() const;
  QPointer<QWidget> parent_;
};

}  // namespace velm::app
