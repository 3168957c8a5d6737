#include "model/flags.h"

#include "base/error.h"
#include "model/structures.h"
#include "base/text.h"

namespace velm::model {

bool isFlagTable(std::string_view name) {
  static const char* names[] = {"flag1",  "flagzp1", "xxflag1", "xxflagzp1", "xxdm1", "xxdmzp1",
                                "xxflag2", "xxflagzp2", "year1", "flag2"};
  std::string n = text::asciiLower(name);
  for (const char* k : names)
    if (n == k) return true;
  return false;
}

std::string checkFlagTable(const Installation& inst, std::string_view name) {
  const TableDecl& d = tableDecl(name);
  try {
    dbf::Table t = dbf::Table::open(inst.tablePath(d.folder, d.name), dbf::OpenMode::Shared, inst.io());
    for (const dbf::Field& f : d.structure.fields())
      if (t.findField(f.name) < 0) return "缺少字段 " + f.name;
    if (t.liveCount() == 0) return "没有记录";
  } catch (const Error&) {
    return "已损坏";
  }
  return {};
}

FlagRecord::FlagRecord(const Installation& inst, std::string_view table)
    : table_(openTable(inst, table)) {
  std::vector<std::size_t> live = table_.live();
  if (live.empty()) throw Error(inst.displayPath(table_.path()) + " 没有记录");
  row_ = live.front();
}

std::string FlagRecord::text(std::string_view field) const {
  return std::string(table_.text(row_, table_.field(field)));
}

std::string FlagRecord::stored(std::string_view field) const {
  return std::string(table_.raw(row_, table_.field(field)));
}

std::string FlagRecord::utf8(std::string_view field) const { return text::toUtf8(text(field)); }

bool FlagRecord::logical(std::string_view field) const {
  return table_.logical(row_, table_.field(field));
}

void FlagRecord::set(std::string_view field, std::string_view gbk) {
  table_.setFromText(row_, table_.field(field), gbk);
}

void FlagRecord::setLogical(std::string_view field, bool value) {
  table_.setLogical(row_, table_.field(field), value);
}

void FlagRecord::save() { table_.save(); }

std::string readFlag(const Installation& inst, std::string_view table, std::string_view field) {
  return FlagRecord(inst, table).text(field);
}

void writeFlags(const Installation& inst, std::string_view table,
                const std::map<std::string, std::string>& values) {
  FlagRecord r(inst, table);
  for (const auto& [k, v] : values) r.set(k, v);
  r.save();
}

}  // namespace velm::model
