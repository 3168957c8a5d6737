#pragma once
// The table-selection print screens (prz1tabn, prze1tab, prj1tabn, przgtabn, prjgtabn, prjdtabn,
// their direct twins and the training ones): one screen over a descriptor. "确定" prints the
// chosen entries in list order, each as its batch prints it.
#include "app/print/list_print_screen.h"
#include "core/print/selections.h"

namespace velm::app {

class Registry;

class SelectionPrintScreen : public ListPrintScreen {
  Q_OBJECT
 public:
  SelectionPrintScreen(AppContext& ctx, const print::SelectionScreen& desc);

 private:
  void print() override;
  const print::SelectionScreen& desc_;
};

void registerSelectionPrints(Registry& r);

}  // namespace velm::app
