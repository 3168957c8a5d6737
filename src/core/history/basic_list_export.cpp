#include "history/basic_list_export.h"

#include "base/error.h"
#include "base/lines.h"
#include "base/text.h"
#include "dbf/table.h"
#include "model/shipped.h"
#include "model/structures.h"
#include "spreadsheet/xlsx_writer.h"

namespace velm::history {
namespace {

struct ExportLayout {
  std::string title;
  struct Column {
    std::string field, heading, group;  // UTF-8
  };
  std::vector<Column> columns;
};

const ExportLayout& layout() {
  static const ExportLayout l = [] {
    ExportLayout out;
    const std::string file = "history/jbqk-export.txt";
    text::LineFile lines(model::shippedFile(file), file, {text::Comments::Leading, true});
    std::string group, groupField;
    for (const text::Line& line : lines.lines()) {
      const std::vector<std::string> w = text::words(line.text, text::Quotes::Double);
      if (w.size() < 2) throw line.error("行的项不足");
      if (w[0] == "title") out.title = w[1];
      else if (w[0] == "group" && w.size() == 3) groupField = w[1], group = w[2];
      else if (w[0] == "column" && w.size() == 3) {
        out.columns.push_back({w[1], w[2], w[1] == groupField ? group : std::string()});
      } else throw line.error("未知的行: " + w[0]);
    }
    return out;
  }();
  return l;
}

}  // namespace

std::filesystem::path exportBasicList(const model::Installation& inst, exchange::Host& host) {
  dbf::Io& io = inst.io();
  const dbf::Table list = model::openTable(inst, "jbqk");
  const ExportLayout& l = layout();
  std::vector<int> fields;
  for (const ExportLayout::Column& c : l.columns) fields.push_back(list.field(c.field));
  const std::filesystem::path target = inst.resolve("xls") / "中职学校基本情况一览表.xlsx";
  std::filesystem::path fresh = target;
  fresh += ".new";
  {
    spreadsheet::XlsxWriter w(fresh, io);
    w.addSheet("Sheet1");
    w.text(0, 0, l.title);
    // Rows are written in order: the writer streams them to disk.
    for (std::size_t c = 0; c < l.columns.size(); ++c)
      if (!l.columns[c].group.empty()) w.text(4, static_cast<std::uint16_t>(c), l.columns[c].group);
    for (std::size_t c = 0; c < l.columns.size(); ++c) w.text(5, static_cast<std::uint16_t>(c), l.columns[c].heading);
    std::uint32_t row = 6;
    list.forEachLive([&](std::size_t r) {
      for (std::size_t c = 0; c < fields.size(); ++c) {
        const std::string_view v = list.structure().field(fields[c]).type == 'C' ? list.text(r, fields[c])
                                                                                 : text::trim(list.raw(r, fields[c]));
        if (!v.empty()) w.text(row, static_cast<std::uint16_t>(c), text::toUtf8(v));
      }
      ++row;
    });
    w.close();
  }
  if (io.exists(target) && !host.moveToTrash(target) && io.exists(target)) io.remove(target);
  io.rename(fresh, target);
  return target;
}

}  // namespace velm::history
