#pragma once
// The folder a folder box starts with: the one the user last ran with for the same kind of
// work, kept in the installation's settings between runs, so a set of one-school runs does
// not mean typing the same folder each time. The browse dialog still opens on the kind's own
// folder (上报, 接收, xls); only the box is filled.
#include <string>
#include <string_view>

#include "core/model/installation.h"

namespace velm::exchange {

enum class FolderUse {
  Outgoing,      // sending and converting
  Incoming,      // receiving, and replacing codes in an incoming set
  Spreadsheets,  // workbook exports and imports
};

// The folder last used for `use` (UTF-8, as the user gave it), or empty when none was kept
// or it no longer passes the folder checks.
std::string lastFolder(const model::Installation& inst, FolderUse use);
// Keeps the folder a run went on with (trimmed); an empty text keeps nothing. A settings file
// that cannot be written only loses the memory: false, and the run goes on.
bool rememberFolder(const model::Installation& inst, FolderUse use, std::string_view folderUtf8);

}  // namespace velm::exchange
