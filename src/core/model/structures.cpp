/*
 * Turns declaration text into TableDecl records and answers lookups by table name from them. The
 * parser walks the lines with one record open at a time: a table line starts it, field and tag
 * lines fill it, and end builds the structure, checks it and appends it. The shared list is made
 * on first use from the embedded model texts, each parsed with the tables read so far, so that
 * like can reach back across files.
 */
#include "core/model/structures.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"
#include "core/model/source_tables.h"

namespace velm::model {
namespace {

// The number of characters stoi used is compared with the length: "12" gives 12, while "12x" uses
// two of three and is refused. Empty or out-of-range text makes stoi throw, which ends in the same
// line error.
int toInt(const std::string& s, const text::Line& line) {
  try {
    std::size_t used = 0;
    int v = std::stoi(s, &used);
    if (used == s.size()) return v;
  } catch (...) {
  }
  throw line.error("数字不合法 " + s);
}

}  // namespace

std::vector<TableDecl> parseTableDecls(std::string_view text, const std::vector<TableDecl>& earlier,
                                       const std::string& name) {
  std::vector<TableDecl> out;
  std::vector<dbf::FieldDecl> fields;
  TableDecl cur;
  bool open = false;
  text::LineFile file(text, name, {text::Comments::Anywhere});
  for (const text::Line& line : file.lines()) {
    auto fail = [&](const std::string& what) -> void { throw line.error(what); };
    std::vector<std::string> w = text::words(line.text);
    if (w[0] == "table") {
      if (open) fail("缺少 end");
      if (w.size() != 3 && !(w.size() == 5 && w[3] == "like"))
        fail("table 行应为: table <名> <文件夹> [like <表>]");
      cur = TableDecl{text::asciiLower(w[1]), text::asciiLower(w[2]), {}, {}};
      fields.clear();
      if (w.size() == 5) {
        // A copy of an earlier table's fields; the field lines below replace or add fields.
        const std::string from = text::asciiLower(w[4]);
        const TableDecl* base = nullptr;
        // This text is searched before `earlier`, and the first match is kept. Only the fields are
        // copied from it, not the tags, so a like table has to declare its own.
        for (const std::vector<TableDecl>* list :
             {static_cast<const std::vector<TableDecl>*>(&out), &earlier})
          for (const TableDecl& d : *list)
            if (!base && d.name == from) base = &d;
        if (!base) fail(cur.name + ": like 的表 " + from + " 未在前面声明");
        fields = base->structure.decls();
      }
      open = true;
    } else if (w[0] == "end") {
      if (!open) fail("多余的 end");
      try {
        cur.structure = dbf::Structure(fields);
      } catch (const Error& e) {
        fail(cur.name + ": " + e.what());
      }
      // Tag fields can be checked only now, because a tag line may stand before the field lines it
      // refers to.
      for (const TagDecl& t : cur.tags)
        for (const std::string& f : t.fields)
          if (cur.structure.find(f) < 0) fail(cur.name + ": 索引字段 " + f + " 不存在");
      for (const TableDecl& d : out)
        if (d.name == cur.name) fail("表重复: " + cur.name);
      out.push_back(std::move(cur));
      open = false;
    } else if (!open) {
      fail("字段行不在 table 与 end 之间");
    } else if (w[0] == "tag") {
      if (w.size() != 3) fail("tag 行应为: tag <名> <字段>[+<字段>...]");
      TagDecl t{text::asciiLower(w[1]), {}};
      for (const std::string& f : text::split(w[2], '+'))
        t.fields.push_back(text::asciiLower(text::fromUtf8(f)));
      cur.tags.push_back(std::move(t));
    } else {
      if (w.size() < 3 || w.size() > 4 || w[1].size() != 1)
        fail("字段行应为: <名> <类型> <宽度> [<小数>]");
      // Field names are stored in GBK, like every text of a table (the listing's "编号").
      dbf::FieldDecl f{text::fromUtf8(w[0]),
                       static_cast<char>(std::toupper(static_cast<unsigned char>(w[1][0]))),
                       toInt(w[2], line), w.size() == 4 ? toInt(w[3], line) : 0};
      auto same = std::find_if(fields.begin(), fields.end(), [&](const dbf::FieldDecl& g) {
        return text::asciiLower(g.name) == text::asciiLower(f.name);
      });
      // Replacing in place keeps the field order: with a, b, c copied, a line for B changes the
      // second field and a line for d adds a fourth.
      if (same != fields.end())
        *same = std::move(f);
      else
        fields.push_back(std::move(f));
    }
  }
  if (open) throw file.error("缺少 end");
  return out;
}

const std::vector<TableDecl>& tableDecls() {
  // Every model/*.txt declares tables of one subsystem; files are read in name order.
  static const std::vector<TableDecl> decls = [] {
    std::vector<TableDecl> all;
    for (const auto& [name, bytes] : embeddedData()) {
      if (name.rfind("model/", 0) != 0 || name.size() < 4 ||
          name.compare(name.size() - 4, 4, ".txt") != 0)
        continue;
      std::vector<TableDecl> part = parseTableDecls(bytes, all, name);
      for (TableDecl& d : part) {
        // The parser rejects duplicates only within one text; this catches a name already declared
        // by an earlier file.
        for (const TableDecl& seen : all)
          if (seen.name == d.name) throw Error(name + ": 数据表 " + d.name + " 重复声明");
        all.push_back(std::move(d));
      }
    }
    return all;
  }();
  return decls;
}

const TableDecl* findTableDecl(std::string_view name) {
  std::string key = text::asciiLower(name);
  // "ZJJ31.DBF" and "zjj31" therefore find the same declaration.
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dbf") == 0) key.resize(key.size() - 4);
  for (const TableDecl& d : tableDecls())
    if (d.name == key) return &d;
  return nullptr;
}

const TableDecl& tableDecl(std::string_view name) {
  const TableDecl* d = findTableDecl(name);
  if (!d) throw Error("未知的数据表 " + std::string(name));
  return *d;
}

fs::path tableFile(const Installation& inst, std::string_view name) {
  const TableDecl& d = tableDecl(name);
  return inst.tablePath(d.folder, d.name);
}

// Passes on every declared tag, whereas SourceTables::read first tests whether the file has the
// tag's fields.
void defineTags(dbf::Table& t, const TableDecl& decl) {
  for (const TagDecl& tag : decl.tags) t.defineTag(tag.name, tag.fields);
}

dbf::Table openTable(const Installation& inst, std::string_view name, dbf::OpenMode mode) {
  const TableDecl& d = tableDecl(name);
  fs::path p = inst.tablePath(d.folder, d.name);
  if (!inst.io().exists(p)) throw Error(missingLine(inst, p));
  dbf::Table t = dbf::Table::open(p, mode, inst.io());
  defineTags(t, d);
  return t;
}

}  // namespace velm::model
