#pragma once
// The training benchmark's measurements on an installation the training generator made:
// reading the nine training tables once (their bytes; and through the engine with every
// number decoded), checking every one of them with the edition's check programs, and, in the
// entry editor, opening one institution's or unit's rows against one keyed lookup.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/installation.h"

namespace velm::bench {

struct TrainingFigures {
  std::size_t rows = 0;      // live rows of the nine tables
  std::uintmax_t bytes = 0;  // their files
  double stream = 0;      // seconds: the files' bytes streamed once through one buffer (the limit)
  double read = 0;        // seconds: the files' bytes read once into new buffers (readRaw)
  double load = 0;        // seconds: loaded through the engine, every number decoded
  double check = 0;       // seconds: the ten-program check of every table
  std::size_t lines = 0;  // report lines after the title
  std::vector<std::pair<std::string, double>> programs;  // seconds of each check program
  struct Entry {
    std::string table;
    std::size_t units = 0;     // codes of the table
    double lookup = 0;         // seconds: one keyed lookup on the table's tag
    double open = 0;           // seconds: the editor's rows of one code
    std::size_t rowsSeen = 0;  // rows of the last opening
  };
  std::vector<Entry> entry;
  // The summaries of each variant (the generation list of its "全部数据汇总") against reading
  // their sources once.
  struct Summary {
    std::string list;             // training-school, training-county
    std::size_t rows = 0;         // source rows
    double stream = 0, read = 0;  // seconds: the sources' bytes streamed, read by readRaw
    double run = 0;               // seconds: the three generators as one run
    std::size_t lines = 0;        // report lines
  };
  std::vector<Summary> summaries;
  // The processing of the tables, each against reading its sources once plus writing its tables
  // once: the summaries of both variants, the summary transcriptions of both variants at the
  // county level, the base transcription and overlay, the county generation and the comparison
  // with last year (this year's county tables as last year's).
  // They run in a copy of the installation, which the county generation rewrites.
  struct Processing {
    std::string name;
    std::size_t rows = 0;      // source rows
    double stream = 0;         // seconds: the sources' bytes streamed once
    double raw = 0;            // seconds: the sources read once by readRaw
    double write = 0;          // seconds: the bytes of the tables the step writes, written once
    double run = 0;            // seconds
    std::size_t lines = 0;     // report lines, or rows of the listing
    std::uint64_t digest = 0;  // of the records of the tables the step writes
  };
  std::vector<Processing> processing;
};

// Each time is the best of `repeats`; the entry figures average `opens` openings and ten times
// as many lookups, over codes drawn with a fixed seed.
TrainingFigures measureTraining(const model::Installation& inst, int repeats, int opens);
// The processing figures, run in `work` (made anew as a copy of the installation): the steps
// whose name starts with `only` (every step when empty), the transcriptions at `gllevel`. The
// write limit is the best of `repeats` too.
void measureProcessing(const model::Installation& inst, const std::filesystem::path& work,
                       int repeats, TrainingFigures& f, const std::string& only = {},
                       const std::string& gllevel = "4");

// Every check program of the training tables, in the order the benchmark runs them.
const std::vector<std::string>& trainingChecks();

}  // namespace velm::bench
