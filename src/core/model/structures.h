#pragma once
// The declared structure of every table of the system: its folder, its fields and its index
// tags, read once from the shipped declarations (data/model/*.txt, one file per subsystem).
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/structure.h"
#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::model {

struct TagDecl {
  std::string name;
  std::vector<std::string> fields;
};

struct TableDecl {
  std::string name;    // lower case, without extension
  std::string folder;  // "data", "local" or "temp"
  dbf::Structure structure;
  std::vector<TagDecl> tags;
};

// Every declared table, in declaration order.
const std::vector<TableDecl>& tableDecls();
// The declaration of a table by name (letter case ignored); throws velm::Error when unknown.
const TableDecl& tableDecl(std::string_view name);
const TableDecl* findTableDecl(std::string_view name);
// Parses a declaration text (used for the shipped ones and by tests; `name` names the file in
// errors). "table <name> <folder>
// like <other>" starts from the fields of <other>, declared before it in this text or in
// `earlier`; its field lines then replace the field of the same name in place or add one.
std::vector<TableDecl> parseTableDecls(std::string_view text,
                                       const std::vector<TableDecl>& earlier = {},
                                       const std::string& name = "model/tables.txt");

// The file of a declared table in an installation.
fs::path tableFile(const Installation& inst, std::string_view name);
// Opens a declared table with its index tags. A missing file gives velm::Error
// "\Velmarcorine\<folder>\<name>.dbf 不存在".
dbf::Table openTable(const Installation& inst, std::string_view name,
                     dbf::OpenMode mode = dbf::OpenMode::Shared);
// Adds the declared tags of `decl` to a table opened some other way (a received file).
void defineTags(dbf::Table& t, const TableDecl& decl);

}  // namespace velm::model
