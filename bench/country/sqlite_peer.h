#pragma once
// SQLite as the benchmarks' peer: the live rows of the base tables in an in-memory database
// (numbers as integers of the field's units, so sums are exact) and one GROUP BY query per
// summary definition in its own terms, whose results are composed into the summary's output
// rows and compared with the summary tables cell by cell. Needs the summary engine.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/aggregate/definition.h"
#include "core/dbf/table.h"
#include "core/model/installation.h"

struct sqlite3;

namespace velm::bench {

// The decimals of the value columns x1..xK of a summary table (index 0 unused).
std::vector<int> summaryDecimals(const std::string& code, int k);

class SqlitePeer {
 public:
  SqlitePeer();
  ~SqlitePeer();
  SqlitePeer(const SqlitePeer&) = delete;
  SqlitePeer& operator=(const SqlitePeer&) = delete;

  // Loads the live rows of the base tables (name -> loaded table).
  void load(const std::map<std::string, const dbf::Table*>& tables);
  // The query of every engine definition (the cover sheet is a copy, not an aggregation).
  void prepare();
  std::size_t queries() const { return defs_.size(); }
  const std::string& sql(std::size_t i) const { return sql_[i]; }
  // Runs every query and composes its output rows.
  void run();

  struct Comparison {
    std::size_t cells = 0, wrong = 0;
    std::vector<std::string> faults;  // the first few, readable
  };
  // The results against the summary tables of an installation.
  Comparison compare(const model::Installation& inst) const;

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, const dbf::Table*> tables_;
  std::vector<const aggregate::Definition*> defs_;
  std::vector<std::string> sql_;
  std::vector<std::vector<std::vector<std::int64_t>>> results_;  // def, output row, column 1..K
};

}  // namespace velm::bench
