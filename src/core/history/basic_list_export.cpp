/*
 * Fills the list's template with the live rows of jbqk and puts the result in place as the
 * finished workbook. The header layout supplies the fields, their column order and the start row;
 * a row callback hands records to the filler one at a time. Filling goes to a ".new" file beside
 * the target, so an error thrown on the way leaves the old workbook untouched.
 */
#include "core/history/basic_list_export.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/history/basic_list_template.h"
#include "core/model/structures.h"
#include "core/spreadsheet/header_layout.h"
#include "core/spreadsheet/template_filler.h"

namespace velm::history {

std::filesystem::path exportBasicList(const model::Installation& inst, exchange::Host& host) {
  dbf::Io& io = inst.io();
  const std::filesystem::path templ = basicListTemplate(inst);
  if (!io.exists(templ)) throw Error(inst.displayPath(templ) + " 不存在。");
  const dbf::Table list = model::openTable(inst, "jbqk");
  const spreadsheet::HeaderLayout& layout = *spreadsheet::headerLayout("jbqk", "jbqk");
  const std::vector<int> fields = layout.fields(list.structure());
  const std::filesystem::path target = inst.resolve("xls") / "中职学校基本情况一览表.xlsx";
  std::filesystem::path fresh = target;
  fresh += ".new";
  // Text fields as text cells, so codes and phone numbers keep their form; figures as numbers.
  const std::vector<std::size_t> live = list.live();
  std::size_t next = 0;
  const auto rows = [&](std::uint32_t& row, std::vector<spreadsheet::FillCell>& cells) {
    if (next == live.size()) return false;
    const std::size_t r = live[next];
    // Rows count from 0 here and startRow from 1: with startRow 7 the first live record gets 6,
    // the second 7.
    row = static_cast<std::uint32_t>(layout.startRow - 1 + static_cast<int>(next++));
    cells.clear();
    for (std::size_t c = 0; c < fields.size(); ++c) {
      spreadsheet::FillCell cell;
      cell.col = static_cast<std::uint16_t>(c);
      if (list.structure().field(fields[c]).type == 'C') {
        const std::string_view v = text::trimRight(list.text(r, fields[c]));
        // A blank text gets no cell; later cells keep their columns, since col comes from c.
        if (v.empty()) continue;
        cell.text = text::toUtf8(v);
      } else {
        cell.number = true;
        cell.value = list.number(r, fields[c]).toDouble();
      }
      cells.push_back(std::move(cell));
    }
    return true;
  };
  spreadsheet::fillTemplate(templ, fresh, layout.textColumns, rows, io);
  // Deletes the old workbook only if the trash refused it and it is still there, clearing the name
  // for the rename.
  if (io.exists(target) && !host.moveToTrash(target) && io.exists(target)) io.remove(target);
  io.rename(fresh, target);
  return target;
}

}  // namespace velm::history
