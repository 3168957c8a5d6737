#pragma once
// The training edition's transcription screens and batches: the transcription level screen
// gllevelzp, the single-table base transcription and overlay screens gljzp1 and djjzp1 and the
// batches "全部基表过录" (gljzpall) and "全部基表迭加" (djjzpall) of the school-base bar. At school
// level the screens refuse in a box and the batches write the refusal into their report.
namespace velm::app {

class Registry;

void registerTrainingTranscription(Registry& r);

}  // namespace velm::app
