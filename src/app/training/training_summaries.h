#pragma once
// The training edition's summary and transcription-level screens and batches: "全部数据汇总"
// of the school-base bar (genzzpall) and of the county-base bar (genzfzpall), each the
// generation list of its variant under the batch's title, ending in the summary viewer; the
// single-table screens genzzp1 and genzfzp1 over the same lists; the transcription level
// screen gllevelzp.
namespace velm::app {

class Registry;

void registerTrainingSummaries(Registry& r);

}  // namespace velm::app
