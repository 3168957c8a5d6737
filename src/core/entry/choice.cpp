#include "entry/choice.h"

#include "base/text.h"
#include "model/flags.h"

namespace velm::entry {

const char* const kSchoolNotFound = "您所设定的学校代码不存在，请在学校代码编辑中输入！";

std::string presetSchool(std::string_view level, std::string_view lastChosen,
                         std::string_view firstOfList, bool listEmpty) {
  if (listEmpty) return {};
  std::string_view lv = text::trim(level);
  std::string last(text::trim(lastChosen));
  std::string first(text::trim(firstOfList));
  std::size_t digits = 0;
  if (lv == "5" || lv == "4") digits = 6;
  else if (lv == "3") digits = 4;
  else if (lv == "2") digits = 2;
  else if (lv == "1") return last;
  else return first;
  if (last.size() >= digits && first.size() >= digits && last.compare(0, digits, first, 0, digits) == 0)
    return last;
  return first;
}

std::string sponsorName(std::string_view xxjbzname) {
  std::string_view s = text::byteRange(xxjbzname, 4, 29);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t step = text::isLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + step > s.size()) break;
    i += step;
  }
  return std::string(text::trimRight(s.substr(0, i)));
}

bool chooseSchool(EntryTables& tables, std::string_view code, std::string_view baseTable,
                  std::string_view keyField) {
  const std::string chosen(text::trim(code));
  if (chosen.empty()) return false;
  LoadedTable& reg = tables.get("zjj11");
  const std::vector<std::size_t>& rows = reg.rowsOf(chosen);
  if (rows.empty()) return false;
  const dbf::Table& t = reg.table();
  const std::size_t r = rows.front();
  auto field = [&](const char* name) { return std::string(t.text(r, t.field(name))); };
  const model::Installation& inst = tables.installation();
  model::writeFlags(inst, "xxflag1",
                    {{"xxdm", chosen},
                     {"xxmc", field("xxmc")},
                     {"xxqhm", field("xxqhm")},
                     {"bxlx", field("bxlx")},
                     {"xxjbz", field("xxjbz")},
                     {"xxjbzname", sponsorName(field("xxjbzname"))},
                     {"xxszd", field("xxszd")},
                     {"xz", field("xz")},
                     {"combxxdm", chosen}});
  model::writeFlags(inst, "xxdm1", {{"chkxxdm", chosen}, {"delxxdm", chosen}, {"xxdm", chosen}});
  model::writeFlags(inst, "flag1", {{"xxdm", chosen}});
  tables.get(baseTable, keyField).purge();
  return true;
}

}  // namespace velm::entry
