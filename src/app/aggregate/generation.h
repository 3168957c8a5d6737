#pragma once
// The two ways the summary tables are generated from the menu: the all-tables batch
// "全部数据汇总" (genzall) and the single-table screen "综表单表生成" (genz1). Both end in the
// generation-report viewer xxerr2, whose exit clears the menu lock.
#include <QString>
#include <string>

namespace velm::app {

struct AppContext;
class Registry;

// The all-tables batch: lock, the operation picture, the report emptied and titled, every
// generator in list order with progress per source table, the resting picture, xxerr2.
void runAllSummaries(AppContext& ctx);

// A single-table screen (ui/choice_screen.h) named `name` over a generation list (aggregate/
// definition.h: "summaries", the 86 summary tables of genz1, or a training list), then xxerr2.
void openSummaryChoice(AppContext& ctx, const QString& name, const std::string& list);

// Registers genzall and genz1.
void registerAggregate(Registry& r);

}  // namespace velm::app
