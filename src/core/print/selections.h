#pragma once
// The table-selection print screens as descriptors: the entries a screen lists, its caption
// and prompt, and the batch whose rows carry each entry's fill and layout, so a chosen entry
// prints exactly as its batch prints it.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edition.h"
#include "core/print/batches.h"

namespace velm::print {

struct SelectionScreen {
  std::string name;     // "prz1tabn"
  std::string caption;  // UTF-8
  std::string prompt;   // UTF-8; one-school screens: the text before the school code
  model::Edition edition = model::Edition::School;
  std::string batch;          // the batch whose rows give the entries, their fills and layouts
  std::size_t entryArg = 0;   // the row argument that is the entry ("zjz22", "glzjz22")
  std::string unitField;      // one-school screens: the unit record's field the prompt shows
  bool stopAtMisfit = false;  // a number with no line of a table ends the run there
  BatchOutput output = BatchOutput::Preview;
  std::vector<std::pair<std::string, std::string>> layouts;  // entry, layout in place of the row's
};

const std::vector<SelectionScreen>& selectionScreens();
const SelectionScreen* findSelectionScreen(std::string_view name);

// The entries of a screen in list order.
std::vector<std::string> selectionEntries(const SelectionScreen& s);
// The forms that print the chosen entries, in list order whatever order they were chosen in;
// an entry the list lacks is passed over.
std::vector<BatchForm> selectedForms(const SelectionScreen& s,
                                     const std::vector<std::string>& chosen);
// The prompt of a one-school screen: "请选择要预览打印学校" + the code + "的哪些表?" (UTF-8).
std::string selectionPrompt(const SelectionScreen& s, std::string_view unitCode);

}  // namespace velm::print
