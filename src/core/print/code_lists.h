#pragma once
// The code lists: each sorts a code table by code, keeps the rows of the user's area and
// refills its code-list print table with a running number `xh` and the list's fields.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edition.h"
#include "core/model/run_context.h"
#include "core/print/fill_result.h"

namespace velm::print {

// Which rows a code list keeps at school level.
enum class AtSchoolLevel {
  OwnSchool,  // the codes that begin with the current school (all when none is recorded)
  Every,      // every row
  None,       // no row
};

struct CodeListField {
  std::string field;                // in the print table
  std::string from;                 // in the code table (the same name when empty)
  std::size_t first = 0, last = 0;  // bytes first..last of the value (from 1); 0: whole
};

struct CodeListDesc {
  std::string filler;      // "genpxxdm"
  std::string source;      // the code table it reads
  model::Edition edition;  // whose settings record gives the level and the areas
  std::string printTable;  // "pxdm"
  std::string layout;      // "pxxjdm"
  std::string codeField;   // the sort and area code: xxdm or distcode
  AtSchoolLevel atSchoolLevel;
  std::vector<CodeListField> fields;  // after xh, in order
};

const std::vector<CodeListDesc>& codeLists();
const CodeListDesc* findCodeList(std::string_view filler);
// The list a code editor's print button runs: the first over its code table; null for none.
const CodeListDesc* codeListOf(std::string_view codeTable);

// Refills the list's print table. A missing code table leaves the print table empty and is
// named in the result.
FillResult fillCodeList(model::RunContext& run, const CodeListDesc& list);

}  // namespace velm::print
