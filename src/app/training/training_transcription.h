#pragma once
// The training edition's transcription screens and batches: the transcription level screen
// gllevelzp; the summary transcription screens glzzp1 (school base tables) and glzfzp1 (county
// base tables) with their batches "全部综表过录" (glzzpall, glzfzpall); the single-table base
// transcription and overlay screens gljzp1 and djjzp1 and the batches "全部基表过录" (gljzpall)
// and "全部基表迭加" (djjzpall) of the school-base bar. At school level the school-base screens
// refuse in a box and their batches write the refusal into their report.
namespace velm::app {

class Registry;

void registerTrainingTranscription(Registry& r);

}  // namespace velm::app
