#pragma once
// What every sending and receiving operation shares: the questions, trash, free space and
// wait windows the app provides; the chosen folder; the user's level and area; incoming files
// found whatever their letter case and checked by field name against the local table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"
#include "core/model/user_scope.h"

namespace velm::exchange {

namespace fs = std::filesystem;

// Questions and file services of the desktop. The app implements it with its dialogs, the
// desktop trash (base/trash.h) and QStorageInfo; tests script it.
class Host {
 public:
  enum class Answer { Yes, No, Cancel };
  virtual ~Host() = default;
  // Yes/No/Cancel with No as default (UTF-8 text).
  virtual Answer askYesNoCancel(const std::string& question) = 0;
  // Yes/No with No as default.
  virtual bool askYesNo(const std::string& question) = 0;
  // Moves a file to the desktop's trash; false when that is not possible.
  virtual bool moveToTrash(const fs::path& p) = 0;
  // Free bytes of the file system holding the folder.
  virtual std::optional<std::uint64_t> freeSpace(const fs::path& folder) = 0;
  // A wait window that does not wait for the user.
  virtual void wait(const std::string& text) = 0;
  // OK/Cancel with Cancel as default; true on OK.
  virtual bool askOkCancel(const std::string& question) { return askYesNo(question); }
  // A notice the user dismisses before the run goes on.
  virtual void notice(const std::string& text) { wait(text); }
};

// The messages of the folder box (UTF-8).
extern const char* const kNoFolder;       // 请按《浏览》按钮，选择数据存放路径！
extern const char* const kFolderMissing;  // 目录不存在,请重新选择数据存放路径！
extern const char* const kNoSchool;  // 未设定本校代码，请先在系统设定中选择学校(机构)代码！

// The folder a folder text names: trimmed; a text beginning "A:\" or "a:\" names a folder
// inside the removable-media folder of the settings.
fs::path resolveFolder(const model::Installation& inst, std::string_view folderTextUtf8);
// The folder box's checks: the message of the first that fails, or nothing.
std::optional<std::string> checkFolder(const model::Installation& inst,
                                       std::string_view folderTextUtf8);
// True when the folder lies inside the removable-media folder of the settings (never when
// none is set).
bool onRemovableMedium(const model::Installation& inst, const fs::path& folder);
// The folder text as report lines show it: trimmed, with a final separator (GBK).
std::string folderLine(std::string_view folderTextUtf8);

// The user's area as a receive or send selects it: every code at country level, codes
// beginning with the area prefix at levels 2 to 4, with the current school's code at school
// level. Throws velm::Error kNoSchool at school level without a current school.
class LevelFilter {
 public:
  LevelFilter() = default;
  // From the user's scope; schoolLevel is the edition's school level digit ("" none).
  static LevelFilter fromScope(const model::UserScope& scope, std::string_view schoolLevel);
  // From a level digit and the prefix or school code compared with (sendbs, sendname).
  static LevelFilter fromPrefix(std::string_view level, std::string_view prefix,
                                std::string_view schoolLevel);
  bool selects(std::string_view code) const {
    return all_ || (!none_ && code.substr(0, prefix_.size()) == prefix_);
  }
  bool school() const { return school_; }

 private:
  std::string prefix_;
  bool all_ = false;
  bool none_ = false;
  bool school_ = false;
};

// The entry of a folder that is the named file, whatever its letter case; empty path when
// there is none.
fs::path findFile(dbf::Io& io, const fs::path& folder, std::string_view name);
// The memo files beside a table file (.fpt or .dbt, any case).
std::vector<fs::path> memoFiles(dbf::Io& io, const fs::path& tablePath);

// Why an incoming table cannot be received into a local one, or nothing: every local field
// present by name with a compatible type; with sameCount also the same number of fields.
std::optional<std::string> structureFault(const dbf::Structure& local,
                                          const dbf::Structure& incoming, bool sameCount = false);

// Why the text of an incoming table cannot be taken, or nothing: a text or memo field the
// local structure has, holding bytes that are not GBK text, names its record and field.
std::optional<std::string> textFault(const dbf::Structure& local, const dbf::Table& incoming);

// The live rows of an incoming table that pass the filter, converted to the local structure
// by field name. Throws velm::Error when a value does not fit its local field.
dbf::Table convertRows(const dbf::Structure& local, const dbf::Table& incoming,
                       const std::function<bool(const dbf::Table&, std::size_t)>& filter);

// A number right-aligned in ten characters.
std::string count10(std::size_t n);

// The selection buffer list1 of the list-sending screen: saved holding exactly the given table
// codes (none empties it), and read back without blanks or repeats, in code order.
void saveSelection(const model::Installation& inst, const std::vector<std::string>& codes);
std::vector<std::string> readSelection(const model::Installation& inst);

}  // namespace velm::exchange
