#pragma once
// One school's rows of a base table as its row editor holds them: seeded from the row
// catalogue on a first visit, re-stamped with the register's header fields on a later one,
// or (free rows) filled up with blank rows that exist only on the screen until a code is
// typed into them. Every change stays here until the save step commits it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/entry/entry_tables.h"
#include "core/model/form.h"
#include "core/model/installation.h"

namespace velm::entry {

// The header fields that every row of a unit carries (the form's list: the code first, the
// name second), GBK, as the edition's current selection record holds them.
struct SchoolHeader {
  std::vector<std::pair<std::string, std::string>> fields;
  const std::string& code() const { return fields.at(0).second; }
  const std::string& name() const { return fields.at(1).second; }
  // The value of a header field; empty when the form has no such field.
  std::string value(std::string_view field) const;
  void setName(std::string n) { fields.at(1).second = std::move(n); }
};
SchoolHeader readSelection(const model::Installation& inst, const model::FormDescription& form);
// The school edition's eight header fields.
SchoolHeader readSelection(const model::Installation& inst);

// The rows an editor shows: header fields stamped, in stored order, new ones after them.
class SchoolRows {
 public:
  // Opens the school's rows of the form's table. A fixed-row table without a catalogue row
  // throws velm::Error "\Velmarcorine\local\bhzjj.dbf 中没有 <table> 的行，无法录入！".
  SchoolRows(EntryTables& tables, const model::FormDescription& form, SchoolHeader header);

  const model::FormDescription& form() const { return *form_; }
  const SchoolHeader& header() const { return header_; }
  // The buffered rows (a table of the base table's structure, without a file).
  dbf::Table& rows() { return *work_; }
  const dbf::Table& rows() const { return *work_; }
  // Rows the grid shows: the buffered ones and, for free rows, blank ones up to the form's
  // count.
  std::size_t viewRows() const;
  // The buffered row of a view row, made (stamped with the header) when it is a blank one.
  std::size_t materialize(std::size_t viewRow);
  bool isBuffered(std::size_t viewRow) const { return viewRow < work_->size(); }
  // True until the school's rows have been committed once.
  bool firstVisit() const { return firstVisit_; }
  // Whether anything differs from what is stored.
  bool dirty() const;

  // The save step: the name (blanks removed) into every row (and, the first time, the whole
  // header), rows with an empty key dropped,
  // everything committed in one atomic save; then the rows are read back from the table.
  // `sortToEnd`: the school's rows go to the end of the table in key order. Returns whether
  // anything was written. Throws velm::Error when the commit fails; the rows are then kept.
  bool save(std::string_view name, bool sortToEnd = false);
  // Drops everything not committed, and removes the table's stray rows (one atomic save,
  // only when there are any).
  void leave();
  // Reads the school's rows again from the table (after a commit, or another screen's).
  void reload();

 private:
  void seed();
  std::vector<int> memoFields() const;
  void stamp(std::size_t row);

  EntryTables* tables_;
  LoadedTable* lt_ = nullptr;
  const model::FormDescription* form_;
  SchoolHeader header_;
  std::unique_ptr<dbf::Table> work_;
  std::vector<std::size_t> origin_;
  bool firstVisit_ = false;
};

}  // namespace velm::entry
