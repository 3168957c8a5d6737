#pragma once
// The one-school deletion screens (delx, delxzp, delfzp): the school chosen from the pick list
// (preset on focus with the school chosen last), three scopes, "确定" and "返回".
#include <QString>

#include "app/maintenance/pick_list_screen.h"
#include "app/ui/registry.h"

class QButtonGroup;
class QPushButton;

namespace velm::app {

struct SchoolDeletionRow {
  QString name;  // delx: also the core family's name
  QString caption, listLabel;
  QStringList scopes;
  model::PickList pickList;
  const char* selection;
  const char* remembered;
  int width;
};

class SchoolDeletionScreen : public Screen {
  Q_OBJECT
 public:
  SchoolDeletionScreen(AppContext& ctx, const SchoolDeletionRow& row, const Invocation& how);
  CodePickList* list() const { return list_; }
  QButtonGroup* scopes() const { return scopes_; }
  QPushButton* okButton() const { return ok_; }

 private:
  void confirm();

  AppContext& ctx_;
  const SchoolDeletionRow& row_;
  CodePickList* list_;
  QButtonGroup* scopes_;
  QPushButton* ok_;
  QPushButton* back_;
};

}  // namespace velm::app
