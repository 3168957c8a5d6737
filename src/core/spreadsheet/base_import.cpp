/*
 * Loads base tables from a folder of workbooks, as described by spreadsheet/import.txt. An import
 * first opens all its targets exclusively and stops if one cannot be opened. Workers then read one
 * workbook each into its own target, and the outcomes are collected in table order once they are
 * done. Workers touch neither the report nor the write set, only their own slots of targets and
 * outcomes. A faulty workbook is refused whole, while rows outside the user's level or of schools
 * already stored are merely skipped.
 */
#include "core/spreadsheet/base_import.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/table.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"
#include "core/model/user_scope.h"
#include "core/spreadsheet/descriptor_text.h"
#include "core/spreadsheet/text_memo.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {

namespace {

std::vector<BaseImport> parse(std::string_view bytes, const std::string& name) {
  std::vector<BaseImport> out;
  for (const DescriptorLine& line : descriptorLines(bytes, name, "import", 1)) {
    BaseImport b;
    b.name = line.words[0];
    for (const DescriptorOption& o : line.options) {
      if (o.key == "settings")
        b.settings = o.value;
      else if (o.key == "key")
        b.key = o.value;
      else if (o.key == "tables")
        b.tables = splitOn(o.value, ',');
      else if (o.key == "screens") {
        std::vector<std::string> s = splitOn(o.value, ',');
        // The two names are told apart by position: the screen for all tables first, the one for
        // chosen tables second.
        if (s.size() != 2) throw line.place.error("screens= 应为两个名字");
        b.allScreen = s[0];
        b.chosenScreen = s[1];
      } else
        throw line.unknown(o);
    }
    out.push_back(std::move(b));
  }
  return out;
}

// Code-like text fields: a number there becomes zero-padded integer text.
bool codeField(const std::string& name) {
  return name == "xxdm" || name == "distcode" || name == "bh" || name == "bxlx" || name == "xxjbz";
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The workbook of a table in the folder: <code>.xlsx, else <code>.xls, letter case ignored.
std::optional<fs::path> workbookOf(const fs::path& folder, const std::string& code) {
  // The scan goes on after an .xls, because an .xlsx met later still takes precedence. The code
  // must already be lower case, since only the file name is lowered.
  std::optional<fs::path> xls;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = lower(e.path().filename().string());
    if (n == code + ".xlsx") return e.path();
    if (n == code + ".xls") xls = e.path();
  }
  return xls;
}

// The row filter of the user's level, on the code field (GBK, trailing blanks cut).
struct LevelRows {
  // Level 1 keeps codes whose first character is 1 to 6. Other levels keep codes beginning with
  // the prefix, and an empty prefix keeps nothing.
  std::string level, prefix;
  bool keeps(std::string_view code) const {
    if (level == "1") return !code.empty() && code[0] >= '1' && code[0] <= '6';
    return code.substr(0, prefix.size()) == prefix && !prefix.empty();
  }
};

// At depth 2 the prefix is the first 4 characters of areas[1], so 123456 gives 1234. A school uses
// its whole code, and at depth 0 the prefix stays empty.
LevelRows levelRows(const model::UserScope& scope) {
  LevelRows r;
  r.level = scope.levelCode;
  const int depth = scope.depth();
  if (scope.atSchool())
    r.prefix = text::trim(scope.school);
  else if (depth >= 1)
    r.prefix = std::string(text::trim(scope.areas[static_cast<std::size_t>(depth - 1)]))
                   .substr(0, static_cast<std::size_t>(depth) * 2);
  return r;
}

// A target table that is not there, as the run words it.
const model::FailureWords kTargetMissing{"{path}  不存在  无法装入", "{reason}"};

// Turns a zero-based column into letters: 0 is A, 25 is Z, 26 is AA. The letters have no zero
// digit, hence n - 1 in both the remainder and the division.
std::string columnName(std::size_t c) {
  std::string s;
  for (std::size_t n = c + 1; n > 0; n = (n - 1) / 26)
    s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

// A field's texts in GBK, or nothing for a text GBK cannot hold.
using GbkMemo = TextMemo<std::optional<std::string>>;

std::optional<std::string> gbkOf(std::string_view utf8) {
  if (!text::representable(utf8)) return std::nullopt;
  return text::fromUtf8(utf8);
}

// Puts one cell into a field of a new record; the fault, or empty.
std::string putCell(dbf::Table& t, std::size_t r, int f, const Cell& cell, GbkMemo& memo) {
  const dbf::Field& fd = t.structure().field(f);
  // The field keeps what the blank record gave it.
  if (cell.kind == Cell::Kind::Empty) return {};
  if (cell.kind == Cell::Kind::Invalid) return "不是数值";
  try {
    if (fd.type == 'N' || fd.type == 'F') {
      dbf::Decimal d;
      // The cell's own text is preferred, so a value such as 0.1 need not pass through binary
      // floating point. The double serves when the text does not parse or has more decimals than
      // the field, as 12.345 does for 2 decimals.
      if (cell.kind == Cell::Kind::Number) {
        if (!dbf::Decimal::tryParse(cell.text, d) || d.scale() > fd.decimals)
          d = dbf::Decimal::fromDouble(cell.number, fd.decimals);
      } else if (!dbf::Decimal::tryParse(text::trim(cell.text), d)) {
        return "不是数值";
      }
      t.setNumber(
          r, f, d.scale() > fd.decimals ? dbf::Decimal::fromDouble(d.toDouble(), fd.decimals) : d);
      return {};
    }
    std::string_view value = cell.text;
    // Declared outside the branch because value becomes a view into it and is read until the field
    // is set.
    std::string code;
    if (cell.kind == Cell::Kind::Number && codeField(fd.name)) {
      // The upper limit lies below 2^53, so each whole number let through is held exactly by the
      // double and fits the cast.
      if (cell.number != std::floor(cell.number) || cell.number < 0 || cell.number > 1e15)
        return "不是代码";
      code = std::to_string(static_cast<long long>(cell.number));
      // A number carries no leading zeros: 42 in a field of width 6 becomes 000042. A longer code
      // is not cut here.
      if (code.size() < static_cast<std::size_t>(fd.width))
        code.insert(0, static_cast<std::size_t>(fd.width) - code.size(), '0');
      value = code;
    }
    // ASCII has the same bytes in UTF-8 and GBK, so it needs neither conversion nor memo.
    const std::optional<std::string>* converted =
        asciiOnly(value) ? nullptr : &memo.get(value, gbkOf);
    if (converted && !*converted) return "含有GBK不能表示的字符";
    const std::string_view gbk = converted ? std::string_view(**converted) : value;
    if (fd.type == 'M')
      t.setMemo(r, f, gbk);
    else if (fd.type == 'C') {
      // The width is measured in GBK bytes, and trailing blanks do not count against it: "ab" with
      // five blanks passes for width 4.
      if (gbk.size() > static_cast<std::size_t>(fd.width) &&
          text::trimRight(gbk).size() > static_cast<std::size_t>(fd.width))
        return "超过字段宽度";
      t.setText(r, f, gbk);
    } else {
      t.setFromText(r, f, gbk);
    }
    return {};
  } catch (const Error& e) {
    return e.what();
  }
}

// What every table of one import is read with.
struct ImportJob {
  // The references tie a job to the importBaseTables call that builds it; workers share it and
  // only read it.
  const model::Installation& inst;
  const BaseImport& imp;
  const fs::path& folder;
  std::string shownFolder;
  LevelRows rowsOf;
  ImportOptions options;
};

// What reading one table's workbook came to: its report lines and outcome.
struct TableLoad {
  std::vector<std::string> lines;
  bool failed = false, missing = false, loaded = false;
  std::size_t duplicates = 0;
  std::exception_ptr error;  // a fault of the engine, for the caller to throw
};

// Reads a table's workbook into it, rows appended (and taken back when it is refused).
void loadTable(dbf::Table& t, const std::string& code, const ImportJob& job, TableLoad& out) {
  const model::Installation& inst = job.inst;
  const BaseImport& imp = job.imp;
  const fs::path& folder = job.folder;
  const std::string& shownFolder = job.shownFolder;
  const LevelRows& rowsOf = job.rowsOf;
  const ImportOptions& options = job.options;
  auto line = [&](const std::string& utf8) { out.lines.push_back(utf8); };
  const std::optional<fs::path> book = workbookOf(folder, code);
  if (!book) {
    line("");
    line("??[" + shownFolder + code + ".xlsx] 不存在  无法装入??");
    line("请先将此EXCEL表拷入[" + shownFolder + "]目录中 再做装入");
    out.failed = out.missing = true;
    return;
  }
  const int key = t.findField(imp.key);
  // What the table can still take before its file (or its memo file) passes the size its
  // reader accepts: the workbook is read within it and the rows counted against it.
  std::uint64_t memoBytes = 0;
  if (t.structure().hasMemo())
    if (std::error_code ec; fs::exists(fs::path(t.path()).replace_extension(".fpt"), ec))
      memoBytes = fs::file_size(fs::path(t.path()).replace_extension(".fpt"), ec);
  ReadLimits limits;
  const std::uint64_t limit = std::min(options.tableLimit, dbf::kMaxTableFileBytes);
  // The reader gets what the larger of the two files leaves: with a limit of 2000 and files of 500
  // and 800 bytes that is 1200. The inner min keeps the unsigned subtraction from wrapping when a
  // file is already past the limit.
  limits.bytes = limit - std::min(limit, std::max(t.fileBytes(), memoBytes));
  // The schools the table holds already.
  std::unordered_set<std::string> held;
  // Collected before a row is appended, so only schools in the stored table block a row; several
  // rows of one new school all go in.
  if (key >= 0) t.forEachLive([&](std::size_t r) { held.emplace(text::trimRight(t.raw(r, key))); });
  std::set<std::string> skippedSchools;
  // One memo a field, indexed by field number and local to this call, so workers share none.
  std::vector<GbkMemo> memos(static_cast<std::size_t>(t.structure().fieldCount()));
  const std::size_t before = t.size();
  std::string fault;
  bool tooLarge = false, named = false;
  try {
    auto reader = openWorkbook(*book, limits);
    // Each sheet has its own heading row, and all sheets append to the same table; a sheet without
    // rows is passed over.
    for (std::size_t s = 0; s < reader->sheetCount() && fault.empty(); ++s) {
      reader->openSheet(s);
      Row row;
      // Row 1 names the fields; each field once, any order, case ignored.
      std::vector<int> fieldOf;
      if (!reader->nextRow(row)) continue;
      named = true;
      std::vector<bool> seen(static_cast<std::size_t>(t.structure().fieldCount()), false);
      for (std::size_t c = 0; c < row.cells.size() && fault.empty(); ++c) {
        const int f = t.findField(lower(std::string(text::trim(row.cells[c].text))));
        // The -1 leaves a column with a blank heading out while keeping fieldOf in step with the
        // columns.
        if (row.cells[c].kind == Cell::Kind::Empty) {
          fieldOf.push_back(-1);
          continue;
        }
        // An unknown or repeated name refuses the workbook. The test for f < 0 must come first, as
        // it keeps -1 from indexing seen.
        if (f < 0 || seen[static_cast<std::size_t>(f)])
          fault = "第1行" + columnName(c) + "列：" + row.cells[c].text;
        else
          seen[static_cast<std::size_t>(f)] = true;
        fieldOf.push_back(f);
      }
      // A workbook must name all the table's fields, so a partial one is refused instead of
      // loading with blanks.
      for (std::size_t f = 0; f < seen.size() && fault.empty(); ++f)
        if (!seen[f]) fault = "缺少字段 " + t.structure().field(static_cast<int>(f)).name;
      const std::size_t keyCol = static_cast<std::size_t>(
          std::find(fieldOf.begin(), fieldOf.end(), key) - fieldOf.begin());
      while (fault.empty() && reader->nextRow(row)) {
        // A row may have fewer cells than the heading row; the empty cell then stands for the key.
        static const Cell kNoCell;
        const Cell& keyCell = keyCol < row.cells.size() ? row.cells[keyCol] : kNoCell;
        // The code as it will be stored, for the filters.
        std::size_t r = t.appendBlank();
        // Storing the key first applies padding and conversion before the filters run, so a
        // numeric 42 in a code field of width 6 is compared as 000042.
        if (std::string why =
                key >= 0 ? putCell(t, r, key, keyCell, memos[static_cast<std::size_t>(key)]) : "";
            !why.empty()) {
          fault = "第" + std::to_string(row.index + 1) + "行" + columnName(keyCol) + "列(" +
                  imp.key + ")：" + why;
          break;
        }
        const std::string codeValue(key >= 0 ? text::trimRight(t.raw(r, key)) : "");
        if (!rowsOf.keeps(codeValue)) {
          // The row was just appended, so cutting the table back to r removes it alone.
          t.truncate(r);
          continue;
        }
        if (held.count(codeValue)) {
          // A set, so a school with many rows gives one report line and counts as one duplicate.
          skippedSchools.insert(codeValue);
          t.truncate(r);
          continue;
        }
        if (t.fileBytes() > limit) {
          fault =
              "第" + std::to_string(row.index + 1) + "行起该表将大于 2 GB，超出 dBASE 表的大小上限";
          tooLarge = true;
          break;
        }
        for (std::size_t c = 0; c < row.cells.size() && c < fieldOf.size(); ++c) {
          if (fieldOf[c] < 0 || fieldOf[c] == key) continue;
          // The memo file's growth is estimated per cell as the text's length plus 8, rounded up
          // to a multiple of 64: 56 bytes count 64, 57 count 128. The addition stands last in the
          // condition so that only non-empty memo cells are counted.
          if (t.structure().field(fieldOf[c]).type == 'M' &&
              row.cells[c].kind != Cell::Kind::Empty &&
              (memoBytes += (8 + row.cells[c].text.size() + 63) / 64 * 64) > limit) {
            fault = "第" + std::to_string(row.index + 1) +
                    "行起该表的备注文件将大于 2 GB，超出 dBASE 表的大小上限";
            tooLarge = true;
            break;
          }
          if (std::string why = putCell(t, r, fieldOf[c], row.cells[c],
                                        memos[static_cast<std::size_t>(fieldOf[c])]);
              !why.empty()) {
            fault = "第" + std::to_string(row.index + 1) + "行" + columnName(c) + "列(" +
                    t.structure().field(fieldOf[c]).name + ")：" + why;
            break;
          }
        }
      }
    }
    // Without this a workbook whose sheets are all empty would pass as a load of no rows.
    if (fault.empty() && !named) fault = "工作簿中没有字段名行";
  } catch (const Error& e) {
    fault = inst.shownIn(e, folder);
    // A size refusal is recognised by its wording, so the error text must keep containing
    // kTooLargeWords; the flag only picks the headline below.
    tooLarge = e.hasPath() && e.shown("").find(kTooLargeWords) != std::string::npos;
  }
  const std::string shown = shownFolder + book->filename().string();
  if (!fault.empty()) {
    // Takes back the rows of all sheets read so far; those the table held before stay.
    t.truncate(before);
    line("??[" + shown +
         (tooLarge ? "] 超出该表的大小上限  无法装入??" : "] 与本机的该表结构不匹配  无法装入??"));
    line("    原因：" + fault);
    out.failed = true;
    return;
  }
  for (const std::string& school : skippedSchools) {
    line("??[" + shown + "] 学校(" + text::toUtf8(school) + ")已存在  未装入??");
    ++out.duplicates;
  }
  // Stays false when no row was kept, and the table is then not queued for writing.
  out.loaded = t.size() > before;
}

}  // namespace

const std::vector<BaseImport>& baseImports() {
  static const std::vector<BaseImport> all =
      parse(model::shippedFile("spreadsheet/import.txt"), "spreadsheet/import.txt");
  return all;
}

const BaseImport& baseImport(std::string_view name) {
  for (const BaseImport& b : baseImports())
    if (b.name == name) return b;
  throw Error("未知的装入：" + std::string(name));
}

ImportResult importBaseTables(model::RunContext& run, const BaseImport& imp, const fs::path& folder,
                              const std::vector<std::string>& chosen, ImportOptions options) {
  const model::Installation& inst = run.installation();
  // An empty choice means all tables of the import.
  const std::vector<std::string>& tables = chosen.empty() ? imp.tables : chosen;
  ImportResult res;
  auto line = [&](const std::string& utf8) {
    res.lines.push_back(utf8);
    if (!options.toReport) return;
    if (utf8.empty())
      run.report().blank();
    else
      run.report().addUtf8(utf8);
  };
  // Every target first: each must exist and be lockable.
  std::vector<dbf::Table> targets;
  // The loop goes on after a refusal, so one run names all the targets that are missing or cannot
  // be opened.
  for (const std::string& code : tables) {
    if (std::optional<std::string> missing = run.sources().absent(code, kTargetMissing)) {
      line("");
      line(*missing);
      res.refused = true;
      continue;
    }
    try {
      targets.push_back(model::openTable(inst, code, dbf::OpenMode::Exclusive));
    } catch (const Error& err) {
      line("");
      line(inst.shown(err) + "  无法装入");
      res.refused = true;
    }
  }
  // Past this point no target was skipped, so targets[i] belongs to tables[i]; the workers rely on
  // that.
  if (res.refused) {
    line("本次未装入任何表。");
    return res;
  }
  const LevelRows rowsOf = levelRows(run.scope(model::UserScope::editionOfSettings(imp.settings)));
  std::string shownFolder = folder.string();
  if (!shownFolder.empty() && shownFolder.back() != '/') shownFolder += '/';
  // The tables are read side by side, one a worker, each into its own target, the largest
  // workbooks first so that no large one is left to the end; their lines, outcomes and writes
  // are then taken in the order of the tables, as when read one after another.
  const ImportJob job{inst, imp, folder, shownFolder, rowsOf, options};
  // Sized before the workers start, so each writes to its own element and the vector does not
  // move.
  std::vector<TableLoad> outcomes(tables.size());
  auto readTable = [&](std::size_t i) {
    try {
      loadTable(targets[i], tables[i], job, outcomes[i]);
    } catch (...) {
      // Kept for takeTable to rethrow, so the fault that surfaces depends on table order and not
      // on which worker ended first.
      outcomes[i].error = std::current_exception();
    }
  };
  auto takeTable = [&](std::size_t i) {
    TableLoad& out = outcomes[i];
    if (out.error) std::rethrow_exception(out.error);
    for (const std::string& l : out.lines) line(l);
    if (out.failed) res.failed.push_back(tables[i]);
    if (out.missing) res.missing.push_back(tables[i]);
    res.duplicates += out.duplicates;
    if (out.loaded) {
      run.writes().add(std::move(targets[i]));
      res.loaded.push_back(tables[i]);
    }
  };
  std::vector<std::pair<std::uintmax_t, std::size_t>> bySize;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    std::error_code ec;
    const std::optional<fs::path> book = workbookOf(folder, tables[i]);
    const std::uintmax_t bytes = book ? fs::file_size(*book, ec) : 0;
    // A workbook that is absent or cannot be measured counts as 0 bytes and sorts to the end;
    // loadTable looks it up again and reports it if missing.
    bySize.emplace_back(ec ? 0 : bytes, i);
  }
  std::stable_sort(bySize.begin(), bySize.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  runJobs(bySize.size(), static_cast<std::size_t>(workerCount(options.workers)),
          [&](std::size_t k) { readTable(bySize[k].second); });
  for (std::size_t i = 0; i < tables.size(); ++i) takeTable(i);
  // Without allOrNothing the tables that loaded are committed even when others failed.
  if (options.allOrNothing && !res.failed.empty()) {
    res.refused = true;
    res.loaded.clear();
    return res;  // the write set is dropped with the run: nothing changes
  }
  run.commitWrites();
  return res;
}

std::string importLine(const model::Installation& inst, const BaseImport& imp, bool chosen) {
  const model::UserScope scope =
      model::UserScope::read(inst, model::UserScope::editionOfSettings(imp.settings));
  auto u = [](const std::string& gbk) { return std::string(text::trim(text::toUtf8(gbk))); };
  const std::string ending =
      chosen ? "的EXCEL文件(不带表头)格式基表的选定表" : "的全部EXCEL文件(不带表头)格式基表";
  auto area = [&](int d) {
    return u(scope.areas[static_cast<std::size_t>(d)]) +
           u(scope.areaNames[static_cast<std::size_t>(d)]) + ending;
  };
  // The school case comes before the switch, so it applies whatever the level says.
  if (scope.atSchool()) return "学校级装入：装入" + u(scope.school) + ending;
  switch (scope.level) {
    case model::Level::County:
      return "县级装入：装入" + area(2);
    case model::Level::Prefecture:
      return "地级装入：装入" + area(1);
    case model::Level::Province:
      return "省级装入：装入" + area(0);
    case model::Level::Country:
      return chosen ? "国家级装入：装入EXCEL文件(不带表头)格式基表的选定表"
                    : "国家级装入：装入全部EXCEL文件(不带表头)格式基表";
    default:
      // Here only the import of all tables has a line; a choice of tables gives an empty one.
      return chosen ? "" : "将全部基表的EXCEL文件(不带表头)装入数据库";
  }
}

}  // namespace velm::spreadsheet
