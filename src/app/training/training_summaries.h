#pragma once
// The training edition's summary batches: "全部数据汇总" of the school-base bar (genzzpall) and
// of the county-base bar (genzfzpall), each the generation list of its variant under the
// batch's title, ending in the summary viewer.
namespace velm::app {

class Registry;

void registerTrainingSummaries(Registry& r);

}  // namespace velm::app
