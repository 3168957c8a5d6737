/*
 * Exports whole tables, one workbook each, with a row for each live record that lies in scope.
 * Opening an export that has a key field works out the user's scope and stores it as flags; the
 * run reads these back, so the opening has to come first. The run lists the tables from the
 * register, asks its questions, writes the new workbooks in parallel jobs and only then puts them
 * in place. In a run that completes, a table ends up written, skipped with a reason that may be
 * empty, or passed over because the user declined.
 */
#include "core/spreadsheet/plain_export.h"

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
#include "core/spreadsheet/text_memo.h"
#include "core/spreadsheet/workbook_output.h"
#include "core/spreadsheet/xlsx_writer.h"

namespace velm::spreadsheet {

namespace {

std::vector<PlainExport> parse(std::string_view bytes, const std::string& name) {
  std::vector<PlainExport> out;
  for (const DescriptorLine& line : descriptorLines(bytes, name, "plain", 1)) {
    PlainExport e;
    e.name = line.words[0];
    for (const DescriptorOption& o : line.options) {
      const std::string& key = o.key;
      const std::string& value = o.value;
      if (key == "register")
        e.registerTable = value;
      else if (key == "prefix")
        e.prefix = value;
      else if (key == "exclude")
        e.exclude = splitOn(value, ',');
      else if (key == "stop")
        e.stop = value;
      else if (key == "source" && value == "gl")
        e.transcription = true;
      else if (key == "key")
        e.key = value;
      else if (key == "settings")
        e.settings = value;
      else if (key == "selection")
        e.selection = value;
      else if (key == "question")
        e.question = value;
      else if (key == "line")
        e.line = value;
      else
        throw line.unknown(o);
    }
    // The other options may be absent and stay empty: an empty key later means no scope filter, an
    // empty stop no early end.
    if (e.registerTable.empty() || e.prefix.empty() || e.settings.empty() || e.selection.empty())
      throw line.place.error("缺少 register=、prefix=、settings= 或 selection=");
    out.push_back(std::move(e));
  }
  return out;
}

std::string u(std::string_view gbk) { return std::string(text::trim(text::toUtf8(gbk))); }

// Whether a record's key lies in the export's scope (sendbs, sendname as the screen stored them).
class ScopeFilter {
 public:
  ScopeFilter(std::string level, std::string name)
      : level_(std::move(level)), name_(std::move(name)) {}
  bool keeps(std::string_view key) const {
    key = text::trimRight(key);
    if (level_ == "1") return true;
    if (level_ == "5" || level_ == "6") return key == name_;
    // The level sets how many leading bytes must match: with level 3 and name 1101, key 110105 is
    // kept and 110205 is not. An unknown level gives n = 0 and keeps nothing, and so does a name
    // of the wrong length.
    std::size_t n = level_ == "2" ? 2 : level_ == "3" ? 4 : level_ == "4" ? 6 : 0;
    return n > 0 && name_.size() == n && key.size() >= n && key.substr(0, n) == name_;
  }

 private:
  std::string level_, name_;
};

}  // namespace

const std::vector<PlainExport>& plainExports() {
  static const std::vector<PlainExport> all =
      parse(model::shippedFile("spreadsheet/plain.txt"), "spreadsheet/plain.txt");
  return all;
}

const PlainExport& plainExport(std::string_view name) {
  for (const PlainExport& e : plainExports())
    if (e.name == name) return e;
  throw Error("未知的导出：" + std::string(name));
}

std::string openPlainExport(const model::Installation& inst, const PlainExport& e) {
  // Without a key field there is no scope: the fixed line is shown and no flag is written.
  if (e.key.empty()) return e.line;
  const model::UserScope scope =
      model::UserScope::read(inst, model::UserScope::editionOfSettings(e.settings));
  // Two more characters for each step down: depth 0 keeps 2, depth 1 keeps 4, depth 2 keeps 6, the
  // lengths ScopeFilter demands of the name.
  auto area = [&](int depth) {
    return u(scope.areas[static_cast<std::size_t>(depth)])
        .substr(0, static_cast<std::size_t>(depth + 1) * 2);
  };
  // Zeros fill the code to ten places for display only, 1101 becoming 1101000000; the stored name
  // stays short.
  auto padded = [](std::string code) {
    return code + std::string(code.size() < 10 ? 10 - code.size() : 0, '0');
  };
  std::string line, name;
  if (scope.atSchool()) {
    name = u(scope.school);
    line = "学校级数据传送到EXCEL：传送" + name + "的全部基表数据";
  } else if (scope.level == model::Level::County) {
    name = area(2);
    line = "县级数据传送到EXCEL：传送" + padded(name) + u(scope.areaNames[2]) + "的全部基表数据";
  } else if (scope.level == model::Level::Prefecture) {
    name = area(1);
    line = "地级数据传送到EXCEL：传送" + padded(name) + u(scope.areaNames[1]) + "的全部基表数据";
  } else if (scope.level == model::Level::Province) {
    name = area(0);
    line = "省级数据传送到EXCEL：传送" + padded(name) + "的全部基表数据";
  } else if (scope.level == model::Level::Country) {
    line = "国家级数据传送到EXCEL：传送全部基表数据";
  } else {
    // An unrecognised level returns an empty line before any flag is written.
    return {};
  }
  // The name was turned to UTF-8 for the screen line and is turned back before storing, because
  // the filter compares it with the raw bytes of the key. At country level there is no name, so
  // only sendbs is written.
  std::map<std::string, std::string> values{{"sendbs", scope.levelCode}};
  if (scope.level != model::Level::Country) values["sendname"] = text::fromUtf8(name);
  model::writeFlags(inst, e.selection, values);
  return line;
}

std::vector<std::string> plainTables(const model::Installation& inst, const PlainExport& e) {
  dbf::Table reg = model::openTable(inst, e.registerTable);
  const int code = reg.field("tabcode"), bh = reg.field("bh");
  std::vector<std::string> out;
  bool stopped = false;
  // The walk goes on after the stop code, so a flag turns the remaining rows away; the stop table
  // itself is left out too. Stop and exclude are compared with the bare code, and gl is put in
  // front last.
  reg.forEachLive([&](std::size_t r) {
    if (stopped || text::trimRight(reg.raw(r, bh)) != "01") return;
    std::string c(text::trim(reg.raw(r, code)));
    if (c.compare(0, e.prefix.size(), e.prefix) != 0) return;
    if (!e.stop.empty() && c == e.stop) {
      stopped = true;
      return;
    }
    if (std::find(e.exclude.begin(), e.exclude.end(), c) != e.exclude.end()) return;
    out.push_back(e.transcription ? "gl" + c : c);
  });
  return out;
}

void writePlainWorkbook(const dbf::Table& t, const fs::path& target,
                        const std::function<bool(std::size_t)>& keep, std::uint32_t rowsPerSheet,
                        dbf::Io& io) {
  const dbf::Structure& s = t.structure();
  std::vector<std::string> names;
  for (const dbf::Field& f : s.fields()) names.push_back(f.name);
  std::vector<TextMemo<std::string>> columns(static_cast<std::size_t>(s.fieldCount()));
  auto utf8 = [](std::string_view gbk) { return text::toUtf8(gbk); };
  PlainWorkbook w(target, names, rowsPerSheet, io);
  t.forEachLive([&](std::size_t r) {
    // Tested before nextRow, so a filtered record leaves no empty row.
    if (keep && !keep(r)) return;
    w.nextRow();
    for (int f = 0; f < s.fieldCount(); ++f) {
      const auto col = static_cast<std::uint16_t>(f);
      switch (s.field(f).type) {
        case 'N':
        case 'F':
          w.number(col, t.number(r, f).toDouble());
          break;
        case 'M':
          if (std::string m = t.memo(r, f); !m.empty()) w.text(col, text::toUtf8(m));
          break;
        case 'L':
          if (!t.isBlank(r, f)) w.text(col, t.logical(r, f) ? "T" : "F");
          break;
        default:
          // Pure ASCII has the same bytes in GBK and UTF-8, so it skips both the conversion and
          // the column's memo. An empty text leaves its cell unwritten.
          if (std::string_view v = t.text(r, f); !v.empty())
            w.text(col, asciiOnly(v)
                            ? v
                            : std::string_view(columns[static_cast<std::size_t>(f)].get(v, utf8)));
          break;
      }
    }
  });
  w.close();
}

std::string PlainResult::closing() const { return notWrittenNotice(skipped, reasons); }

PlainResult runPlainExport(const model::Installation& inst, const PlainExport& e,
                           const fs::path& folder, exchange::Host& host,
                           std::uint32_t rowsPerSheet) {
  PlainResult res;
  const std::vector<std::string> tables = plainTables(inst, e);
  if (tables.empty()) return res;
  dbf::Io& io = inst.io();
  auto fileOf = [&](const std::string& table) { return folder / (table + ".xlsx"); };
  bool confirmEach = true;
  // Only the first table's file decides whether the general question is asked. If it is absent, or
  // the answer is No, confirmEach stays true and each existing workbook is asked about singly.
  if (io.exists(fileOf(tables.front()))) {
    switch (host.askYesNoCancel(e.question)) {
      case exchange::Host::Answer::Cancel:
        res.cancelled = true;
        return res;
      case exchange::Host::Answer::Yes:
        confirmEach = false;
        break;
      case exchange::Host::Answer::No:
        break;
    }
  }
  // "Yes" replaces each workbook once the new ones are complete; a table that fails keeps its old
  // one.
  WorkbookOutput output(inst, folder, host);
  // The scope the screen stored when it opened.
  std::optional<ScopeFilter> scope;
  if (!e.key.empty())
    scope.emplace(std::string(text::trim(model::readFlag(inst, e.selection, "sendbs"))),
                  std::string(text::trim(model::readFlag(inst, e.selection, "sendname"))));
  // The questions first, in the walk's order.
  std::vector<std::string> chosen;
  // All questions are asked before the jobs start, so no job has to wait for an answer. A declined
  // table enters neither written nor skipped.
  for (const std::string& table : tables)
    if (!confirmEach || !io.exists(fileOf(table)) ||
        host.askYesNo(exchange::replaceQuestion(inst, fileOf(table))))
      chosen.push_back(table);
  // Then the workbooks side by side, each written complete beside its old one from its table,
  // read for it alone and freed once written.
  std::vector<char> done(chosen.size(), 0);
  std::vector<std::string> why(chosen.size());
  std::vector<std::exception_ptr> errors(chosen.size());
  dbf::Io& beside = output.io();
  runJobs(chosen.size(), static_cast<std::size_t>(workerCount(0)), [&](std::size_t i) {
    const std::string& table = chosen[i];
    const fs::path target = fileOf(table);
    try {
      model::SourceTables sources(inst);
      const model::SourceTable* src = nullptr;
      try {
        src = &sources.open(table);
      } catch (const Error& err) {
        why[i] = writeFailure(err);
        return;
      }
      if (!src->ok()) {
        why[i] = src->problem == model::SourceTable::Problem::Missing ? "不存在" : src->reason;
        return;
      }
      const dbf::Table& t = *src->table;
      std::function<bool(std::size_t)> keep;
      if (scope) {
        const int key = t.findField(e.key);
        // A table without the key field cannot be filtered; it is left out with an empty reason
        // rather than exported whole.
        if (key < 0) return;
        keep = [&t, key, &scope](std::size_t r) { return scope->keeps(t.raw(r, key)); };
      }
      writePlainWorkbook(t, WorkbookOutput::fresh(target), keep, rowsPerSheet, beside);
      // Set only after the workbook was closed without an error; the loop after the jobs replaces
      // old files on this flag alone.
      done[i] = 1;
    } catch (const Error& err) {
      why[i] = writeFailure(err);
      output.drop(target);
    } catch (...) {
      // Caught here so the exception does not leave the job; it is kept by index and rethrown once
      // all jobs have ended.
      output.drop(target);
      errors[i] = std::current_exception();
    }
  });
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (!done[i]) {
      res.skipped.push_back(chosen[i]);
      res.reasons.push_back(why[i]);
      continue;
    }
    output.replace(fileOf(chosen[i]));
    res.written.push_back(fileOf(chosen[i]).filename().string());
  }
  // A failure that is not a file's (memory ran out) ends the run; the new workbooks go.
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  // The targets finish returns were counted as written above, so each moves to skipped with its
  // reason. The erase relies on the name being in written.
  for (const fs::path& target : output.finish()) {
    const std::string name = target.filename().string();
    res.written.erase(std::find(res.written.begin(), res.written.end(), name));
    res.skipped.push_back(target.stem().string());
    res.reasons.push_back(output.reason(target));
  }
  // Failures from finish were appended after the others, so names and reasons are put in table
  // order together, which keeps each reason beside its name.
  sortNotWritten(tables, res.skipped, res.reasons);
  return res;
}

}  // namespace velm::spreadsheet
