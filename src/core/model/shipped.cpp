#include "model/shipped.h"

#include "base/error.h"
#include "base/text.h"

namespace velm::model {

std::string_view shippedFile(const std::string& path) {
  auto it = embeddedData().find(path);
  if (it == embeddedData().end()) throw Error("缺少随程序提供的文件 " + path);
  return it->second;
}

bool hasShippedFile(const std::string& path) { return embeddedData().count(path) != 0; }

int TextTable::column(std::string_view name) const {
  std::string key = text::asciiLower(name);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (text::asciiLower(columns[i]) == key) return static_cast<int>(i);
  return -1;
}

TextTable parseTextTable(std::string_view text, const std::string& name) {
  TextTable t;
  std::size_t pos = 0;
  bool header = true;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') {
      if (pos > text.size()) break;
      continue;
    }
    std::vector<std::string> cells;
    std::size_t c = 0;
    while (true) {
      std::size_t tab = line.find('\t', c);
      cells.emplace_back(line.substr(c, tab == std::string_view::npos ? std::string_view::npos : tab - c));
      if (tab == std::string_view::npos) break;
      c = tab + 1;
    }
    if (header) {
      t.columns = std::move(cells);
      header = false;
    } else {
      if (cells.size() > t.columns.size())
        throw Error(name + " 的数据行多于字段: " + std::string(line));
      cells.resize(t.columns.size());
      t.rows.push_back(std::move(cells));
    }
  }
  return t;
}

}  // namespace velm::model
