#pragma once
// "分专业表分页打印" (przjj21fy): chosen pages of the current school's zjj21 form straight to the
// printer, each page its own run of the whole layout, in page order. A page past the form's end
// prints nothing; without a printer the pages go to one PDF.
#include "app/print/list_print_screen.h"

namespace velm::app {

class Registry;

class PagePrintScreen : public ListPrintScreen {
  Q_OBJECT
 public:
  explicit PagePrintScreen(AppContext& ctx);

 private:
  void print() override;
};

void registerPagePrint(Registry& r);

}  // namespace velm::app
