/*
 * Carries out the steps the code-table editors have in common, from typed values to cleaned table.
 * Typed values are looked up and written to a row by field name, the checks return the first
 * refusal text or nothing, and rows whose name starts with "dele" are dropped in two stages.
 * markDeletionNames only marks them through the edit buffer, while leavingCleanUp opens the table
 * exclusively, marks what is left and packs it. Both stages rely on isDeletionName, so they agree
 * on which names count. The functions share no mutable state.
 */
#include "core/codes/code_editing.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/edition.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::codes {

// Returns a reference, so a missing name yields a static empty string that outlives the call. A
// found value is valid only as long as its entry in the map.
const std::string& valueOf(const CodeValues& values, std::string_view name) {
  static const std::string none;
  auto it = values.find(std::string(name));
  return it == values.end() ? none : it->second;
}

void putFields(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values) {
  const dbf::Table& t = buffer.table();
  for (const auto& [name, value] : values) {
    const int f = t.findField(name);
    if (f >= 0) buffer.setText(row, f, value);
  }
}

bool isDeletionName(std::string_view nameGbk) {
  std::string_view t = text::trim(nameGbk);
  if (t.size() < 4) return false;
  return text::asciiLower(t.substr(0, 4)) == "dele";
}

const CodeTableInfo* codeTableInfo(std::string_view table) {
  // The widths are read from the code schemes once, on the first call, and must be declared ahead
  // of the array that uses them.
  static const std::size_t school = model::codeScheme(model::Edition::School).codeWidth,
                           training = model::codeScheme(model::Edition::Training).codeWidth;
  static const CodeTableInfo members[] = {
      {"zjj11", "xxdm", "xxmc", school},    {"xxjdm", "distcode", "distname", school},
      {"xxjbz", "xxjbz", "xxjbzname", 3},   {"xxjdmzp", "distcode", "distname", training},
      {"zpxj11", "xxdm", "xxmc", training}, {"zpfj11", "distcode", "distname", training},
  };
  // Only the argument is lowered, so table names added to the array must be written in lower case.
  std::string name = text::asciiLower(text::trim(table));
  for (const CodeTableInfo& m : members)
    if (name == m.table) return &m;
  return nullptr;
}

std::size_t leavingCleanUp(const model::Installation& inst, const CodeTableInfo& member,
                           bool dropEmptyKeys) {
  dbf::Table t = model::openTable(inst, member.table, dbf::OpenMode::Exclusive);
  const int name = t.field(member.nameField);
  const int key = t.field(member.keyField);
  std::size_t removed = 0;
  for (std::size_t r = 0; r < t.size(); ++r) {
    // Rows marked earlier count as well, so a table that holds nothing but old marks is still
    // packed.
    if (t.isDeleted(r)) {
      ++removed;
      continue;
    }
    bool drop =
        isDeletionName(t.text(r, name)) || (dropEmptyKeys && text::trim(t.text(r, key)).empty());
    if (drop) {
      t.setDeleted(r, true);
      ++removed;
    }
  }
  // Packing waits until the loop has ended, because it removes rows and would shift the numbers r
  // runs through.
  if (removed > 0) {
    t.pack();
    t.save();
  }
  return removed;
}

std::size_t leavingCleanUp(const model::Installation& inst, std::string_view table,
                           bool dropEmptyKeys) {
  const CodeTableInfo* m = codeTableInfo(table);
  if (!m) throw Error(std::string(table) + " 不是代码表");
  return leavingCleanUp(inst, *m, dropEmptyKeys);
}

std::size_t markDeletionNames(dbf::EditBuffer& buffer, const std::vector<std::size_t>& rows,
                              int nameField) {
  std::size_t marked = 0;
  for (std::size_t r : rows) {
    // Row numbers past the end of the table are skipped rather than read, and rows already deleted
    // are not counted again.
    if (r >= buffer.table().size() || buffer.table().isDeleted(r)) continue;
    if (isDeletionName(buffer.table().text(r, nameField))) {
      buffer.remove(r);
      ++marked;
    }
  }
  return marked;
}

std::optional<std::string> checkFrameRules(std::string_view codeGbk, std::size_t keyWidth,
                                           std::string_view nameGbk, const FrameMessages& m) {
  std::string_view code = text::trim(codeGbk);
  if (code.empty()) return std::string(m.codeEmpty);
  if (code.size() < keyWidth) return std::string(m.codeIncomplete);
  if (text::trim(nameGbk).empty()) return std::string(m.nameEmpty);
  return std::nullopt;
}

bool phoneIncomplete(std::string_view phoneGbk) {
  // Positions count from 1 and include both ends. "12345" fills 1 to 5 but leaves 7 to 20 blank,
  // so it is incomplete; "010-1234" has "34" at 7 and 8 and passes.
  auto blank = [&](std::size_t first, std::size_t last) {
    return text::trim(text::byteRange(phoneGbk, first, last)).empty();
  };
  return blank(1, 5) || blank(7, 20);
}

std::optional<std::string> checkCodeArea(std::string_view codeGbk, const model::AreaFilter& area,
                                         std::string_view subject) {
  // Indexed by the area's depth: depth 2 picks the text about the first 4 digits. Slot 0 is never
  // read, since depth 0 returns before the lookup, and a deeper level would need its own entry.
  static const char* const what[] = {nullptr, "前2位与您选择的省级码不一致,请重新输入！",
                                     "前4位与您选择的地级码不一致,请重新输入！",
                                     "前6位与您选择的县级码不一致,请重新输入！"};
  if (area.depth() <= 0) return std::nullopt;
  if (!area.selects(text::trim(codeGbk))) return std::string(subject) + what[area.depth()];
  return std::nullopt;
}

}  // namespace velm::codes
