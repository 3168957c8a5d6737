/*
 * Stores one folder text per kind of work in the settings and checks it again on reading, so a
 * folder that no longer passes comes back as empty.
 */
#include "core/exchange/last_folder.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/exchange/common.h"
#include "core/model/app_settings.h"

namespace velm::exchange {

namespace {

const char* key(FolderUse use) {
  switch (use) {
    case FolderUse::Outgoing:
      return "last_folder_outgoing";
    case FolderUse::Incoming:
      return "last_folder_incoming";
    case FolderUse::Spreadsheets:
      return "last_folder_xls";
  }
  return "";
}

}  // namespace

std::string lastFolder(const model::Installation& inst, FolderUse use) {
  std::string folder = model::AppSettings(inst).get(key(use));
  // checkFolder returns a message when a check fails, so a value here means the folder is refused.
  if (folder.empty() || checkFolder(inst, folder)) return {};
  return folder;
}

bool rememberFolder(const model::Installation& inst, FolderUse use, std::string_view folderUtf8) {
  const std::string folder(text::trim(folderUtf8));
  if (folder.empty()) return false;
  try {
    model::AppSettings settings(inst);
    // An unchanged folder counts as kept without writing the settings file again.
    if (settings.get(key(use)) == folder) return true;
    settings.set(key(use), folder);
    settings.save();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace velm::exchange
