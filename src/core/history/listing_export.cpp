#include "core/history/listing_export.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/structures.h"
#include "core/spreadsheet/workbook_output.h"
#include "core/spreadsheet/xlsx_writer.h"

namespace velm::history {

std::vector<fs::path> listingExportFiles(const fs::path& folder, std::size_t rows, std::string_view base) {
  std::vector<fs::path> out{folder / (std::string(base) + ".xlsx")};
  for (std::size_t k = 1; k * kRowsPerFile < rows; ++k)
    out.push_back(folder / (std::string(base) + std::to_string(k) + ".xlsx"));
  return out;
}

ExportOutcome exportListing(const model::Installation& inst, const fs::path& folder, exchange::Host& host,
                            const std::function<void(const std::string&)>& notice, std::string_view tableName,
                            std::string_view base) {
  dbf::Io& io = inst.io();
  const dbf::Table t = model::openTable(inst, tableName);
  const std::vector<std::size_t> rows = t.live();
  const std::vector<fs::path> files = listingExportFiles(folder, rows.size(), base);
  bool replace = false, askEach = false;
  if (io.exists(files[0])) {
    switch (host.askYesNoCancel(std::string(base) + "的EXCEL文件已存在！是否覆盖？")) {
      case exchange::Host::Answer::Cancel: return ExportOutcome::Cancelled;
      case exchange::Host::Answer::Yes: replace = true; break;
      case exchange::Host::Answer::No: askEach = true; break;
    }
  }
  if (files.size() == 2)
    notice("已超过16000行,超过的部分将转入[" + std::string(base) + "1.xlsx]");
  else if (files.size() == 3)
    notice("已超过32000行,超过的部分将转入[" + std::string(base) + "1和2.xlsx]");
  else if (files.size() > 3)
    notice("已超过32000行,超过的部分将转入[" + std::string(base) + "1至" + std::to_string(files.size() - 1) +
           ".xlsx]");

  // A replaced file goes to the trash; on the removable medium, or where no trash can be
  // used, it is removed.
  const bool removable = exchange::onRemovableMedium(inst, folder);
  auto discard = [&](const fs::path& p) {
    if ((removable || !host.moveToTrash(p)) && io.exists(p)) io.remove(p);
  };
  // Scratch files of an earlier run that was killed go first; this run's go at its end, however it ends.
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
  for (std::size_t k = 0; k < files.size(); ++k) {
    const fs::path& target = files[k];
    const bool exists = io.exists(target);
    if (exists && askEach && !host.askYesNo("文件" + inst.displayPath(target) + "已存在，是否覆盖？")) continue;
    // Replaced with a trash: the new file is complete beside the old before the old goes.
    fs::path fresh = target;
    if (exists && replace) fresh += ".new";
    spreadsheet::XlsxWriter w(fresh, io);
    w.addSheet("Sheet1");
    for (int f = 0; f < fields; ++f)
      w.text(0, static_cast<std::uint16_t>(f), text::toUtf8(t.structure().field(f).name));
    const std::size_t from = k * kRowsPerFile, to = std::min(rows.size(), from + kRowsPerFile);
    // Figures as numbers (a blank one stays empty), the texts as text cells.
    for (std::size_t i = from; i < to; ++i)
      for (int f = 0; f < fields; ++f) {
        const auto row = static_cast<std::uint32_t>(i - from + 1);
        const auto col = static_cast<std::uint16_t>(f);
        dbf::Decimal v;
        if (t.structure().field(f).type != 'N') {
          const std::string_view value = text::trim(t.raw(rows[i], f));
          if (yearFigure[static_cast<std::size_t>(f)] && !value.empty() && dbf::Decimal::tryParse(value, v))
            w.number(row, col, v.toDouble());
          else
            w.text(row, col, text::toUtf8(text::trimRight(t.raw(rows[i], f))));
          continue;
        }
        if (dbf::Decimal::tryParse(t.raw(rows[i], f), v) && !text::trim(t.raw(rows[i], f)).empty())
          w.number(row, col, v.toDouble());
      }
    w.close();
    if (fresh != target) {
      discard(target);
      io.rename(fresh, target);
    }
  }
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
