#pragma once
// Code replacement as the screens run it: the checks in their order and texts, then one walk
// (maintenance/walk_run.h) with the hand-over records that held the old code in the same group.
// Codes are GBK as typed; messages UTF-8.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/edition.h"
#include "core/model/run_context.h"

namespace velm::maintenance {

namespace fs = std::filesystem;

// Which box the screen gives the focus after a refusal.
enum class Focus { Stay, OldCode, NewCode, Browse };

struct Refusal {
  std::string message;
  Focus focus = Focus::Stay;
  bool wait = false;  // shown as a wait window that stays until a key or a click
  bool operator==(const Refusal&) const = default;
};

// The hand-over fields that follow a replaced code: record and its fields.
using HandOvers = std::vector<std::pair<std::string, std::vector<std::string>>>;

// One single-code replacement screen: its walk, where the new code is looked up and the
// texts of its checks.
struct CodeReplacement {
  std::string walk;         // repx10, repx12zp, repf12zp, repxxjdm, repxxjdmzp
  std::string lookupTable;  // the table searched for the new code (zjj11, xxjdm, ...)
  std::string keyField;     // xxdm, distcode
  std::size_t width = model::codeScheme(model::Edition::School).codeWidth;
  std::string emptyOld;  // "" where an empty old code is no refusal (it matches nothing)
  std::string tooShort;
  std::string exists;
  HandOvers handOvers;
};
// By screen name; throws velm::Error for an unknown one.
const CodeReplacement& codeReplacement(std::string_view screen);

// "置换": the old code (trimmed) empty, the new code shorter than the width, the new code
// refused by the lookup table's entry rule (codes/code_rules.h, the editor's message), the new
// code in the lookup table; then every table of the walk, refused as a whole when rows of any of
// them carry the new code. The hand-over records holding the old code take the new one. Returns the
// refusal, or nothing when the replacement was made.
std::optional<Refusal> replaceCode(model::RunContext& run, const CodeReplacement& r,
                                   std::string_view oldCode, std::string_view newCode);

// ---- In a folder of table files waiting to be received (school edition) ----

extern const char* const kNoIncomingFolder;  // 请按《浏览》按钮，选择待接收数据存放路径！
extern const char* const kIncomingFolderMissing;  // 目录不存在,请重新选择待接收数据存放路径！

// The folder box's text as a folder, or the refusal of an empty or missing one.
std::optional<Refusal> checkIncomingFolder(const model::Installation& inst,
                                           std::string_view folderText, fs::path& folder);
// The wait text for a file the folder lacks.
std::string missingFileNotice(const fs::path& file, const fs::path& folder);

// The lookup on leaving the old-code box: the name (GBK) of the school that holds the code in
// the folder's register; or a refusal (the folder's, an unknown code, focus back to the box);
// or, without a register file, its wait text in `notice` and the focus to "浏览...".
struct OldCodeLookup {
  std::string name;
  std::optional<Refusal> refusal;
  std::string notice;
};
OldCodeLookup lookUpOldCode(const model::Installation& inst, std::string_view folderText,
                            std::string_view oldCode);

// "置换" of repx10js: folder, both codes of ten, the new code by the register's entry rule, the
// folder's register there (else its wait
// text as a waiting refusal, nothing changed), the new code not in it; then the walk over the
// folder, each missing file told through `notice` before anything is written.
std::optional<Refusal> replaceCodeInFolder(model::RunContext& run, std::string_view folderText,
                                           std::string_view oldCode, std::string_view newCode,
                                           const std::function<void(const std::string&)>& notice);

// ---- The first N digits of many codes (repx10pl, repx10pljs) ----

// The caption of the old-prefix box and the line completing the warning, for N from 2 to 6.
std::string prefixCaption(int n);
std::string prefixWarningLine(int n);

// "置换": with a folder text (repx10pljs) the folder first; both prefixes of N digits; then the
// walk, refused when a produced code breaks the register's entry rule or exists already. In the
// database the hand-over records whose code begins with the old prefix follow.
std::optional<Refusal> replacePrefix(model::RunContext& run, int n, std::string_view oldPrefix,
                                     std::string_view newPrefix,
                                     std::optional<std::string_view> folderText,
                                     const std::function<void(const std::string&)>& notice);

}  // namespace velm::maintenance
