#pragma once
// The one-record settings and hand-over tables in local\: flag1, xxflag1, xxdm1, xxflag2 and
// their training twins flagzp1, xxflagzp1, xxdmzp1, xxflagzp2, and the survey year year1.
// A write opens the table, replaces fields of its one record and saves at once.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::model {

bool isFlagTable(std::string_view name);

// What start finds in an existing settings table.
struct FlagTableState {
  enum class Verdict {
    Sound,
    Unreadable,  // the system refused the read (permission, I/O): leave it alone
    Damaged,     // not a table, or no record: keep it aside and recreate it
    Outdated,    // sound, but fields are missing or hold values their type cannot hold
  };
  Verdict verdict = Verdict::Sound;
  std::string problem;                     // UTF-8, for the user; empty when sound
  std::vector<std::string> missingFields;  // declared fields the file lacks
  std::vector<std::string> badFields;      // fields whose stored value their type cannot hold
};
FlagTableState inspectFlagTable(const Installation& inst, std::string_view name);

// "" when the table is sound; otherwise what is wrong with it (for the user).
std::string checkFlagTable(const Installation& inst, std::string_view name);

// One record of a settings table, read in full; values are GBK bytes without trailing blanks.
class FlagRecord {
 public:
  // Reads the record; throws velm::Error when the table is missing or damaged.
  FlagRecord(const Installation& inst, std::string_view table);

  std::string text(std::string_view field) const;
  // The field's bytes as stored, blank-padded to its width.
  std::string stored(std::string_view field) const;
  // UTF-8 form of text(), for screens and messages.
  std::string utf8(std::string_view field) const;
  bool logical(std::string_view field) const;

  // Changes are kept until save().
  void set(std::string_view field, std::string_view gbk);
  void setLogical(std::string_view field, bool value);
  // Whether a set() or setLogical() changed the record's bytes.
  bool changed() const { return changed_; }
  void save();

  const dbf::Table& table() const { return table_; }

 private:
  friend void writeFlagGroup(
      const Installation&,
      const std::vector<std::pair<std::string, std::map<std::string, std::string>>>&);
  dbf::Table table_;
  std::size_t row_ = 0;
  bool changed_ = false;
};

// Reads one field of a settings record.
std::string readFlag(const Installation& inst, std::string_view table, std::string_view field);
// Writes fields of a settings record at once (values GBK).
void writeFlags(const Installation& inst, std::string_view table,
                const std::map<std::string, std::string>& values);
// Writes fields of several settings records as one group save (dbf::Table::saveGroup), the
// tables renamed in the given order; a record whose bytes would not change is not written.
void writeFlagGroup(
    const Installation& inst,
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& records);

}  // namespace velm::model
