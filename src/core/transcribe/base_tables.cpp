/*
 * Turns a text with one base table per line into descriptions that carry the field positions of
 * each result table. Each line is split into words and parsed, and its layout is worked out and
 * checked against the declared structures; the first bad line ends the whole parse with an error.
 * The two shipped lists are parsed on first use and then kept until the program ends, so pointers
 * from the lookups stay valid.
 */
#include "core/transcribe/base_tables.h"

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"

namespace velm::transcribe {
namespace {

bool isNumeric(char t) { return t == 'N' || t == 'F'; }

// The layout of gl<code> by the rules above, checked against the base table: the same fields
// in the same order and of the same types, the value columns and caption no narrower.
BaseLayout layoutOf(const BaseTable& b) {
  const model::TableDecl* out = model::findTableDecl(b.table());
  const model::TableDecl* in = model::findTableDecl(b.code);
  if (!out || !in) throw Error("没有声明表 " + std::string(out ? b.code : b.table()));
  const dbf::Structure& s = out->structure;
  const dbf::Structure& base = in->structure;
  if (s.fieldCount() != base.fieldCount())
    throw Error(b.table() + " 与 " + b.code + " 的字段数不同");
  // The positions found below in the result table also serve for the base table, so the fields
  // must agree index by index. Names are compared without regard to case; a result field may be
  // wider, which leaves room for sums, but its decimals must be equal.
  for (int f = 0; f < s.fieldCount(); ++f) {
    const dbf::Field& o = s.field(f);
    const dbf::Field& i = base.field(f);
    if (text::asciiLower(o.name) != text::asciiLower(i.name) || o.type != i.type ||
        o.width < i.width || o.decimals != i.decimals)
      throw Error(b.table() + " 的字段 " + o.name + " 与 " + b.code + " 不符");
  }
  BaseLayout l;
  while (l.header < s.fieldCount()) {
    const std::string n = text::asciiLower(s.field(l.header).name);
    if (n == "bhname" || n == "zydmname1") break;
    ++l.header;
  }
  // With three header fields the caption is field 3 and the row code field 4, or field 5 for a
  // specialty table. If no caption was found, header equals the field count, so codeAt lies past
  // the end and the next check refuses the table before any field is read by it. The key and name
  // have the fixed positions 0 and 1, hence at least two header fields.
  const int codeAt = l.header + (b.variant == Variant::Specialty ? 2 : 1);
  if (l.header < 2 || codeAt >= s.fieldCount())
    throw Error(b.table() + " 缺少表头、标题或编号字段");
  l.caption = l.header;
  l.rowCode = codeAt;
  const std::string code = text::asciiLower(s.field(codeAt).name);
  if (code != (b.variant == Variant::Specialty ? "zydm" : "bh") || s.field(codeAt).type != 'C' ||
      s.field(l.caption).type != 'C')
    throw Error(b.table() + " 的编号字段应为 " + (b.variant == Variant::Specialty ? "zydm" : "bh"));
  for (int f = 0; f < s.fieldCount(); ++f)
    if (isNumeric(s.field(f).type)) l.values.push_back(f);
  if (l.values.empty()) throw Error(b.table() + " 没有数值字段");
  return l;
}

BaseTable parseRow(const std::vector<std::string>& w) {
  if (w.size() != 4) throw Error("行应为: <代码> <fixed|specialty> <行目录> \"<标题>\"");
  BaseTable b;
  b.code = w[0];
  if (w[1] != "fixed" && w[1] != "specialty") throw Error("类别应为 fixed 或 specialty: " + w[1]);
  b.variant = w[1] == "fixed" ? Variant::Fixed : Variant::Specialty;
  b.catalogue = w[2];
  if (!model::findTableDecl(b.catalogue)) throw Error("没有声明表 " + b.catalogue);
  b.title = w[3];
  // Comes after the code and variant are set: the code names both structures, and the variant
  // decides where the row code is expected.
  b.layout = layoutOf(b);
  return b;
}

}  // namespace

std::string BaseTable::listEntry() const { return text::padRight(code, 8) + title; }

std::vector<BaseTable> parseBaseTables(std::string_view bytes) {
  std::vector<BaseTable> out;
  text::LineFile file(bytes, "transcribe/base.txt");
  for (const text::Line& line : file.lines()) {
    try {
      BaseTable b = parseRow(text::words(line.text, text::Quotes::Double));
      for (const BaseTable& seen : out)
        if (seen.code == b.code) throw Error("重复: " + b.code);
      out.push_back(std::move(b));
    } catch (const Error& e) {
      // The helpers throw without knowing the line; here their message is tied to it.
      throw line.error(e.what());
    }
  }
  return out;
}

const std::vector<BaseTable>& baseTables() {
  // If parsing throws, the static stays uninitialised, so the next call parses again and meets the
  // same error.
  static const std::vector<BaseTable> all =
      parseBaseTables(model::shippedFile("transcribe/base.txt"));
  return all;
}

const std::vector<BaseTable>& trainingBaseTables() {
  static const std::vector<BaseTable> all =
      parseBaseTables(model::shippedFile("transcribe/training_base.txt"));
  return all;
}

namespace {
// Exact, case-sensitive match; null when the code is not listed. The pointer refers into `all`, so
// the list must outlive it.
const BaseTable* findIn(const std::vector<BaseTable>& all, std::string_view code) {
  for (const BaseTable& b : all)
    if (b.code == code) return &b;
  return nullptr;
}
}  // namespace

const BaseTable* findBaseTable(std::string_view code) { return findIn(baseTables(), code); }
const BaseTable* findTrainingBaseTable(std::string_view code) {
  return findIn(trainingBaseTables(), code);
}

}  // namespace velm::transcribe
