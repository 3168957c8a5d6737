/*
 * Picks the school a list starts on and records the user's choice of a school or other unit. The
 * choice is looked up in the register, its header fields are gathered into a selection, and the
 * flag records are written as one group before the form's own table is purged of stray rows.
 * Nothing is written unless the code is found.
 */
#include "core/entry/choice.h"

#include <map>

#include "core/base/text.h"
#include "core/model/flags.h"

namespace velm::entry {

std::string presetSchool(std::string_view level, std::string_view lastChosen,
                         std::string_view firstOfList, bool listEmpty,
                         const model::CodeScheme& scheme) {
  if (listEmpty) return {};
  std::string_view lv = text::trim(level);
  std::string last(text::trim(lastChosen));
  std::string first(text::trim(firstOfList));
  const int depth = scheme.depthOf(lv);
  if (depth < 0) return first;
  // The last choice is returned unchecked here, so the result can be empty or absent from the
  // list.
  if (depth == 0) return last;
  const std::size_t digits = model::CodeScheme::areaDigits(depth);
  // Both codes must be long enough for the comparison to mean anything. With four digits, 110105
  // and 110108 share 1101, so the last choice stays.
  if (last.size() >= digits && first.size() >= digits &&
      last.compare(0, digits, first, 0, digits) == 0)
    return last;
  return first;
}

std::string sponsorName(std::string_view xxjbzname) {
  std::string_view s = text::byteRange(xxjbzname, 4, 29);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t step = text::isLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    // A lead byte at the very end has lost its second half to the byte range; stopping before it
    // avoids returning half a character.
    if (i + step > s.size()) break;
    i += step;
  }
  return std::string(text::trimRight(s.substr(0, i)));
}

bool chooseSchool(EntryTables& tables, std::string_view code, std::string_view baseTable,
                  std::string_view keyField) {
  model::FormDescription f = model::form(baseTable);
  f.keyField = std::string(keyField);
  return chooseUnit(tables, code, f);
}

bool chooseUnit(EntryTables& tables, std::string_view code, const model::FormDescription& form) {
  const std::string chosen(text::trim(code));
  if (chosen.empty()) return false;
  LoadedTable& reg = tables.get(form.registerTable);
  const std::vector<std::size_t>& rows = reg.rowsOf(chosen);
  if (rows.empty()) return false;
  const dbf::Table& t = reg.table();
  const std::size_t r = rows.front();
  const model::Installation& inst = tables.installation();
  const model::CodeScheme& scheme = form.scheme();
  std::map<std::string, std::string> selection;
  for (std::size_t i = 0; i < form.header.size(); ++i) {
    const std::string& field = form.header[i];
    // The first header field takes the trimmed code itself; the others come from the register row.
    std::string value = i == 0 ? chosen : std::string(t.text(r, t.field(field)));
    // The selection keeps the sponsor's name without its code.
    if (field == "xxjbzname") value = sponsorName(value);
    selection[field] = std::move(value);
  }
  // Set after the loop, so it wins if the header also lists this field.
  selection[form.lastChosenField] = chosen;
  // The three records are one group save, renamed in this order; a record that already holds
  // these values is not rewritten.
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> records;
  records.emplace_back(std::string(scheme.selection), std::move(selection));
  records.emplace_back(
      std::string(scheme.unitRecord),
      std::map<std::string, std::string>{
          {form.checkField, chosen}, {form.deleteField, chosen}, {form.unitField, chosen}});
  if (form.current)
    records.emplace_back(std::string(scheme.settings),
                         std::map<std::string, std::string>{{"xxdm", chosen}});
  model::writeFlagGroup(inst, records);
  // This is a separate save after the group: if it throws, the selection is already written. Its
  // result is ignored, since having no stray rows is no failure.
  tables.get(form.table, form.keyField).purge();
  return true;
}

}  // namespace velm::entry
