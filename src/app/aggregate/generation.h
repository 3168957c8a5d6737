#pragma once
// The two ways the summary tables are generated from the menu: the all-tables batch
// "全部数据汇总" (genzall) and the single-table screen "综表单表生成" (genz1). Both end in the
// generation-report viewer xxerr2, whose exit clears the menu lock.
#include <QString>

#include "ui/drop_list.h"
#include "ui/screen.h"

class QPushButton;

namespace velm::app {

struct AppContext;
class Registry;

// The all-tables batch: lock, the operation picture, the report emptied and titled, every
// generator in list order with progress per source table, the resting picture, xxerr2.
void runAllSummaries(AppContext& ctx);

class SummaryChoiceScreen : public Screen {
  Q_OBJECT
 public:
  explicit SummaryChoiceScreen(AppContext& ctx);
  DropList* list() const { return list_; }
  QPushButton* generateButton() const { return generate_; }
  QPushButton* backButton() const { return back_; }

 private:
  void generate();
  void back();

  AppContext& ctx_;
  DropList* list_;
  QPushButton* generate_;
  QPushButton* back_;
};

void openSummaryChoice(AppContext& ctx);

// Registers genzall and genz1.
void registerAggregate(Registry& r);

}  // namespace velm::app
