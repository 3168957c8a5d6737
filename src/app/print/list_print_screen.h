#pragma once
// The frame of the print screens that print what is chosen in a multi-select list: the list
// with its mirror and count, "确定" and "放弃". The choice is mirrored into list1 (empty when the
// screen opens); "放弃" closes the screen and clears the lock.
#include <QStringList>
#include <string>
#include <vector>

#include "app/ui/screen.h"

class QPushButton;

namespace velm::app {

struct AppContext;
class MultiSelectList;

class ListPrintScreen : public Screen {
  Q_OBJECT
 public:
  MultiSelectList* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* giveUpButton() const { return giveUp_; }

 protected:
  ListPrintScreen(AppContext& ctx, const QString& caption, const QString& name,
                  const QString& prompt, const QStringList& entries);
  // What "确定" prints.
  virtual void print() = 0;
  // The chosen entries in list1's order; empty after the warning "请选择要打印的表！" (or a
  // failure).
  std::vector<std::string> chosen();
  // After a completed run: list1 emptied, the screen closed, the lock cleared.
  void finish();

  AppContext& ctx_;

 private:
  void giveUp();

  MultiSelectList* list_;
  QPushButton* ok_;
  QPushButton* giveUp_;
};

}  // namespace velm::app
