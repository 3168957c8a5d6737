#pragma once
// "分专业表分页打印" (przjj21fy): chosen pages of the current school's zjj21 form straight to the
// printer, each page its own run of the whole layout, in page order. A page past the form's end
// prints nothing; without a printer the pages go to one PDF.
#include "ui/screen.h"

class QPushButton;

namespace velm::app {

struct AppContext;
class MultiSelectList;
class Registry;

class PagePrintScreen : public Screen {
  Q_OBJECT
 public:
  explicit PagePrintScreen(AppContext& ctx);
  MultiSelectList* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* giveUpButton() const { return giveUp_; }

 private:
  void print();
  void giveUp();

  AppContext& ctx_;
  MultiSelectList* list_;
  QPushButton* ok_;
  QPushButton* giveUp_;
};

void registerPagePrint(Registry& r);

}  // namespace velm::app
