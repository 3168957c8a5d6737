#pragma once
// "基表空表单表预览打印" (prjk1, and the training prjkzp1, prjkfzp1): one blank base form chosen
// from a list, filled as the blank-forms batch fills it and previewed.
#include <string>
#include <vector>

#include "ui/screen.h"

class QComboBox;
class QPushButton;

namespace velm::app {

struct AppContext;
class Registry;

struct BlankFormScreenDesc {
  const char* name;       // "prjk1"
  const char* batch;      // the batch whose rows fill and print each form
  std::size_t codeWidth;  // the code's width in the entry before the title
  bool blankLayouts;      // preview through "e" + the row's layout (the county forms)
  std::vector<const char*> titles;  // per row of the batch
};

class BlankFormScreen : public Screen {
  Q_OBJECT
 public:
  BlankFormScreen(AppContext& ctx, const BlankFormScreenDesc& desc);
  QComboBox* list() const { return list_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* backButton() const { return back_; }

 private:
  void print();
  void back();

  AppContext& ctx_;
  const BlankFormScreenDesc& desc_;
  QComboBox* list_;
  QPushButton* print_;
  QPushButton* back_;
};

void registerBlankFormScreens(Registry& r);

}  // namespace velm::app
