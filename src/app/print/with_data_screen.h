#pragma once
// "全部综表预览打印(只打印有数据的综表)" and its direct twin (prznetabn, prznetabnp): the summary
// tables that hold data, one after another to the preview or the printer. Tables without data
// are left out; nothing stored changes.
#include "app/ui/button_row.h"
#include "app/ui/screen.h"
#include "core/print/batches.h"

class QPushButton;

namespace velm::app {

struct AppContext;
class Registry;

class WithDataScreen : public Screen {
  Q_OBJECT
 public:
  WithDataScreen(AppContext& ctx, print::BatchOutput output);
  QPushButton* okButton() const { return buttons_.ok; }
  QPushButton* backButton() const { return buttons_.back; }

 private:
  void print();
  void back();

  AppContext& ctx_;
  print::BatchOutput output_;
  OkBackRow buttons_;
};

void registerWithDataPrints(Registry& r);

}  // namespace velm::app
