#pragma once
// The print work tables in local\: one per printable table (p + table code), holding the rows
// of one print, and the code-list print tables. Their structure follows one rule: the fields
// of every table that fills them, by name in first-seen order, each at the widest width and
// decimals among those tables; a source not (yet) declared adds nothing. Computed once from
// the table declarations; every start makes the files agree with it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/installation.h"
#include "core/model/structures.h"
#include "core/print/fill_result.h"

namespace velm::dbf {
class WriteSet;
}

namespace velm::print {

struct WorkTableDecl {
  model::TableDecl decl;             // folder local
  std::vector<std::string> sources;  // the declared tables that fill it
  std::vector<std::string> missing;  // named sources without a declaration
};

// Every work table, in the order of the forms.
const std::vector<WorkTableDecl>& workTableDecls();
const WorkTableDecl* findWorkTable(std::string_view name);
// The file of a work table; throws velm::Error for an unknown name.
std::filesystem::path workTablePath(const model::Installation& inst, std::string_view name);

// Writes a filled work table and keeps it in the result: a new file renamed over the old,
// through the installation's file interface but not flushed (a work table is rebuilt before
// every print, so none is read stale and a crash loses nothing kept). Throws velm::Error naming
// the table when it cannot be written; the old file then stays.
void writeWorkTable(const model::Installation& inst, std::string_view name, dbf::Table&& table,
                    FillResult& result);

// The union of the sources' fields by the rule above (exposed for tests).
dbf::Structure unionOfFields(const std::vector<const model::TableDecl*>& sources);

// Hands the missing work tables, and empty each stored one whose structure differs from its
// declaration, to the start's group save `into` (each file and folder flushed once with the
// others). Returns the files handed over, relative to the root ("local/pzjj21.dbf").
std::vector<std::string> installWorkTables(const model::Installation& inst, dbf::WriteSet& into);

}  // namespace velm::print
