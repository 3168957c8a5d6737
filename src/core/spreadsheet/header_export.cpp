/*
 * Writes a family of tables into copies of their header templates, one workbook a table.
 * Descriptor lines parsed once say which tables belong, which levels may run and which records
 * pass. A run asks about earlier workbooks first, and the answer fills the deletion list. Workers
 * then build each table's new workbook with its own outcome slot, after which the calling thread
 * alone reports, puts the files in place, discards leftovers and calls the print callback. That
 * order matters: discarding relies on the final written and skipped lists.
 */
#include "core/spreadsheet/header_export.h"

#include <algorithm>
#include <exception>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/exchange/send.h"
#include "core/model/flags.h"
#include "core/model/shipped.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/model/user_scope.h"
#include "core/spreadsheet/descriptor_text.h"
#include "core/spreadsheet/header_layout.h"
#include "core/spreadsheet/summary_emptiness.h"
#include "core/spreadsheet/template_filler.h"
#include "core/spreadsheet/template_install.h"
#include "core/spreadsheet/workbook_output.h"
#include "core/spreadsheet/xlsx_writer.h"

namespace velm::spreadsheet {

namespace {

// An option repeated on a line takes its last value. A known key with an unsupported value, such
// as a source other than gl, falls through to the unknown-option error, as does "withdata" written
// with "=".
std::vector<HeaderExport> parse(std::string_view bytes, const std::string& name) {
  std::vector<HeaderExport> out;
  for (const DescriptorLine& line : descriptorLines(bytes, name, "header", 1)) {
    HeaderExport e;
    e.name = line.words[0];
    for (const DescriptorOption& o : line.options) {
      const std::string& key = o.key;
      const std::string& value = o.value;
      if (key == "settings")
        e.settings = value;
      else if (key == "register")
        e.registerTable = value;
      else if (key == "prefix")
        e.prefix = value;
      else if (key == "first")
        e.first = splitOn(value, ',');
      else if (key == "last")
        e.last = splitOn(value, ',');
      else if (key == "exclude")
        e.exclude = splitOn(value, ',');
      else if (key == "keep")
        e.keep = splitOn(value, ',');
      else if (key == "source" && value == "gl")
        e.transcription = true;
      else if (key == "filter" && value == "school")
        e.filter = HeaderExport::Filter::School;
      else if (key == "filter" && value == "county")
        e.filter = HeaderExport::Filter::County;
      else if (key == "runs")
        e.runs = value;
      else if (key == "refused")
        e.refused = splitOn(value, ',');
      else if (key == "test")
        e.test = value;
      else if (key == "question")
        e.question = value;
      else if (key == "line")
        e.line = value;
      else if (key == "single")
        e.single = value;
      else if (key == "prompt")
        e.prompt = value;
      else if (key == "print")
        e.printBatch = value;
      else if (key == "pdf")
        e.pdf = value;
      else if (key == "withdata" && o.bare)
        e.withData = true;
      else
        throw line.unknown(o);
    }
    // A line with "single" needs just its settings besides; any other must also name the register,
    // the prefix and the test file, since runHeaderExport builds its table list and its question
    // from them.
    if (e.settings.empty() ||
        (e.single.empty() && (e.registerTable.empty() || e.prefix.empty() || e.test.empty())))
      throw line.place.error("缺少 settings=、register=、prefix= 或 test=");
    out.push_back(std::move(e));
  }
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

std::string levelWord(const std::string& level) {
  if (level == "1") return "国家级";
  if (level == "2") return "省级";
  if (level == "3") return "地级";
  if (level == "4") return "县级";
  return "学校级";
}

// The register's codes of the family (bh "01", tabcode beginning with the prefix), in order.
std::vector<std::string> familyCodes(const model::Installation& inst, const HeaderExport& e) {
  dbf::Table reg = model::openTable(inst, e.registerTable);
  const int code = reg.field("tabcode"), bh = reg.field("bh");
  std::vector<std::string> out;
  reg.forEachLive([&](std::size_t r) {
    if (text::trimRight(reg.raw(r, bh)) != "01") return;
    std::string c(text::trim(reg.raw(r, code)));
    if (c.compare(0, e.prefix.size(), e.prefix) == 0) out.push_back(c);
  });
  return out;
}

// The excelh start row of a table: the first record whose tabcode begins with the code; 8.
int excelhRow(const model::Installation& inst, const std::string& code) {
  // The lookup is best effort: a missing excelh table or field, or no usable row number, falls
  // back to 8 rather than failing the workbook.
  try {
    dbf::Table t = model::openTable(inst, "excelh");
    const int tab = t.field("tabcode"), line = t.field("bline");
    int found = 0;
    t.forEachLive([&](std::size_t r) {
      // A matching record whose bline is out of range leaves found at 0, so a later match can
      // still supply the row.
      if (found) return;
      if (text::trim(t.raw(r, tab)).substr(0, code.size()) == code) {
        std::int64_t v = t.number(r, line).units();
        // The units carry the decimals, so they are divided away: 1200 at scale 2 becomes row 12,
        // and a fraction is cut off.
        for (int s = t.number(r, line).scale(); s > 0; --s) v /= 10;
        if (v > 0 && v < 1000000) found = static_cast<int>(v);
      }
    });
    return found ? found : 8;
  } catch (const Error&) {
    return 8;
  }
}

FillCell cellOf(const dbf::Table& t, std::size_t r, int f, std::uint16_t col) {
  FillCell c;
  c.col = col;
  const dbf::Field& fd = t.structure().field(f);
  if (fd.type == 'N' || fd.type == 'F') {
    c.number = true;
    c.value = t.number(r, f).toDouble();
  } else if (fd.type == 'M') {
    c.text = text::toUtf8(t.memo(r, f));
  } else {
    c.text = text::toUtf8(text::trimRight(t.raw(r, f)));  // leading blanks of a caption stay
  }
  return c;
}

// An empty record's value: no text, 0 for numbers.
FillCell emptyCell(const dbf::Field& fd, std::uint16_t col) {
  FillCell c;
  c.col = col;
  c.number = fd.type == 'N' || fd.type == 'F';
  return c;
}

}  // namespace

const std::vector<HeaderExport>& headerExports() {
  // Parsed on the first call and kept for the life of the program, so references handed out by
  // headerExport stay valid. If parsing throws, the next call tries again.
  static const std::vector<HeaderExport> all =
      parse(model::shippedFile("spreadsheet/header.txt"), "spreadsheet/header.txt");
  return all;
}

const HeaderExport& headerExport(std::string_view name) {
  for (const HeaderExport& e : headerExports())
    if (e.name == name) return e;
  throw Error("未知的导出：" + std::string(name));
}

// Returns nothing when the export may run, else the refusal text. With runs empty and refused "1",
// level 1 is told 国家级没有此功能！, level 2 passes and level 5 gets 级别错误！. With runs "2", level 3 is
// refused even when the refused list does not name it.
std::optional<std::string> headerGate(const model::Installation& inst, const HeaderExport& e) {
  if (e.runs.empty() && e.refused.empty()) return std::nullopt;  // every level runs
  const std::string level =
      model::UserScope::read(inst, model::UserScope::editionOfSettings(e.settings)).levelCode;
  if (!e.runs.empty() && level == e.runs) return std::nullopt;
  if (has(e.refused, level)) return levelWord(level) + "没有此功能！";
  if (e.runs.empty() && level.size() == 1 && level[0] >= '1' && level[0] <= '4')
    return std::nullopt;
  return std::string("级别错误！");
}

// The first and last lists are taken as written, whether or not the register holds their codes;
// exclude acts on the register's codes alone. With first a, last z and register codes z, b, a the
// order is a, b, z.
std::vector<std::string> headerTables(const model::Installation& inst, const HeaderExport& e) {
  std::vector<std::string> out = e.first;
  for (const std::string& c : familyCodes(inst, e))
    if (!has(e.first, c) && !has(e.last, c) && !has(e.exclude, c)) out.push_back(c);
  out.insert(out.end(), e.last.begin(), e.last.end());
  return out;
}

std::string missingTemplateNotice(const model::Installation& inst, const fs::path& templ) {
  return inst.locationPath(templ) + " 不存在，请将其拷贝到 " + inst.location("help") +
         " 文件夹后再做传送。";
}

std::string HeaderResult::closing() const { return notWrittenNotice(skipped, reasons); }

namespace {

// What writing one table's workbook came to, reported in the tables' order.
struct TableOutcome {
  std::vector<std::string> notices;
  bool silent = false;  // a table without data: neither written nor named
  bool written = false;
  bool failed = false;  // the new workbook is dropped
  // Why the table was skipped; may be empty, and then still takes its place so that skipped and
  // reasons stay parallel.
  std::string reason;
  std::exception_ptr error;  // not a file's failure (memory ran out): ends the run
};

// One table's workbook at fresh(target), its outcome in `o`.
void writeTable(const model::Installation& inst, const HeaderExport& e, const std::string& code,
                const fs::path& target, std::uint32_t sheetRows, const std::string& school,
                const std::string& county, dbf::Io& beside, TableOutcome& o) {
  dbf::Io& io = inst.io();
  const std::string table = e.transcription ? "gl" + code : code;
  // Opened per call, so workers share no table; src points into it and must not outlive it.
  model::SourceTables sources(inst);
  const model::SourceTable* src = nullptr;
  try {
    src = &sources.open(table);
  } catch (const Error&) {
    // A table that cannot be opened is not an empty one: it goes on to the checks below and is
    // reported as skipped instead of passing in silence.
    src = nullptr;
  }
  // Only tables with data: a table that holds none is neither written nor named.
  if (e.withData && src && src->ok()) {
    const EmptinessRule* rule = emptinessRule(code);
    if (rule && holdsNoData(*src->table, *rule)) {
      o.silent = true;
      return;
    }
  }
  // A table without its template gets no workbook and keeps its old one; the closing names it.
  const fs::path templ = templateFile(inst, code);
  if (!io.exists(templ)) {
    o.notices.push_back(missingTemplateNotice(inst, templ));
    o.reason = "表头模板不存在";
    return;
  }
  const HeaderLayout* layout = headerLayout(familyOf(table), table);
  if (!layout || !src || !src->ok()) {
    // A null or missing source reads 不存在, a source with another problem gives its own reason, and
    // a good table without a layout gives an empty one.
    o.reason = !src || src->problem == model::SourceTable::Problem::Missing ? "不存在"
               : !src->ok()                                                 ? src->reason
                                                                            : "";
    return;
  }
  const dbf::Table& t = *src->table;
  std::vector<int> fields;
  try {
    fields = layout->fields(t.structure());
  } catch (const Error& err) {
    o.reason = writeFailure(err);
    return;
  }
  // The records written, in stored order.
  std::vector<std::size_t> records;
  // When a filter is set and the table lacks its unit field, the index is negative and no record
  // passes, rather than every unit's records being written.
  const int unit = t.findField(e.filter == HeaderExport::Filter::County ? "distcode" : "xxdm");
  t.forEachLive([&](std::size_t r) {
    if (e.filter == HeaderExport::Filter::School &&
        (unit < 0 || text::trimRight(t.raw(r, unit)) != school))
      return;
    if (e.filter == HeaderExport::Filter::County &&
        (unit < 0 || t.raw(r, unit).substr(0, 6) != county))
      return;
    records.push_back(r);
  });
  const int start =
      layout->firstOnly ? 0 : (layout->startRow > 0 ? layout->startRow : excelhRow(inst, code));
  // Checks the last row before any writing: start row 8 with 10 records ends at 8 - 1 + 10 = 17.
  // The first-record layout has fixed cells and needs no such check.
  if (!layout->firstOnly && static_cast<std::uint64_t>(start) - 1 + records.size() > sheetRows) {
    o.reason = "行数超过工作表的上限";
    return;
  }
  // One row a record from the start row, or the first record's fields in their cells.
  std::size_t next = 0;
  std::vector<std::pair<std::uint32_t, std::vector<FillCell>>> oneRecord;
  if (layout->firstOnly) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // With no record the cells are still filled, with 0 or no text, so the block does not keep
      // what the template held there.
      auto [row, col] = layout->blockCell(i);
      const auto c = static_cast<std::uint16_t>(col);
      FillCell cell = records.empty() ? emptyCell(t.structure().field(fields[i]), c)
                                      : cellOf(t, records[0], fields[i], c);
      const auto r = static_cast<std::uint32_t>(row - 1);
      // Fields that follow one another on the same row are gathered into one entry, because the
      // filler is handed whole rows. The layout's rows count from 1, the filler's from 0.
      if (oneRecord.empty() || oneRecord.back().first != r) oneRecord.push_back({r, {}});
      oneRecord.back().second.push_back(std::move(cell));
    }
  }
  // fillTemplate pulls rows through this until it returns false. The position lives in next
  // outside the lambda, so the sequence can be run through once; the first-record cells are moved
  // out as they are handed over.
  FillRows rows = [&](std::uint32_t& row, std::vector<FillCell>& cells) {
    if (layout->firstOnly) {
      if (next >= oneRecord.size()) return false;
      row = oneRecord[next].first;
      cells = std::move(oneRecord[next].second);
      ++next;
      return true;
    }
    if (next >= records.size()) return false;
    // Rows count from 0 here: start row 8 puts the first record at index 7 and the third at 9.
    row = static_cast<std::uint32_t>(start - 1 + static_cast<int>(next));
    cells.clear();
    for (std::size_t i = 0; i < fields.size(); ++i)
      cells.push_back(cellOf(t, records[next], fields[i], static_cast<std::uint16_t>(i)));
    ++next;
    return true;
  };
  try {
    // The new workbook is built under its fresh name, so the earlier one at the target is
    // untouched until writeTables calls replace.
    fillTemplate(templ, WorkbookOutput::fresh(target), layout->textColumns, rows, beside);
    o.written = true;
  } catch (const Error& err) {
    o.failed = true;
    // A malformed file gets a notice of its own besides the reason in the closing text.
    if (err.kind() == Error::Kind::Malformed) o.notices.push_back(inst.shown(err));
    o.reason = writeFailure(err);
  }
}

// The run over the given tables, once the question has been answered: the output's earlier
// workbooks are already out of the way.
void writeTables(const model::Installation& inst, const HeaderExport& e,
                 const std::vector<std::string>& tables, const fs::path& folder,
                 exchange::Host& host, WorkbookOutput& output, std::uint32_t maxRows,
                 const Written& written, HeaderResult& res) {
  dbf::Io& io = inst.io();
  const std::string out = e.transcription ? "dgl" : "d";
  // A maxRows of 0 means the full sheet; kMaxRow is the last row's index, hence the + 1 to make a
  // count.
  const std::uint32_t sheetRows = maxRows > 0 ? maxRows : XlsxWriter::kMaxRow + 1;
  // The scope of the filters, read once.
  std::string school, county;
  if (e.filter != HeaderExport::Filter::None) {
    const model::UserScope scope =
        model::UserScope::read(inst, model::UserScope::editionOfSettings(e.settings));
    // School codes are compared whole, but a county by its first 6 characters, matching the cut
    // writeTable makes in distcode.
    if (e.filter == HeaderExport::Filter::School)
      school = text::trim(scope.school);
    else
      county = std::string(text::trim(scope.areas[2])).substr(0, 6);
  }
  // Each table's workbook is written on the workers, from its table read for it alone; the
  // notices, the results and the order of the tables are then taken in the tables' order.
  std::vector<TableOutcome> outcomes(tables.size());
  auto targetOf = [&](const std::string& code) { return folder / (out + code + ".xlsx"); };
  runJobs(tables.size(), static_cast<std::size_t>(workerCount(0)), [&](std::size_t job) {
    // Every job writes to its own element of a vector sized beforehand, so no lock is needed. The
    // host is not called from the workers; notices wait in the outcome.
    TableOutcome& o = outcomes[job];
    try {
      writeTable(inst, e, tables[job], targetOf(tables[job]), sheetRows, school, county,
                 output.io(), o);
    } catch (...) {
      o.error = std::current_exception();
    }
  });
  // Rethrown once all jobs have ended and before the first replace, so an error of this kind stops
  // the run ahead of any result being taken. With several, the earliest table's wins.
  for (const TableOutcome& o : outcomes)
    if (o.error) std::rethrow_exception(o.error);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const TableOutcome& o = outcomes[i];
    for (const std::string& n : o.notices) host.notice(n);
    if (o.silent) continue;
    const std::string table = e.transcription ? "gl" + tables[i] : tables[i];
    if (o.written) {
      output.replace(targetOf(tables[i]));
      res.written.push_back(targetOf(tables[i]).filename().string());
      continue;
    }
    // Drop applies where filling had started; a table skipped earlier, for want of a template for
    // example, has no new workbook to remove.
    if (o.failed) output.drop(targetOf(tables[i]));
    res.skipped.push_back(table);
    res.reasons.push_back(o.reason);
  }
  // The workbooks in place; a table whose workbook could not be put there keeps its old one.
  for (const fs::path& target : output.finish()) {
    // A table counted as written above moves to the skipped list here. Its name must still be in
    // res.written, as erase takes the find result unchecked.
    const std::string name = target.filename().string();
    res.written.erase(std::find(res.written.begin(), res.written.end(), name));
    // Takes the code back out of the file name: "dglab12.xlsx" has 12 characters, less 3 for "dgl"
    // and 5 for ".xlsx" leaves the 4 of "ab12".
    const std::string code = name.substr(out.size(), name.size() - out.size() - 5);
    res.skipped.push_back(e.transcription ? "gl" + code : code);
    res.reasons.push_back(output.reason(target));
  }
  std::vector<std::string> order;
  for (const std::string& code : tables) order.push_back(e.transcription ? "gl" + code : code);
  // Failures from finish were appended after the others, so both lists are put back into the
  // tables' order together.
  sortNotWritten(order, res.skipped, res.reasons);
  // The earlier workbooks the question allowed to go and that were not written again, except
  // those of the tables that failed (an old workbook is kept rather than lost).
  for (const std::string& c : res.deletion) {
    const fs::path p = folder / (out + c + ".xlsx");
    const std::string table = e.transcription ? "gl" + c : c;
    if (has(res.written, p.filename().string()) || has(res.skipped, table) || !io.exists(p))
      continue;
    output.discard(p);
  }
  // Page 1 of each workbook in place goes to the printer.
  if (written)
    for (const std::string& name : res.written)
      written(name.substr(out.size(), name.size() - out.size() - 5));
}

// The wait text while the workbooks are written.
constexpr const char* kStarting = "正在启动后台EXCEL，请稍候。。。";

}  // namespace

HeaderResult runHeaderExport(const model::Installation& inst, const HeaderExport& e,
                             const fs::path& folder, exchange::Host& host, std::uint32_t maxRows,
                             const Written& written) {
  HeaderResult res;
  dbf::Io& io = inst.io();
  const std::string out = e.transcription ? "dgl" : "d";
  WorkbookOutput output(inst, folder, host);
  // One test file stands for the whole earlier output. Without it nothing is asked and the
  // deletion list stays empty, so other old workbooks are left alone unless written anew.
  if (io.exists(folder / e.test)) {
    if (!host.askOkCancel(e.question)) {
      res.cancelled = true;
      return res;
    }
    // Built from the register's family, not from headerTables: codes found just in the first or
    // last list are not up for deletion, and keep protects the ones it names.
    for (const std::string& c : familyCodes(inst, e))
      if (!has(e.keep, c)) res.deletion.push_back(c);
  }
  host.wait(kStarting);
  writeTables(inst, e, headerTables(inst, e), folder, host, output, maxRows, written, res);
  return res;
}

// The same run for one code, with the question tied to that table's own workbook. Declining
// returns before the wait text and before any table is opened.
HeaderResult runHeaderTable(const model::Installation& inst, const HeaderExport& e,
                            const std::string& code, const fs::path& folder, exchange::Host& host,
                            std::uint32_t maxRows, const Written& written) {
  HeaderResult res;
  WorkbookOutput output(inst, folder, host);
  const fs::path target = folder / ((e.transcription ? "dgl" : "d") + code + ".xlsx");
  if (inst.io().exists(target)) {
    if (!host.askOkCancel(e.question)) {
      res.cancelled = true;
      return res;
    }
    res.deletion.push_back(code);
  }
  host.wait(kStarting);
  writeTables(inst, e, {code}, folder, host, output, maxRows, written, res);
  return res;
}

}  // namespace velm::spreadsheet
