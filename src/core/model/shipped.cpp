/*
 * Looks up files compiled into the program by path and turns tab-separated text into a table. The
 * first line read supplies the columns, and each later one becomes a row beside its place in the
 * text.
 */
#include "core/model/shipped.h"

#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::model {

std::string_view shippedFile(const std::string& path) {
  auto it = embeddedData().find(path);
  if (it == embeddedData().end()) throw Error("缺少随程序提供的文件 " + path);
  return it->second;
}

bool hasShippedFile(const std::string& path) { return embeddedData().count(path) != 0; }

int TextTable::column(std::string_view name) const {
  // Letter case is ignored on both sides, and the leftmost column wins if two have the same name.
  std::string key = text::asciiLower(name);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (text::asciiLower(columns[i]) == key) return static_cast<int>(i);
  return -1;
}

int TextTable::needColumn(std::string_view column) const {
  int i = this->column(column);
  if (i < 0) throw Error(name + ": 缺少字段 " + std::string(column));
  return i;
}

TextTable parseTextTable(std::string_view text, const std::string& name) {
  TextTable t;
  t.name = name;
  text::LineFile file(text, name);
  bool header = true;
  for (const text::Line& line : file.lines()) {
    std::vector<std::string> cells = text::split(line.text, '\t');
    if (header) {
      t.columns = std::move(cells);
      header = false;
      continue;
    }
    // Under a four-column header, a row of two cells is padded with two empty ones and a row of
    // five is refused, so a column index fits every row.
    if (cells.size() > t.columns.size())
      throw line.error("数据行多于字段: " + std::string(line.text));
    cells.resize(t.columns.size());
    t.rows.push_back(std::move(cells));
    t.places.push_back(line);
  }
  return t;
}

}  // namespace velm::model
