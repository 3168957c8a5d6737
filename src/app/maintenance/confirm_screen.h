#pragma once
// The confirmation screens of data maintenance: a question (and, for clearing and deleting a
// school, a group of scopes), the warnings, "确定" and "放弃". One class over descriptor rows.
#include <QStringList>
#include <functional>
#include <optional>

#include "app/maintenance/screen_parts.h"
#include "app/ui/registry.h"
#include "app/ui/screen.h"

class QButtonGroup;
class QPushButton;

namespace velm::app {

struct AppContext;

struct Confirmation {
  QString name;     // the registry name: delall, del1kall, delbswda ...
  QString caption;  // the window caption
  // The question's lines, built when the screen opens.
  std::function<QStringList(AppContext&, const Invocation&)> question;
  QStringList warnings;
  QStringList scopes;  // an option group, the first preselected; empty for none
  QString cancelCaption = QStringLiteral("放弃(&X)");
  // "确定" with the chosen scope (from 1): a refusal to show (the screen stays open, the lock
  // set), or nothing. `keepLock` is set when the run opened the next screen of the chain.
  std::function<std::optional<QString>(AppContext&, const Invocation&, int scope, bool& keepLock)>
      run;
};

class ConfirmScreen : public Screen {
  Q_OBJECT
 public:
  ConfirmScreen(AppContext& ctx, const Confirmation& c, Invocation how);
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  QButtonGroup* scopes() const { return scopes_; }

 private:
  void confirm();
  void cancel();

  AppContext& ctx_;
  const Confirmation& c_;
  Invocation how_;
  QButtonGroup* scopes_ = nullptr;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace velm::app
