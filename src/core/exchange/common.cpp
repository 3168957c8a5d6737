/*
 * Provides the steps that exchange operations share: turning the typed folder into a path,
 * choosing rows by area, testing an incoming table before its rows are taken, and keeping the
 * chosen codes in list1. The checks return a message, or nullopt when there is no fault, and leave
 * the reaction to the caller; building a LevelFilter for a school without a code throws instead.
 * Folder texts arrive as UTF-8, and folderLine() converts them for GBK report lines.
 */
#include "core/exchange/common.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/ops.h"
#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::exchange {

const char* const kNoFolder = "请按《浏览》按钮，选择数据存放路径！";
const char* const kFolderMissing = "目录不存在,请重新选择数据存放路径！";
const char* const kNoSchool = "未设定本校代码，请先在系统设定中选择学校(机构)代码！";

namespace {

// Needs the backslash: "a:\data" matches, "A:" and "A:/data" do not.
bool driveA(std::string_view t) {
  return t.size() >= 3 && (t[0] == 'A' || t[0] == 'a') && t[1] == ':' && t[2] == '\\';
}

fs::path removableRoot(const model::Installation& inst) {
  std::string r = model::AppSettings(inst).get(model::AppSettings::kRemovableFolder);
  return r.empty() ? fs::path() : fs::path(r);
}

// Types of one class may stand in for each other between local and incoming tables. Character and
// memo types map to themselves, so C against M is a mismatch.
char typeClass(char t) {
  switch (t) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
      return 'N';
    case 'D':
    case 'T':
      return 'D';
    default:
      return t;
  }
}

}  // namespace

// With the removable folder set to /mnt/a, "A:\out\x" becomes /mnt/a/out/x and "A:\" the folder
// itself. Without that setting, or for other paths, the trimmed text is used as typed.
fs::path resolveFolder(const model::Installation& inst, std::string_view folderTextUtf8) {
  std::string t(text::trim(folderTextUtf8));
  if (driveA(t)) {
    fs::path root = removableRoot(inst);
    if (root.empty()) return fs::path(t);
    std::string rest = t.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return rest.empty() ? root : root / rest;
  }
  return fs::path(t);
}

std::optional<std::string> checkFolder(const model::Installation& inst,
                                       std::string_view folderTextUtf8) {
  if (text::trim(folderTextUtf8).empty()) return std::string(kNoFolder);
  std::error_code ec;
  // The error_code overload keeps an unreadable path from throwing; it is reported as a missing
  // folder.
  if (!fs::is_directory(resolveFolder(inst, folderTextUtf8), ec))
    return std::string(kFolderMissing);
  return std::nullopt;
}

bool onRemovableMedium(const model::Installation& inst, const fs::path& folder) {
  fs::path root = removableRoot(inst);
  if (root.empty()) return false;
  std::error_code ec;
  fs::path r = fs::weakly_canonical(root, ec), f = fs::weakly_canonical(folder, ec);
  auto ri = r.begin(), fi = f.begin();
  // Compares whole path components, so /mnt/a2 is not taken to lie under /mnt/a, while the root
  // folder itself counts as on the medium.
  for (; ri != r.end(); ++ri, ++fi) {
    if (ri->empty()) continue;  // a final separator
    if (fi == f.end() || *ri != *fi) return false;
  }
  return true;
}

// The added separator follows the text's own style: "A:\data" gets a backslash, "/mnt/x" a slash.
// A text that already ends in either is left as it is.
std::string folderLine(std::string_view folderTextUtf8) {
  std::string t(text::trim(folderTextUtf8));
  if (t.empty() || (t.back() != '\\' && t.back() != '/'))
    t += t.find('\\') != std::string::npos ? '\\' : '/';
  return text::fromUtf8(t);
}

LevelFilter LevelFilter::fromScope(const model::UserScope& scope, std::string_view schoolLevel) {
  const int depth = scope.atSchool() ? 0 : scope.depth();
  std::string_view c = text::trim(depth >= 1 ? scope.ownArea() : scope.school);
  const std::size_t n = model::CodeScheme::areaDigits(depth);
  std::string prefix(n ? c.substr(0, n) : c);
  // A code with fewer digits than its level needs is dropped altogether, as a shorter prefix would
  // select a wider area than the user's own.
  if (n && prefix.size() < n) prefix.clear();
  return fromPrefix(scope.levelCode, prefix, schoolLevel);
}

// The order of the tests matters: level "1" takes everything and ignores the prefix, and the
// edition's school level is tested before the area levels "2" to "4". An empty prefix is an error
// for a school.
LevelFilter LevelFilter::fromPrefix(std::string_view level, std::string_view prefix,
                                    std::string_view schoolLevel) {
  LevelFilter lf;
  level = text::trim(level);
  prefix = text::trim(prefix);
  if (level == "1") {
    lf.all_ = true;
    return lf;
  }
  if (!schoolLevel.empty() && level == schoolLevel) {
    lf.school_ = true;
    if (prefix.empty()) throw Error(kNoSchool);
  } else if (level != "2" && level != "3" && level != "4") {
    lf.none_ = true;  // a level this edition does not know selects nothing
    return lf;
  }
  lf.prefix_ = std::string(prefix);
  // An empty prefix would fit any code, so an area level without one selects nothing.
  if (lf.prefix_.empty()) lf.none_ = true;
  return lf;
}

// The path is built from the entry name that the lookup returned, not from the requested one; an
// empty path means not found.
fs::path findFile(dbf::Io& io, const fs::path& folder, std::string_view name) {
  std::string e = dbf::findEntry(io, folder, name);
  return e.empty() ? fs::path() : folder / e;
}

// Both sides are lowercased for the comparison, so ZJJ21.DBF finds zjj21.FPT, but the returned
// path keeps the spelling on disk.
std::vector<fs::path> memoFiles(dbf::Io& io, const fs::path& tablePath) {
  std::vector<fs::path> out;
  std::string stem = text::asciiLower(tablePath.stem().string());
  for (const std::string& e : io.list(tablePath.parent_path())) {
    std::string l = text::asciiLower(e);
    if (l == stem + ".fpt" || l == stem + ".dbt") out.push_back(tablePath.parent_path() / e);
  }
  return out;
}

// Goes by the local fields, so extra incoming fields pass unless sameCount is set. Only presence
// and type class are compared, not widths or decimals.
std::optional<std::string> structureFault(const dbf::Structure& local,
                                          const dbf::Structure& incoming, bool sameCount) {
  if (sameCount && local.fieldCount() != incoming.fieldCount())
    return "字段个数为" + std::to_string(incoming.fieldCount()) + "，本机为" +
           std::to_string(local.fieldCount());
  for (const dbf::Field& f : local.fields()) {
    int i = incoming.find(f.name);
    if (i < 0) return "缺少字段 " + f.name;
    char t = incoming.field(i).type;
    if (typeClass(t) != typeClass(f.type))
      return "字段 " + f.name + " 的类型为 " + std::string(1, t) + "，本机为 " +
             std::string(1, f.type);
  }
  return std::nullopt;
}

// Only text fields of the same type on both sides are tested, and the first bad value ends the
// search. Deleted rows are skipped but still counted, so the reported number is the record's
// position in the file, starting at 1.
std::optional<std::string> textFault(const dbf::Structure& local, const dbf::Table& incoming) {
  struct Text {
    int field;
    bool memo;
  };
  std::vector<Text> texts;
  for (const dbf::Field& f : local.fields())
    if (f.type == 'C' || f.type == 'M') {
      const int i = incoming.findField(f.name);
      if (i >= 0 && incoming.structure().field(i).type == f.type)
        texts.push_back({i, f.type == 'M'});
    }
  for (std::size_t r = 0; r < incoming.size(); ++r) {
    if (incoming.isDeleted(r)) continue;
    for (const Text& t : texts)
      if (!(t.memo ? text::validGbk(incoming.memo(r, t.field))
                   : text::validGbk(incoming.raw(r, t.field))))
        return "第 " + std::to_string(r + 1) + " 条记录的字段 " +
               incoming.structure().field(t.field).name + " 含有不是 GBK 编码的文字";
  }
  return std::nullopt;
}

// The result has the local structure and lives in memory only; the filter sees the rows of the
// incoming table.
dbf::Table convertRows(const dbf::Structure& local, const dbf::Table& incoming,
                       const std::function<bool(const dbf::Table&, std::size_t)>& filter) {
  dbf::Table out(local);
  dbf::appendFrom(out, incoming, filter);
  return out;
}

std::string count10(std::size_t n) { return text::padLeft(std::to_string(n), 10); }

// Replaces the whole list, so an empty vector leaves list1 without rows.
void saveSelection(const model::Installation& inst, const std::vector<std::string>& codes) {
  dbf::Table t = model::openTable(inst, "list1", dbf::OpenMode::Exclusive);
  t.zap();
  int f = t.field("tabcode");
  for (const std::string& c : codes) t.setText(t.appendBlank(), f, c);
  t.save();
}

std::vector<std::string> readSelection(const model::Installation& inst) {
  dbf::Table t = model::openTable(inst, "list1");
  int f = t.field("tabcode");
  std::vector<std::string> out;
  t.forEachLive([&](std::size_t r) {
    std::string c(text::trim(t.text(r, f)));
    if (!c.empty()) out.push_back(c);
  });
  // unique() removes only neighbouring duplicates, hence the sort before it: "03", "01", "03"
  // comes back as "01", "03".
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace velm::exchange
