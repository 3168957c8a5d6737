/*
 * Inspects, reads and writes the one-record settings tables. inspectFlagTable() changes nothing
 * and sorts a table into a verdict; FlagRecord opens a table, settles on its first live row and
 * keeps changes in memory until save(). readFlag() and writeFlags() open a new FlagRecord on each
 * call, while writeFlagGroup() prepares several and commits the changed ones through one write
 * set.
 */
#include "core/model/flags.h"

#include <optional>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/decimal.h"
#include "core/dbf/write_set.h"
#include "core/model/structures.h"

namespace velm::model {

bool isFlagTable(std::string_view name) {
  static const char* names[] = {"flag1",   "flagzp1", "xxflag1",   "xxflagzp1", "xxdm1",
                                "xxdmzp1", "xxflag2", "xxflagzp2", "year1",     "flag2"};
  // Letter case is ignored but the whole name must match: "FLAG1" is found, "flag1.dbf" is not.
  std::string n = text::asciiLower(name);
  for (const char* k : names)
    if (n == k) return true;
  return false;
}

namespace {

// Whether a stored value is one its field's type can hold: a number, a logical mark, a date.
bool holdable(const dbf::Field& f, std::string_view raw) {
  switch (f.type) {
    case 'N':
    case 'F': {
      dbf::Decimal d;
      return dbf::Decimal::tryParse(raw, d);
    }
    case 'L':
      // A blank or '?' is the mark of a logical field not yet set, so both pass beside the true
      // and false letters.
      return raw.size() == 1 &&
             std::string_view(" ?TtFfYyNn").find(raw[0]) != std::string_view::npos;
    case 'D': {
      // A blank date means that no date is set, which is a valid value.
      if (text::trim(raw).empty()) return true;
      if (raw.size() != 8) return false;
      for (char c : raw)
        if (c < '0' || c > '9') return false;
      const int month = (raw[4] - '0') * 10 + (raw[5] - '0'),
                day = (raw[6] - '0') * 10 + (raw[7] - '0');
      // Month and day are checked by range only, not against the length of the month: "20241301"
      // is refused, "20240231" passes.
      return month >= 1 && month <= 12 && day >= 1 && day <= 31;
    }
    default:
      return true;
  }
}

}  // namespace

FlagTableState inspectFlagTable(const Installation& inst, std::string_view name) {
  using V = FlagTableState::Verdict;
  const TableDecl& d = tableDecl(name);
  const fs::path path = inst.tablePath(d.folder, d.name);
  FlagTableState st;
  std::string bytes;
  try {
    // Reading is kept apart from parsing so that the two failures get different verdicts: an Error
    // here means Unreadable, one from parse() below means Damaged.
    bytes = inst.io().readAll(path);
  } catch (const Error& e) {
    st.verdict = V::Unreadable;
    st.problem = inst.shown(e);
    return st;
  }
  std::optional<dbf::Table> t;
  try {
    t.emplace(dbf::Table::parse(std::move(bytes), {}, path.string()));
  } catch (const Error&) {
    st.verdict = V::Damaged;
    st.problem = "已损坏";
    return st;
  }
  const std::vector<std::size_t> live = t->live();
  if (live.empty()) {
    st.verdict = V::Damaged;
    st.problem = "没有记录";
    return st;
  }
  // The loop follows the declared fields, so a field that only the file has is not reported.
  for (const dbf::Field& f : d.structure.fields()) {
    const int i = t->findField(f.name);
    if (i < 0) {
      st.missingFields.push_back(f.name);
      continue;
    }
    // The value is judged by the type the file itself gives the field, not by the declared one.
    // Only the first live row is looked at, the same row FlagRecord works on.
    const dbf::Field& stored = t->structure().field(i);
    if (!holdable(stored, t->raw(live.front(), i))) st.badFields.push_back(f.name);
  }
  if (!st.missingFields.empty() || !st.badFields.empty()) {
    st.verdict = V::Outdated;
    // Bad values take precedence in the text: with one bad and one missing field, problem names
    // only the bad one, but both lists go back to the caller.
    if (!st.badFields.empty()) {
      st.problem = "字段";
      for (const std::string& f : st.badFields) st.problem += " " + f;
      st.problem += " 的值无效";
    } else {
      st.problem = "缺少字段";
      for (const std::string& f : st.missingFields) st.problem += " " + f;
    }
  }
  return st;
}

std::string checkFlagTable(const Installation& inst, std::string_view name) {
  // Sound is the one verdict for which no problem text is set, so the text alone can serve as the
  // answer.
  return inspectFlagTable(inst, name).problem;
}

FlagRecord::FlagRecord(const Installation& inst, std::string_view table)
    : table_(openTable(inst, table)) {
  std::vector<std::size_t> live = table_.live();
  if (live.empty()) throw Error(inst.displayPath(table_.path()) + " 没有记录");
  // The row is chosen once and used by every later call on this object; further live rows are
  // ignored.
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
  const int f = table_.field(field);
  // The stored bytes before and after are compared, not the given text, so writing a value that is
  // already there does not count as a change. Once set, changed_ stays true, even when a later
  // call puts the old value back.
  const std::string before(table_.raw(row_, f));
  table_.setFromText(row_, f, gbk);
  if (table_.raw(row_, f) != before) changed_ = true;
}

void FlagRecord::setLogical(std::string_view field, bool value) {
  const int f = table_.field(field);
  const std::string before(table_.raw(row_, f));
  table_.setLogical(row_, f, value);
  if (table_.raw(row_, f) != before) changed_ = true;
}

// Saves whether or not anything changed, and leaves changed_ as it is; callers who want to skip an
// idle write must ask changed() first.
void FlagRecord::save() { table_.save(); }

std::string readFlag(const Installation& inst, std::string_view table, std::string_view field) {
  return FlagRecord(inst, table).text(field);
}

void writeFlags(const Installation& inst, std::string_view table,
                const std::map<std::string, std::string>& values) {
  FlagRecord r(inst, table);
  // All the fields are set in memory before the one save, so an exception from set() leaves
  // without saving any of them.
  for (const auto& [k, v] : values) r.set(k, v);
  r.save();
}

void writeFlagGroup(
    const Installation& inst,
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& records) {
  // All records are read and changed in memory before the first one is handed to the write set, so
  // an exception in this loop means none of the new values is written.
  std::vector<FlagRecord> read;
  read.reserve(records.size());
  for (const auto& [table, values] : records) {
    FlagRecord& r = read.emplace_back(inst, table);
    for (const auto& [k, v] : values) r.set(k, v);
  }
  // These pointers refer to elements of `read`, which must not grow while they are in use. They
  // keep the order of `records`, and so the tables are handed over in the caller's order.
  std::vector<dbf::Table*> changed;
  for (FlagRecord& r : read)
    if (r.changed()) changed.push_back(&r.table_);
  // With nothing changed, no write set is even made.
  if (changed.empty()) return;
  // The old files wait for their removal in temp, not beside the tables.
  dbf::WriteSet set(inst.io(), inst.root(), inst.resolve("temp"));
  for (dbf::Table* t : changed) set.keep(*t);
  set.commit();
}

}  // namespace velm::model
