#include "core/history/listing_export.h"

#include <algorithm>
#include <exception>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/table.h"
#include "core/model/structures.h"
#include "core/spreadsheet/text_memo.h"
#include "core/spreadsheet/workbook_output.h"
#include "core/spreadsheet/xlsx_writer.h"

namespace velm::history {

namespace {

// Writes rows [k * kRowsPerFile, ...) of the listing to one workbook: the field names, then
// figures as numbers (a blank one stays empty), the texts as text cells, each distinct text
// converted once.
void writeSlice(const dbf::Table& t, const std::vector<std::size_t>& rows, int fields,
                const std::vector<char>& yearFigure, std::size_t k, const fs::path& target,
                dbf::Io& io) {
  spreadsheet::XlsxWriter w(target, io);
  w.addSheet("Sheet1");
  for (int f = 0; f < fields; ++f)
    w.text(0, static_cast<std::uint16_t>(f), text::toUtf8(t.structure().field(f).name));
  std::vector<spreadsheet::TextMemo<std::string>> columns(static_cast<std::size_t>(fields));
  auto utf8 = [](std::string_view gbk) { return text::toUtf8(gbk); };
  const std::size_t from = k * kRowsPerFile, to = std::min(rows.size(), from + kRowsPerFile);
  for (std::size_t i = from; i < to; ++i)
    for (int f = 0; f < fields; ++f) {
      const auto row = static_cast<std::uint32_t>(i - from + 1);
      const auto col = static_cast<std::uint16_t>(f);
      const std::string_view raw = t.raw(rows[i], f);
      dbf::Decimal v;
      if (t.structure().field(f).type != 'N') {
        const std::string_view value = text::trim(raw);
        if (yearFigure[static_cast<std::size_t>(f)] && !value.empty() &&
            dbf::Decimal::tryParse(value, v)) {
          w.number(row, col, v.toDouble());
        } else {
          const std::string_view kept = text::trimRight(raw);
          w.text(row, col,
                 spreadsheet::asciiOnly(kept)
                     ? kept
                     : std::string_view(columns[static_cast<std::size_t>(f)].get(kept, utf8)));
        }
        continue;
      }
      if (dbf::Decimal::tryParse(raw, v) && !text::trim(raw).empty())
        w.number(row, col, v.toDouble());
    }
  w.close();
}

}  // namespace

std::vector<fs::path> listingExportFiles(const fs::path& folder, std::size_t rows,
                                         std::string_view base) {
  std::vector<fs::path> out{folder / (std::string(base) + ".xlsx")};
  for (std::size_t k = 1; k * kRowsPerFile < rows; ++k)
    out.push_back(folder / (std::string(base) + std::to_string(k) + ".xlsx"));
  return out;
}

ExportOutcome exportListing(const model::Installation& inst, const fs::path& folder,
                            exchange::Host& host,
                            const std::function<void(const std::string&)>& notice,
                            std::string_view tableName, std::string_view base, int workers) {
  dbf::Io& io = inst.io();
  const dbf::Table t = model::openTable(inst, tableName);
  const std::vector<std::size_t> rows = t.live();
  const std::vector<fs::path> files = listingExportFiles(folder, rows.size(), base);
  bool replace = false, askEach = false;
  if (io.exists(files[0])) {
    switch (host.askYesNoCancel(std::string(base) + "的EXCEL文件已存在！是否覆盖？")) {
      case exchange::Host::Answer::Cancel:
        return ExportOutcome::Cancelled;
      case exchange::Host::Answer::Yes:
        replace = true;
        break;
      case exchange::Host::Answer::No:
        askEach = true;
        break;
    }
  }
  if (files.size() == 2)
    notice("已超过16000行,超过的部分将转入[" + std::string(base) + "1.xlsx]");
  else if (files.size() == 3)
    notice("已超过32000行,超过的部分将转入[" + std::string(base) + "1和2.xlsx]");
  else if (files.size() > 3)
    notice("已超过32000行,超过的部分将转入[" + std::string(base) + "1至" +
           std::to_string(files.size() - 1) + ".xlsx]");

  // A replaced file goes to the trash; on the removable medium, or where no trash can be
  // used, it is removed.
  const bool removable = exchange::onRemovableMedium(inst, folder);
  auto discard = [&](const fs::path& p) {
    if ((removable || !host.moveToTrash(p)) && io.exists(p)) io.remove(p);
  };
  // Scratch files of an earlier run that was killed go first; this run's go at its end, however it
  // ends.
  spreadsheet::removeScratchFiles(io, folder);
  struct Sweep {
    dbf::Io& io;
    const fs::path& folder;
    ~Sweep() { spreadsheet::removeScratchFiles(io, folder); }
  } sweep{io, folder};
  const int fields = t.structure().fieldCount();
  // The figures of the two years are kept as text (a row may say "有" or "无" there instead);
  // where they hold a number they go out as numbers, so that a spreadsheet can add them up.
  std::vector<char> yearFigure(static_cast<std::size_t>(fields), 0);
  for (int f = 0; f < fields; ++f) {
    const std::string name = text::toUtf8(t.structure().field(f).name);
    yearFigure[static_cast<std::size_t>(f)] = name == "上年" || name == "本年";
  }
  // The questions first, in the files' order; then the workbooks side by side, each beside its
  // place (<file>.new); then, in order again, each put in place. A file that fails stops there,
  // as if written one after the other: the files before it stay, those after it are swept.
  std::vector<std::size_t> chosen;
  std::vector<char> existed;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const bool exists = io.exists(files[k]);
    if (exists && askEach &&
        !host.askYesNo("文件" + inst.displayPath(files[k]) + "已存在，是否覆盖？"))
      continue;
    chosen.push_back(k);
    existed.push_back(exists ? 1 : 0);
  }
  auto fresh = [&](std::size_t k) -> fs::path {
    fs::path p = files[k];
    return p += ".new";
  };
  std::vector<std::exception_ptr> errors(chosen.size());
  runJobs(chosen.size(), static_cast<std::size_t>(workerCount(workers)), [&](std::size_t j) {
    const fs::path& target = files[chosen[j]];
    try {
      writeSlice(t, rows, fields, yearFigure, chosen[j], fresh(chosen[j]), io);
    } catch (const Error& e) {
      // Told as a failure of the file the user knows, not of the one beside it.
      errors[j] = std::make_exception_ptr(e.path() == fresh(chosen[j]) ? e.naming(target) : e);
    } catch (...) {
      errors[j] = std::current_exception();
    }
  });
  for (std::size_t j = 0; j < chosen.size(); ++j) {
    if (errors[j]) std::rethrow_exception(errors[j]);
    const fs::path& target = files[chosen[j]];
    // Replaced with a trash: the new file is complete beside the old before the old goes.
    if (existed[j] && replace) {
      discard(target);
      io.rename(fresh(chosen[j]), target);
      continue;
    }
    try {
      io.rename(fresh(chosen[j]), target);
    } catch (const Error& e) {
      throw Error::atPath(target, " 写入失败：" + spreadsheet::writeFailure(e), e.kind());
    }
  }
  if (!chosen.empty()) io.syncDir(folder);
  // Yes also takes away the slices of an earlier, longer export.
  if (replace)
    for (std::size_t k = files.size();; ++k) {
      const fs::path old = folder / (std::string(base) + std::to_string(k) + ".xlsx");
      if (!io.exists(old)) break;
      discard(old);
    }
  return ExportOutcome::Written;
}

}  // namespace velm::history
