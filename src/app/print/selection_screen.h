#pragma once
// The table-selection print screens (prz1tabn, prze1tab, prj1tabn, przgtabn, prjgtabn, prjdtabn,
// their direct twins and the training ones): one screen over a descriptor. The chosen entries
// are mirrored into list1; "确定" prints them in list order, each as its batch prints it.
#include "print/selections.h"
#include "ui/screen.h"

class QPushButton;

namespace velm::app {

struct AppContext;
class MultiSelectList;
class Registry;

class SelectionPrintScreen : public Screen {
  Q_OBJECT
 public:
  SelectionPrintScreen(AppContext& ctx, const print::SelectionScreen& desc);
  MultiSelectList* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* giveUpButton() const { return giveUp_; }

 private:
  void print();
  void giveUp();

  AppContext& ctx_;
  const print::SelectionScreen& desc_;
  MultiSelectList* list_;
  QPushButton* ok_;
  QPushButton* giveUp_;
};

void registerSelectionPrints(Registry& r);

}  // namespace velm::app
