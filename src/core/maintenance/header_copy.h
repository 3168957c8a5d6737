#pragma once
// The copy of a school's (or unit's) current register values into every row of it in the
// base tables: a chooser takes the school on leaving its list and hands it over, the
// replacement screen shows what the selection record then holds and writes exactly that.
// Values are GBK; messages UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/maintenance/walk_run.h"
#include "core/model/installation.h"
#include "core/model/run_context.h"

namespace velm::maintenance {

// One variant: which register, which of its fields go where, the texts.
struct HeaderCopy {
  std::string chooser;        // repxzdma, repxzdmzpa, repxzdmfzpa
  std::string walk;           // repxzdmb, repxzdmzpb, repxzdmfzpb
  std::string registerTable;  // zjj11, zpxj11, zpfj11
  std::string keyField;       // xxdm, distcode
  std::string selection, unitRecord, settings;
  std::string remembered;               // combxxdm, combdist
  std::vector<std::string> unitFields;  // of unitRecord: chkxxdm, delxxdm, xxdm
  // The fields written into the rows after the code, each read from the register under the
  // same name (xxjbzname: its bytes 4 to 29, the sponsor's name without its code).
  std::vector<std::string> fields;
  std::string missing;  // the code is not in the register
};
// By chooser name; throws velm::Error for an unknown one.
const HeaderCopy& headerCopy(std::string_view chooser);

enum class Taken { Nothing, Missing, Taken };
// Leaving the chooser's list with `code` shown: an empty code takes nothing; a code no register
// record begins with is Missing (the variant's text); else the first such record in stored
// order gives the values, which go with the code into the selection record, and the code into
// the unit record and the settings (one group save).
Taken takeSchool(const model::Installation& inst, const HeaderCopy& v, std::string_view code);

// What the replacement screen shows and writes: the code and the fields, from the selection
// record, in the order of the variant (the code first).
FieldValues shownHeader(const model::Installation& inst, const HeaderCopy& v);

// "置换": the values into every row of the code in every target table (one walk). Returns the
// rows written.
std::size_t copyHeader(model::RunContext& run, const HeaderCopy& v, const FieldValues& shown);

}  // namespace velm::maintenance
