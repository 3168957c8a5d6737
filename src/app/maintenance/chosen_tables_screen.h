#pragma once
// The chosen-tables screens of clearing and of deleting one school (deltabn, del1tabn and the
// training twins): the family's table codes on the multi-select list, the selection kept in
// local\list1 as it changes, "确定" and "放弃".
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/screen.h"

class QPushButton;

namespace velm::app {

struct AppContext;
class MultiSelectList;

struct ChosenTables {
  QString name;        // deltabn, del1tabn, ...
  QString caption;     // "数据清空", "数据删除"
  std::string family;  // delx, delxzp, delfzp
  std::function<QString(AppContext&)> prompt;
  // "确定" with the chosen codes: a refusal to show, or nothing.
  std::function<std::optional<QString>(AppContext&, const std::vector<std::string>&)> run;
};

class ChosenTablesScreen : public Screen {
  Q_OBJECT
 public:
  ChosenTablesScreen(AppContext& ctx, const ChosenTables& c);
  MultiSelectList* tables() const { return tables_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void confirm();
  void cancel();

  AppContext& ctx_;
  const ChosenTables& c_;
  MultiSelectList* tables_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace velm::app
