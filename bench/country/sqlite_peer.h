#pragma once
// SQLite as the benchmarks' peer: the live rows of the base tables in an in-memory database
// (numbers as integers of the field's units, so sums are exact) and one query per summary
// table, written by hand in country/peer_summaries.sql from what each table is meant to hold,
// whose results are compared with the generated summary tables cell by cell. The queries owe
// nothing to the engine's definitions, so a definition that says something else shows.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"

struct sqlite3;

namespace velm::bench {

// The decimals of the value columns x1..xK of a summary table (index 0 unused).
std::vector<int> summaryDecimals(const std::string& code, int k);

// One summary table's query, its member's part put in.
struct PeerQuery {
  std::string code;
  int lines = 0;  // output rows
  int k = 0;      // value columns x1..xK of the table
  std::string sql;
};
// The queries of a peer file (the shipped one: peerSummariesText()); throws on a malformed one.
std::vector<PeerQuery> parsePeerSummaries(std::string_view source);
std::string_view peerSummariesText();

class SqlitePeer {
 public:
  SqlitePeer();
  ~SqlitePeer();
  SqlitePeer(const SqlitePeer&) = delete;
  SqlitePeer& operator=(const SqlitePeer&) = delete;

  // Loads the live rows of the base tables (name -> loaded table).
  void load(const std::map<std::string, const dbf::Table*>& tables);
  // Reads the queries of every aggregated summary table (the cover sheet is a copy).
  void prepare();
  std::size_t queries() const { return queries_.size(); }
  const PeerQuery& query(std::size_t i) const { return queries_[i]; }
  // Runs every query and gathers its output rows.
  void run();

  struct Comparison {
    std::size_t cells = 0, wrong = 0;
    std::vector<std::string> faults;  // the first few, readable
  };
  // The results against the summary tables of an installation.
  Comparison compare(const model::Installation& inst) const;

 private:
  sqlite3* db_ = nullptr;
  std::vector<PeerQuery> queries_;
  std::vector<std::vector<std::vector<std::int64_t>>> results_;  // query, output row, column 1..K
};

}  // namespace velm::bench
