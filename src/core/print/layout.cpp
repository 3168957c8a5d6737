/*
 * Parses tab-separated layout descriptions into Layout values, keeps the embedded ones in a list
 * built on first use, and resolves the tables they print. parseLayout throws on what is wrong
 * within a description itself, while checkLayouts compares the list with the declared tables and
 * forms and collects every mismatch as text. Layout, table, form and field names are lowercased on
 * parsing, and findLayout lowercases its key, so lookups ignore case.
 */
#include "core/print/layout.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/form.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"
#include "core/print/work_tables.h"

namespace velm::print {
namespace {

int toInt(const std::string& s, const text::Place& at) {
  // Only digits and at most four of them, so stoi meets no sign and cannot overflow; the largest
  // value is 9999. The empty test is needed because all_of holds for an empty string.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      s.size() > 4)
    throw at.error("不是数字: " + s);
  return std::stoi(s);
}

}  // namespace

Layout parseLayout(std::string_view text, const std::string& name) {
  Layout l;
  const text::LineFile file(text, name);
  for (const text::Line& line : file.lines()) {
    const std::vector<std::string> cell = text::split(line.text, '\t');
    const std::string& key = cell[0];
    // Counts the cells after the key, so need(2) asks for three in all; it has to run before those
    // cells are read. A cell that is present but empty passes.
    auto need = [&](std::size_t n) {
      if (cell.size() < n + 1) throw line.error(key + " 缺少内容");
    };
    if (key == "layout") {
      need(1);
      l.name = text::asciiLower(cell[1]);
    } else if (key == "kind") {
      need(1);
      if (cell[1] == "grid")
        l.kind = LayoutKind::Grid;
      else if (cell[1] == "card")
        l.kind = LayoutKind::Card;
      else if (cell[1] == "list")
        l.kind = LayoutKind::List;
      else
        throw line.error("未知的格式种类 " + cell[1]);
    } else if (key == "table") {
      need(1);
      l.workTable = text::asciiLower(cell[1]);
    } else if (key == "form") {
      need(1);
      l.form = text::asciiLower(cell[1]);
    } else if (key == "title") {
      need(1);
      l.title = cell[1];
    } else if (key == "page") {
      need(1);
      if (cell[1] == "portrait")
        l.page = PageChoice::Portrait;
      else if (cell[1] == "landscape")
        l.page = PageChoice::Landscape;
      else if (cell[1] == "auto")
        l.page = PageChoice::Auto;
      else
        throw line.error("未知的纸张方向 " + cell[1]);
    } else if (key == "rows") {
      need(1);
      // Zero sets no limit: planGrid then uses as many rows as fit.
      l.rowsPerPage = toInt(cell[1], line);
    } else if (key == "blank") {
      l.blank = true;
    } else if (key == "zeros") {
      need(1);
      l.zerosShown = cell[1] == "shown";
    } else if (key == "cover") {
      need(2);
      l.coverTable = text::asciiLower(cell[1]);
      l.coverForm = text::asciiLower(cell[2]);
    } else if (key == "fields") {
      need(1);
      if (cell[1] != "all") throw line.error("未知的选项 " + cell[1]);
      l.allFields = true;
    } else if (key == "column") {
      need(2);
      // Columns add up in the order of their lines, while a repeated single-valued key replaces
      // the earlier value.
      l.columns.push_back({text::asciiLower(cell[1]), cell[2]});
    } else {
      throw line.error("未知的项目 " + key);
    }
  }
  // Checked after the last line, so the keys may come in any order.
  if (l.name.empty()) throw file.error("缺少 layout");
  if (l.workTable.empty()) throw file.error("缺少 table");
  if (l.kind == LayoutKind::Grid && l.form.empty()) throw file.error("缺少 form");
  if (l.kind == LayoutKind::Card && l.form.empty() && l.columns.empty())
    throw file.error("缺少 form 或 column");
  if (l.kind == LayoutKind::List && l.columns.empty() && !l.allFields)
    throw file.error("缺少 column");
  return l;
}

const std::vector<Layout>& layouts() {
  // Built once, on the first call, even when several threads ask together. The list never changes
  // afterwards, so pointers from findLayout stay valid. If a description fails to parse, the error
  // reaches the caller and the next call tries again.
  static const std::vector<Layout> all = [] {
    std::vector<Layout> out;
    for (const auto& [file, bytes] : model::embeddedData()) {
      // Takes the .txt entries under layouts/ apart from the batch list, which is no layout. The
      // size test comes before the comparison of the ending because `size() - 4` would wrap on a
      // shorter name.
      if (file.rfind("layouts/", 0) != 0 || file.size() < 4 ||
          file.compare(file.size() - 4, 4, ".txt") != 0 || file == "layouts/batches.txt")
        continue;
      out.push_back(parseLayout(bytes, file));
    }
    return out;
  }();
  return all;
}

const Layout* findLayout(std::string_view name) {
  const std::string key = text::asciiLower(name);
  for (const Layout& l : layouts())
    if (l.name == key) return &l;
  return nullptr;
}

namespace {

// A list may run over any declared table; the other kinds over their print work tables.
const model::TableDecl* layoutTable(const Layout& l) {
  // A print work table wins over another declared table of the same name.
  if (const WorkTableDecl* w = findWorkTable(l.workTable)) return &w->decl;
  return l.kind == LayoutKind::List ? model::findTableDecl(l.workTable) : nullptr;
}

}  // namespace

std::filesystem::path layoutTablePath(const model::Installation& inst, const Layout& layout) {
  const model::TableDecl* d = layoutTable(layout);
  if (!d) throw Error("未知的打印工作表 " + layout.workTable);
  return inst.tablePath(d->folder, d->name);
}

std::vector<std::string> checkLayouts() {
  std::vector<std::string> faults;
  for (const Layout& l : layouts()) {
    const model::TableDecl* decl = layoutTable(l);
    if (!decl) {
      faults.push_back(l.name + ": 打印工作表 " + l.workTable + " 不存在");
      // Without the table's structure its fields cannot be checked, so the rest of this layout is
      // passed over.
      continue;
    }
    const model::TableDecl* w = decl;
    for (const LayoutColumn& c : l.columns)
      if (w->structure.find(c.field) < 0)
        faults.push_back(l.name + ": " + l.workTable + " 没有字段 " + c.field);
    // For the cover only the existence of its table and form is checked, not whether their fields
    // agree.
    if (!l.coverTable.empty() && !findWorkTable(l.coverTable))
      faults.push_back(l.name + ": 打印工作表 " + l.coverTable + " 不存在");
    if (!l.coverForm.empty() && !model::findForm(l.coverForm))
      faults.push_back(l.name + ": 表样 " + l.coverForm + " 不存在");
    if (!l.form.empty()) {
      // The form's columns are matched against the same structure as the layout's own, with one
      // fault for each missing field.
      const model::FormDescription* f = model::findForm(l.form);
      if (!f) {
        faults.push_back(l.name + ": 表样 " + l.form + " 不存在");
        continue;
      }
      for (const model::FormColumn& c : f->columns)
        if (w->structure.find(c.field) < 0)
          faults.push_back(l.name + ": " + l.workTable + " 没有表样 " + l.form + " 的字段 " +
                           c.field);
    }
  }
  return faults;
}

}  // namespace velm::print
