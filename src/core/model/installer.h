#pragma once
// Every start makes the installation whole: the missing folders and the missing shipped
// tables and files are created; nothing that exists is ever overwritten. A settings or
// shipped table whose declaration gained fields is rewritten by field name, its values kept;
// a damaged settings table is kept aside (<name>.dbf.bad, .bad2, ...) and recreated; one that
// cannot be read is left alone and the user told. A row catalogue of the entry screens found
// empty is filled from the shipped rows.
#include <string>
#include <vector>

#include "core/model/installation.h"

namespace velm::model {

struct InstallReport {
  std::vector<std::string> createdFolders;  // relative to the root
  std::vector<std::string> createdFiles;    // relative to the root
  // Shipped catalogues found without a single record and filled from the shipped rows.
  std::vector<std::string> filledTables;
  // What the user is told (UTF-8): settings records recreated or repaired, tables that could
  // not be read or brought up to date.
  std::vector<std::string> notices;
};

InstallReport install(const Installation& inst);

}  // namespace velm::model
