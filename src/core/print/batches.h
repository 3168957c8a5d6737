#pragma once
// The print batches of the menus, shipped as rows (data/layouts/batches.txt): per form the
// filler with its arguments and the layout that prints its work table, and where the batch
// sends its layouts.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/run_context.h"
#include "core/print/fill_result.h"

namespace velm::print {

enum class BatchOutput {
  Printer,  // each layout straight to the printer (without one: one PDF of them all)
  Preview,  // each layout to the preview
};

struct BatchForm {
  std::string layout;
  std::string filler;             // a name of fillerNames()
  std::vector<std::string> args;  // as the filler takes them
};

struct PrintBatchDesc {
  std::string name;     // the menu's action ("prjkall")
  std::string caption;  // UTF-8, the menu item's; names the PDF written without a printer
  BatchOutput output = BatchOutput::Printer;
  std::vector<BatchForm> forms;
};

// Parses batch rows; `name` names the text in error messages. Throws velm::Error.
std::vector<PrintBatchDesc> parseBatches(std::string_view text, const std::string& name);
// The shipped batches, and one by its action name (null when unknown).
const std::vector<PrintBatchDesc>& printBatches();
const PrintBatchDesc* findPrintBatch(std::string_view name);

// The fillers a batch row may name.
const std::vector<std::string>& fillerNames();
// Runs a filler by name with a row's arguments. Throws velm::Error for an unknown name or
// arguments it cannot take.
FillResult runFiller(model::RunContext& run, std::string_view filler,
                     const std::vector<std::string>& args);

// Checks the shipped batches: every filler known, every layout shipped. The faults, empty when
// sound.
std::vector<std::string> checkBatches();

}  // namespace velm::print
