#pragma once
// Every start makes the installation whole: the missing folders and the missing shipped
// tables and files are created; nothing that exists is ever overwritten.
#include <string>
#include <vector>

#include "model/installation.h"

namespace velm::model {

struct InstallReport {
  std::vector<std::string> createdFolders;  // relative to the root
  std::vector<std::string> createdFiles;    // relative to the root
  // Settings records that were damaged and have been recreated with their defaults (UTF-8
  // messages to show the user).
  std::vector<std::string> notices;
};

InstallReport install(const Installation& inst);

}  // namespace velm::model
