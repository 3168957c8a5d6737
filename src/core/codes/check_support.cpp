/*
 * Prepares a code-table check in two steps. The first opens the declared table and defines its key
 * tag in memory, or adds one line to the report and yields nothing. The second walks the rows in
 * that tag's order, so the tag has to be defined on the table before a visit is planned.
 */
#include "codes/check_support.h"

#include "dbf/index.h"
#include "model/structures.h"
#include "base/text.h"

namespace velm::codes {

namespace fs = std::filesystem;

std::optional<dbf::Table> openChecked(const model::Installation& inst, std::string_view table,
                                      std::string_view tag, model::MessageReport& report) {
  const model::TableDecl& decl = model::tableDecl(table);
  fs::path path = inst.tablePath(decl.folder, decl.name);
  if (!inst.io().exists(path)) {
    report.add(gbk(inst.displayPath(path) + " 不存在  无法校验"));
    return std::nullopt;
  }
  dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Shared, inst.io());
  const model::TagDecl* key = nullptr;
  for (const model::TagDecl& d : decl.tags)
    if (text::asciiLower(d.name) == text::asciiLower(tag)) key = &d;
  bool indexable = key != nullptr;
  if (key)
    for (const std::string& f : key->fields)
      if (t.findField(f) < 0) indexable = false;
  // A tag name the declaration lacks leaves key null and ends here too, so key can be dereferenced
  // below.
  if (!indexable) {
    // Named after the declared file, so the line is the same whatever case the file has.
    fs::path index = inst.root() / decl.folder / (decl.name + ".cdx");
    report.add(gbk(inst.displayPath(index) + " 无索引 无法校验"));
    return std::nullopt;
  }
  t.defineTag(key->name, key->fields);
  return t;
}

Visit planVisit(const dbf::Table& t, std::string_view tag, int codeField,
                const model::AreaFilter& area, const std::optional<std::string>& chosen) {
  Visit v;
  const dbf::Index& index = t.tag(tag);
  v.rows.reserve(index.size());
  for (std::size_t r : index.rows())
    if (area.selects(t.raw(r, codeField))) v.rows.push_back(r);
  if (!chosen) {
    v.last = v.rows.size();
    return v;
  }
  std::string_view want = text::trimRight(*chosen);
  auto matches = [&](std::size_t pos) {
    return text::trimRight(t.raw(v.rows[pos], codeField)) == want;
  };
  std::size_t pos = 0;
  while (pos < v.rows.size() && !matches(pos)) ++pos;
  // Codes 01, 02, 02, 03 with 02 chosen give first 1 and last 3. A code that is absent or outside
  // the area leaves both at rows.size(), an empty range.
  v.first = v.last = pos;
  while (v.last < v.rows.size() && matches(v.last)) ++v.last;
  return v;
}

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }

}  // namespace velm::codes
