#pragma once
// The tables of one chain of entry screens, loaded once and kept while the screens use them:
// each with its rows grouped by school, so that a school's rows are found by one lookup and
// never by a scan. A table is read again only when its file changed on disk; a commit over a
// file changed behind the screens is refused and writes nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"
#include "core/model/source_tables.h"

namespace velm::entry {

namespace fs = std::filesystem;

// One row of a school as the entry screens hand it back: the record's bytes (deletion flag
// first) and the stored row it came from, npos for a new row.
struct SchoolRow {
  std::size_t origin = npos;
  std::string record;
  // Memo fields: the record holds only a block number, so their texts travel here.
  std::vector<std::pair<int, std::string>> memos;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

class LoadedTable {
 public:
  LoadedTable(const model::Installation& inst, std::string name, std::string keyField);

  const std::string& name() const { return name_; }
  dbf::Table& table() { return *table_; }
  const dbf::Table& table() const { return *table_; }
  // The loaded table for a reader that may outlive this hold (a browse of it).
  std::shared_ptr<const dbf::Table> shared() const { return table_; }
  const fs::path& path() const { return path_; }

  // The live rows of a school (xxdm, trailing blanks ignored), in stored order.
  const std::vector<std::size_t>& rowsOf(std::string_view xxdm) const;
  // Rows that no commit may leave behind: live rows with a blank key, and deleted rows.
  std::size_t strayRows() const { return blankKeyRows_ + deletedRows_; }

  // True when the file on disk is no longer the one loaded or last written.
  bool changedOnDisk() const;
  // Reads the file again when it changed on disk.
  void refresh();

  // Replaces a school's rows by `rows`, in one atomic save, and returns whether anything was
  // written. Rows with a blank key are left out; stray rows of any school go with the same
  // save. `toEnd`: the school's rows are written together at the end of the table, in the
  // given order. Nothing changed: nothing is written. Throws velm::Error when the file
  // changed behind the screens or the save fails; the table is then as it was.
  bool commitSchool(std::string_view xxdm, const std::vector<SchoolRow>& rows, bool toEnd);
  // Removes the stray rows in one atomic save, when there are any; returns whether it wrote.
  bool purge();

 private:
  using Stamp = dbf::FileInfo;
  Stamp stampNow() const;
  void load();
  void regroup();
  bool blankKey(std::size_t row) const;
  void saveOrReload();

  const model::Installation* inst_;
  std::string name_;
  std::string keyField_;
  fs::path path_;
  std::shared_ptr<dbf::Table> table_;
  Stamp stamp_;
  int xxdm_ = -1;
  int key_ = -1;
  std::unordered_map<std::string, std::vector<std::size_t>> bySchool_;
  std::size_t blankKeyRows_ = 0;
  std::size_t deletedRows_ = 0;
};

class EntryTables {
 public:
  explicit EntryTables(const model::Installation& inst) : inst_(&inst), sources_(inst) {}

  const model::Installation& installation() const { return *inst_; }
  // The catalogues the screens of the chain read, each opened once for the chain and read
  // again when its file changed.
  model::SourceTables& sources() {
    sources_.forgetChanged();
    return sources_;
  }
  // The table, loaded on first use and read again when its file changed. `keyField` names the
  // row key whose blank rows are strays ("bh", "zydm"; empty: none).
  LoadedTable& get(std::string_view name, std::string_view keyField = {});
  bool isLoaded(std::string_view name) const { return tables_.count(std::string(name)) != 0; }
  // Forgets every table (the entry screens closed).
  void release() {
    tables_.clear();
    sources_.clear();
  }

 private:
  const model::Installation* inst_;
  model::SourceTables sources_;
  std::map<std::string, std::unique_ptr<LoadedTable>, std::less<>> tables_;
};

}  // namespace velm::entry
