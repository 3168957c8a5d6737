/*
 * Recomputes the summary tables by SQL in an in-memory SQLite database and checks the stored ones
 * against the result, cell by cell. The calls go load, prepare, run, compare: run needs the tables
 * that load created and the queries that prepare parsed, and compare reads what run left in
 * results_. Figures are handled as integers in units of a field's decimals, so the comparison is
 * exact.
 */
#include "country/sqlite_peer.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/aggregate/definition.h"
#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/model/structures.h"

namespace velm::bench {
namespace {

// ---- SQLite: the live rows of the base tables, numbers as integers of the field's units ----

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before being freed and thrown.
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw Error("SQLite: " + m + " in " + sql.substr(0, 300));
  }
}

// Takes over just the key fields and the numeric fields named x plus something. The lists fields,
// cols and marks grow together, so the i-th placeholder belongs to the i-th chosen field.
void loadTable(sqlite3* db, const std::string& name, const dbf::Table& t) {
  const dbf::Structure& s = t.structure();
  std::vector<int> fields;
  std::string cols, marks;
  for (int f = 0; f < s.fieldCount(); ++f) {
    const auto& fd = s.field(f);
    bool key = fd.name == "xxdm" || fd.name == "bh" || fd.name == "zydm" || fd.name == "bxlx" ||
               fd.name == "xxjbz";
    bool value = fd.type == 'N' && fd.name.size() > 1 && fd.name[0] == 'x';
    if (!key && !value) continue;
    fields.push_back(f);
    if (!cols.empty()) {
      cols += ", ";
      marks += ", ";
    }
    cols += fd.name + (value ? " INTEGER" : " TEXT");
    marks += "?";
  }
  exec(db, "CREATE TABLE " + name + " (" + cols + ")");
  sqlite3_stmt* st = nullptr;
  std::string ins = "INSERT INTO " + name + " VALUES (" + marks + ")";
  sqlite3_prepare_v2(db, ins.c_str(), -1, &st, nullptr);
  // One transaction around the inserts; otherwise SQLite would commit each row by itself.
  exec(db, "BEGIN");
  t.forEachLive([&](std::size_t r) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      int f = fields[i];
      const auto& fd = s.field(f);
      if (fd.type == 'N') {
        // A 12.5 in a field of two decimals is bound as 1250. Parameter numbers start at 1, hence
        // i + 1.
        sqlite3_bind_int64(st, static_cast<int>(i + 1),
                           t.number(r, f).rescaled(fd.decimals).units());
      } else {
        // The padding stays, so the SQL has to allow for it when it compares keys. The length is
        // passed because a view need not end in a zero byte.
        std::string_view v = t.raw(r, f);  // as stored, blank-padded
        sqlite3_bind_text(st, static_cast<int>(i + 1), v.data(), static_cast<int>(v.size()),
                          SQLITE_TRANSIENT);
      }
    }
    sqlite3_step(st);
    // Makes the statement ready for the next row; the old bindings remain until each is bound
    // again.
    sqlite3_reset(st);
  });
  exec(db, "COMMIT");
  sqlite3_finalize(st);
}

// The value columns x1..xK of a summary table as declared.
int valueColumns(const std::string& code) {
  const dbf::Structure& s = model::tableDecl(code).structure;
  // Stops at the first gap: x1, x2, x4 count as 2.
  int k = 0;
  while (s.find("x" + std::to_string(k + 1)) >= 0) ++k;
  return k;
}

// The tables a summary line names: codes, or FIRST-LAST over the last digit.
std::vector<std::string> expandCodes(const std::string& w, const text::Place& at) {
  // "ab31-ab33" gives ab31, ab32 and ab33; both ends must have equal length and differ at most in
  // the last character, in rising order.
  std::size_t dash = w.find('-');
  if (dash == std::string::npos) return {w};
  std::string a = w.substr(0, dash), b = w.substr(dash + 1);
  if (a.size() != b.size() || a.size() < 2 ||
      a.substr(0, a.size() - 1) != b.substr(0, b.size() - 1) || a.back() > b.back())
    throw at.error("bad range " + w);
  std::vector<std::string> out;
  for (char c = a.back(); c <= b.back(); ++c) out.push_back(a.substr(0, a.size() - 1) + c);
  return out;
}

}  // namespace

// A split must stand above the summary that uses it. Lines that begin with neither keyword are SQL
// of the latest summary, and those before the first summary are dropped. So no SQL line may begin
// with the word split or summary.
std::vector<PeerQuery> parsePeerSummaries(std::string_view source) {
  std::map<std::string, std::map<int, std::string>> splits;
  struct Block {
    std::vector<std::string> codes;
    int lines = 0;
    std::string split, sql;
    text::Place place;
  };
  std::vector<Block> blocks;
  text::LineFile file(source, "peer_summaries.sql");
  for (const text::Line& line : file.lines()) {
    auto [first, rest] = text::firstWord(line.text);
    if (first == "split") {
      // split NAME DIGIT TEXT: the text is the rest of the line.
      auto [name, afterName] = text::firstWord(rest);
      auto [digit, sql] = text::firstWord(afterName);
      // Text that is no number gives 0 and is refused by the range check.
      int d = std::atoi(std::string(digit).c_str());
      if (name.empty() || d < 1 || d > 9 || sql.empty()) throw line.error("split NAME DIGIT TEXT");
      splits[std::string(name)][d] = std::string(sql);
    } else if (first == "summary") {
      std::vector<std::string> w = text::words(rest);
      Block b;
      // Kept so that errors found after the reading loop can still name the summary's line.
      b.place = line;
      std::size_t i = 0;
      for (; i < w.size() && w[i] != "lines"; ++i)
        for (std::string& c : expandCodes(w[i], line)) b.codes.push_back(std::move(c));
      if (b.codes.empty() || i + 1 >= w.size())
        throw line.error("summary CODES lines N [split NAME]");
      b.lines = std::atoi(w[i + 1].c_str());
      if (b.lines < 1) throw line.error("no lines");
      if (i + 2 < w.size()) {
        if (w[i + 2] != "split" || i + 4 != w.size())
          throw line.error("summary CODES lines N [split NAME]");
        b.split = w[i + 3];
        if (!splits.count(b.split)) throw line.error("unknown split " + b.split);
      }
      blocks.push_back(std::move(b));
    } else if (!blocks.empty()) {
      // The line break keeps words apart and ends an SQL "--" comment where its line ends.
      blocks.back().sql.append(line.text).push_back('\n');
    }
  }
  std::vector<PeerQuery> out;
  for (const Block& b : blocks)
    for (const std::string& code : b.codes) {
      // Each code of a block gets its own copy of the SQL, since the split text differs from code
      // to code.
      PeerQuery q{code, b.lines, valueColumns(code), b.sql};
      const std::string mark = "{split}";
      if (b.split.empty()) {
        if (q.sql.find(mark) != std::string::npos)
          throw b.place.error(code + ": {split} without a split");
      } else {
        // The code's last digit selects the member: ab32 takes the text of digit 2. A code ending
        // in 0 or a letter finds none and is an error.
        auto it = splits.at(b.split).find(code.back() - '0');
        if (it == splits.at(b.split).end())
          throw b.place.error(code + ": no member " + code.back() + " in split " + b.split);
        for (std::size_t at; (at = q.sql.find(mark)) != std::string::npos;)
          q.sql.replace(at, mark.size(), it->second);
      }
      out.push_back(std::move(q));
    }
  return out;
}

std::vector<int> summaryDecimals(const std::string& code, int k) {
  const dbf::Structure& s = model::tableDecl(code).structure;
  // Indexed by column number: entry 0 is unused and dec[j] belongs to xj, so k may not exceed
  // kMaxColumns.
  std::vector<int> dec(aggregate::kMaxColumns + 1, 0);
  for (int j = 1; j <= k; ++j)
    dec[static_cast<std::size_t>(j)] = s.field(s.require("x" + std::to_string(j))).decimals;
  return dec;
}

SqlitePeer::SqlitePeer() {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw Error("sqlite3_open failed");
}
// sqlite3_close refuses while a statement is open, which is why run finalizes before it throws.
SqlitePeer::~SqlitePeer() { sqlite3_close(db_); }

// The map's keys become the SQL table names. Loading a name twice fails at CREATE TABLE, and the
// pointers must not be null.
void SqlitePeer::load(const std::map<std::string, const dbf::Table*>& tables) {
  for (const auto& [name, t] : tables) loadTable(db_, name, *t);
}

// Only splits the text into queries; a mistake in the SQL itself shows up in run.
void SqlitePeer::prepare() { queries_ = parsePeerSummaries(peerSummariesText()); }

void SqlitePeer::run() {
  // Starts from empty results, so a repeated run does not add to the previous sums.
  results_.assign(queries_.size(), {});
  for (std::size_t i = 0; i < queries_.size(); ++i) {
    const PeerQuery& q = queries_[i];
    auto& out = results_[i];
    out.assign(static_cast<std::size_t>(q.lines),
               std::vector<std::int64_t>(static_cast<std::size_t>(q.k) + 1, 0));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, q.sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw Error(q.code + ": SQLite: " + sqlite3_errmsg(db_));
    // The first column is the line number, followed by the k values: three values need four
    // columns.
    if (int n = sqlite3_column_count(st); n != q.k + 1) {
      sqlite3_finalize(st);
      throw Error(q.code + ": the query gives " + std::to_string(n) + " columns for " +
                  std::to_string(q.k) + " values");
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::int64_t line = sqlite3_column_int64(st, 0);
      if (line < 1 || line > q.lines) continue;  // a row of no line
      for (int j = 1; j <= q.k; ++j)
        out[static_cast<std::size_t>(line - 1)][static_cast<std::size_t>(j)] +=
            sqlite3_column_int64(st, j);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw Error(q.code + ": SQLite: " + sqlite3_errmsg(db_));
  }
}

SqlitePeer::Comparison SqlitePeer::compare(const model::Installation& inst) const {
  Comparison c;
  // Every fault is counted, but only the first 20 texts are kept.
  auto fault = [&](const std::string& s) {
    ++c.wrong;
    if (c.faults.size() < 20) c.faults.push_back(s);
  };
  // Without a prior run there are no results, and the comparison ends with zero cells and zero
  // faults.
  for (std::size_t i = 0; i < queries_.size() && i < results_.size(); ++i) {
    const PeerQuery& q = queries_[i];
    dbf::Table s = model::openTable(inst, q.code);
    std::vector<std::size_t> live = s.live();
    // Rows are matched by position, the r-th live row with the r-th line, so a differing row count
    // is one fault for the table and its cells are not compared.
    if (live.size() != results_[i].size()) {
      fault(q.code + ": " + std::to_string(live.size()) + " rows in the summary table, " +
            std::to_string(results_[i].size()) + " from SQLite");
      continue;
    }
    for (std::size_t r = 0; r < live.size(); ++r)
      for (int j = 1; j <= q.k; ++j) {
        int f = s.field("x" + std::to_string(j));
        // Brought to the field's decimals, 3.5 with one decimal is 35; the query must deliver its
        // sums in the same units.
        std::int64_t have = s.number(live[r], f).rescaled(s.structure().field(f).decimals).units();
        std::int64_t want = results_[i][r][static_cast<std::size_t>(j)];
        ++c.cells;
        if (have != want)
          fault(q.code + " row " + std::to_string(r + 1) + " x" + std::to_string(j) + ": summary " +
                std::to_string(have) + ", SQLite " + std::to_string(want));
      }
  }
  return c;
}

}  // namespace velm::bench
