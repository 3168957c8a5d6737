#include <stdexcept>
#include "country/sqlite_peer.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/base/error.h"
#include "core/model/structures.h"

namespace velm::bench {
namespace {

// ---- SQLite: the live rows of the base tables, numbers as integers of the field's units ----

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw Error("SQLite: " + m + " in " + sql.substr(0, 300));
  }
}

void loadTable(sqlite3* db, const std::string& name, const dbf::Table& t) {
  const dbf::Structure& s = t.structure();
  std::vector<int> fields;
  std::string cols, marks;
  for (int f = 0; f < s.fieldCount(); ++f) {
    const auto& fd = s.field(f);
    bool key = fd.name == "xxdm" || fd.name == "bh" || fd.name == "zydm" || fd.name == "bxlx" || fd.name == "xxjbz";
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
  exec(db, "BEGIN");
  t.forEachLive([&](std::size_t r) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      int f = fields[i];
      const auto& fd = s.field(f);
      if (fd.type == 'N') {
        sqlite3_bind_int64(st, static_cast<int>(i + 1), t.number(r, f).rescaled(fd.decimals).units());
      } else {
        std::string_view v = t.raw(r, f);  // as stored, blank-padded
        sqlite3_bind_text(st, static_cast<int>(i + 1), v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      }
    }
    sqlite3_step(st);
    sqlite3_reset(st);
  });
  exec(db, "COMMIT");
  sqlite3_finalize(st);
}

long long pow10(int n) {
  long long v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

std::string quote(const std::string& s) {
  std::string o = "'";
  for (char c : s) o += c == '\'' ? std::string("''") : std::string(1, c);
  return o + "'";
}

// The first n characters of a field, blank-padded as the engine compares them.
std::string head(const std::string& field, std::size_t n) {
  return "substr(" + field + " || '" + std::string(n, ' ') + "', 1, " + std::to_string(n) + ")";
}

std::string dimCase(const aggregate::Dim& d) {
  std::string e = "(CASE";
  for (const auto& c : d.classes) {
    std::string h = head(d.field, c.a.size());
    if (c.kind == aggregate::DimClass::Equal) e += " WHEN " + h + " = " + quote(c.a);
    else if (c.kind == aggregate::DimClass::Below) e += " WHEN " + h + " < " + quote(c.a);
    else e += " WHEN " + h + " BETWEEN " + quote(c.a) + " AND " + quote(c.b);
    e += " THEN " + std::to_string(c.target);
  }
  return e + " ELSE 0 END)";
}

struct Query {
  std::string sql;
  int k = 0;
};

// One GROUP BY query per summary definition, in its own terms: the filter in WHERE, the
// bucket rule as a CASE, SUM of each value column; the rows of every rule of every source
// united first. The result rows are (bucket, column 1 .. K) in the summary's units.
Query buildQuery(const aggregate::Definition& d, const std::vector<int>& outDecimals,
                 const std::map<std::string, const dbf::Table*>& tables) {
  using namespace aggregate;
  Query q;
  q.k = d.k;
  std::string dimA = d.dims.empty() ? "0" : dimCase(d.dims[0]);
  std::string dimB = d.dims.size() > 1 ? dimCase(d.dims[1]) : "0";
  std::string refused = d.dims.empty() ? "0"
                        : d.dims.size() == 1 ? "(" + dimA + " = 0)"
                        : d.dimsBoth ? "(" + dimA + " = 0 OR " + dimB + " = 0)"
                                     : "(" + dimA + " = 0 OR " + dimB + " = 0)";
  std::vector<std::string> parts;
  for (const Source& src : d.sources) {
    std::string from = src.table;
    if (src.table == "schools") {
      // The school list: one row per school of zjj231 and of the head rows of four more
      // tables, with the type and sponsor of the first table that holds the school.
      from = "(SELECT xxdm, substr(min(p || bxlx), 2) AS bxlx, substr(min(p || xxjbz), 2) AS xxjbz FROM ("
             "SELECT xxdm, '1' AS p, bxlx, xxjbz FROM zjj231 UNION ALL "
             "SELECT xxdm, '2', bxlx, xxjbz FROM zjj25 WHERE substr(bh, 1, 2) = '01' UNION ALL "
             "SELECT xxdm, '3', bxlx, xxjbz FROM zjj31 WHERE substr(bh, 1, 2) = '01' UNION ALL "
             "SELECT xxdm, '4', bxlx, xxjbz FROM zjj36 WHERE substr(bh, 1, 2) = '01' UNION ALL "
             "SELECT xxdm, '5', bxlx, xxjbz FROM zjj42 WHERE substr(bh, 1, 2) = '01') GROUP BY xxdm)";
    }
    const dbf::Table* t = tables.count(src.table) ? tables.at(src.table) : nullptr;
    std::string filter = "1";
    if (!src.filter.field.empty()) {
      filter = "(0";
      for (const std::string& v : src.filter.values) filter += " OR " + head(src.filter.field, v.size()) + " = " + quote(v);
      filter += ")";
    }
    for (const Rule& r : src.rules) {
      std::string where = filter, bucket;
      std::string bh2 = head("bh", 2), z = head("zydm", 8);
      switch (r.select) {
        case Select::Range:
          where += " AND " + bh2 + " BETWEEN " + quote(r.lo) + " AND " + quote(r.hi);
          bucket = "CAST(" + bh2 + " AS INTEGER)";
          where += " AND " + bucket + " BETWEEN 1 AND " + std::to_string(kMaxBuckets);
          break;
        case Select::BhIn: {
          where += " AND " + bh2 + " IN (";
          for (std::size_t i = 0; i < r.codes.size(); ++i) where += (i ? ", " : "") + quote(r.codes[i]);
          where += ")";
          break;
        }
        case Select::BhMap: {
          bucket = "(CASE " + bh2;
          for (auto it = r.map.rbegin(); it != r.map.rend(); ++it)
            bucket += " WHEN " + quote(it->first) + " THEN " + std::to_string(it->second);
          bucket += " ELSE 0 END)";
          where += " AND " + bucket + " <> 0";
          break;
        }
        case Select::ZydmKind: {
          where += " AND substr(" + z + ", 1, 2) IN (";
          for (std::size_t i = 0; i < r.codes.size(); ++i) where += (i ? ", " : "") + quote(r.codes[i]);
          where += ") AND trim(substr(" + z + ", 3, 6)) " + std::string(r.specialtyFilled ? "<>" : "=") + " ''";
          break;
        }
        case Select::Subject:
          where += " AND trim(substr(" + z + ", 3, 6)) <> '' AND substr(" + z + ", 3, 2) BETWEEN '01' AND '19'";
          bucket = "CAST(substr(" + z + ", 3, 2) AS INTEGER)";
          break;
        case Select::All: break;
      }
      std::vector<std::string> buckets;  // one SELECT per bucket expression
      std::vector<std::string> extra;
      switch (r.bucket) {
        case BucketKind::Fixed:
          buckets.push_back(std::to_string(r.fixed));
          if (r.ifDims) extra.push_back("NOT " + refused);
          break;
        case BucketKind::FirstChar: {
          std::string e = "(CASE substr(" + z + ", 1, 1)";
          for (int c = 0; c < 10; ++c)
            if (r.firstChar[static_cast<std::size_t>(c)])
              e += " WHEN '" + std::to_string(c) + "' THEN " + std::to_string(r.firstChar[static_cast<std::size_t>(c)]);
          e += " ELSE 0 END)";
          buckets.push_back(e);
          extra.push_back(e + " <> 0");
          break;
        }
        case BucketKind::Value:
        case BucketKind::Subject:
        case BucketKind::Map: buckets.push_back(bucket); break;
        case BucketKind::Dims: break;
        case BucketKind::Code:  // the training edition's rule: the peer runs the school list only
          throw std::logic_error("the peer has no by-code rule");
      }
      // Source column x of the row into bucket column j, in the summary's units.
      auto columns = [&](bool countOnly) {
        std::string s;
        for (int j = 1; j <= d.k; ++j) {
          std::string e;
          if (countOnly) {
            e = "(CASE WHEN " + dimB + " = " + std::to_string(j) + " THEN " +
                std::to_string(pow10(outDecimals[static_cast<std::size_t>(j)])) + " ELSE 0 END)";
          } else {
            for (const ColumnPair& c : r.columns) {
              if (c.bucket != j) continue;
              int dec = t ? t->structure().field(t->field("x" + std::to_string(c.source))).decimals : 0;
              int shift = outDecimals[static_cast<std::size_t>(j)] - dec;
              std::string v = "x" + std::to_string(c.source);
              if (shift > 0) v += " * " + std::to_string(pow10(shift));
              e += (e.empty() ? "" : " + ") + v;
            }
          }
          s += ", " + (e.empty() ? std::string("0") : e) + " AS c" + std::to_string(j);
        }
        return s;
      };
      std::string cond = where;
      for (const std::string& x : extra) cond += " AND " + x;
      if (r.count) {
        parts.push_back("SELECT " + dimA + " AS b" + columns(true) + " FROM " + from + " WHERE " + cond + " AND NOT " + refused);
      } else if (r.bucket == BucketKind::Dims) {
        parts.push_back("SELECT " + dimA + " AS b" + columns(false) + " FROM " + from + " WHERE " + cond + " AND " + dimA + " <> 0");
        if (d.dims.size() > 1)
          parts.push_back("SELECT " + dimB + " AS b" + columns(false) + " FROM " + from + " WHERE " + cond + " AND " + dimB +
                          " <> 0 AND NOT " + refused);
      } else {
        for (const std::string& b : buckets)
          parts.push_back("SELECT " + b + " AS b" + columns(false) + " FROM " + from + " WHERE " + cond);
      }
    }
  }
  std::string u;
  for (std::size_t i = 0; i < parts.size(); ++i) u += (i ? " UNION ALL " : "") + parts[i];
  q.sql = "SELECT b";
  for (int j = 1; j <= d.k; ++j) q.sql += ", SUM(c" + std::to_string(j) + ")";
  q.sql += " FROM (" + u + ") GROUP BY b";
  return q;
}

using Cells = std::vector<std::vector<std::int64_t>>;  // output row, column 1..K

// Runs a query and composes its buckets into the output rows, as the summary does: the
// derived columns, then each output row the sum of its buckets.
Cells runQuery(sqlite3* db, const Query& q, const aggregate::Definition& d) {
  std::vector<std::vector<std::int64_t>> b(aggregate::kMaxBuckets + 1, std::vector<std::int64_t>(aggregate::kMaxColumns + 1, 0));
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, q.sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw Error(std::string("SQLite: ") + sqlite3_errmsg(db));
  while (sqlite3_step(st) == SQLITE_ROW) {
    int k = sqlite3_column_int(st, 0);
    if (k < 1 || k > aggregate::kMaxBuckets) continue;
    for (int j = 1; j <= q.k; ++j) b[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] += sqlite3_column_int64(st, j);
  }
  sqlite3_finalize(st);
  for (int k = 1; k <= aggregate::kMaxBuckets; ++k)
    for (const auto& x : d.derived) {
      std::int64_t s = 0;
      for (int c : x.sumOf) s += b[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
      b[static_cast<std::size_t>(k)][static_cast<std::size_t>(x.column)] = s;
    }
  Cells out(d.rows.size(), std::vector<std::int64_t>(static_cast<std::size_t>(d.k) + 1, 0));
  for (std::size_t i = 0; i < d.rows.size(); ++i)
    for (int k = d.rows[i].first; k <= d.rows[i].last; k += d.rows[i].step)
      for (int j = 1; j <= d.k; ++j) out[i][static_cast<std::size_t>(j)] += b[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
  return out;
}

}  // namespace

std::vector<int> summaryDecimals(const std::string& code, int k) {
  const dbf::Structure& s = model::tableDecl(code).structure;
  std::vector<int> dec(aggregate::kMaxColumns + 1, 0);
  for (int j = 1; j <= k; ++j) dec[static_cast<std::size_t>(j)] = s.field(s.require("x" + std::to_string(j))).decimals;
  return dec;
}

SqlitePeer::SqlitePeer() {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw Error("sqlite3_open failed");
}
SqlitePeer::~SqlitePeer() { sqlite3_close(db_); }

void SqlitePeer::load(const std::map<std::string, const dbf::Table*>& tables) {
  tables_ = tables;
  for (const auto& [name, t] : tables) loadTable(db_, name, *t);
}

void SqlitePeer::prepare() {
  defs_.clear();
  sql_.clear();
  for (const auto& d : aggregate::definitions())
    if (d.kind == aggregate::DefKind::Engine) {
      defs_.push_back(&d);
      sql_.push_back(buildQuery(d, summaryDecimals(d.code, d.k), tables_).sql);
    }
}

void SqlitePeer::run() {
  results_.assign(defs_.size(), {});
  for (std::size_t i = 0; i < defs_.size(); ++i) results_[i] = runQuery(db_, Query{sql_[i], defs_[i]->k}, *defs_[i]);
}

SqlitePeer::Comparison SqlitePeer::compare(const model::Installation& inst) const {
  Comparison c;
  auto fault = [&](const std::string& s) {
    ++c.wrong;
    if (c.faults.size() < 20) c.faults.push_back(s);
  };
  for (std::size_t i = 0; i < defs_.size() && i < results_.size(); ++i) {
    const auto& d = *defs_[i];
    dbf::Table s = model::openTable(inst, d.code);
    std::vector<std::size_t> live = s.live();
    if (live.size() != results_[i].size()) {
      fault(d.code + ": " + std::to_string(live.size()) + " rows in the summary table, " +
            std::to_string(results_[i].size()) + " from SQLite");
      continue;
    }
    for (std::size_t r = 0; r < live.size(); ++r)
      for (int j = 1; j <= d.k; ++j) {
        int f = s.field("x" + std::to_string(j));
        std::int64_t have = s.number(live[r], f).rescaled(s.structure().field(f).decimals).units();
        std::int64_t want = results_[i][r][static_cast<std::size_t>(j)];
        ++c.cells;
        if (have != want)
          fault(d.code + " row " + std::to_string(r + 1) + " x" + std::to_string(j) + ": summary " +
                std::to_string(have) + ", SQLite " + std::to_string(want));
      }
  }
  return c;
}

}  // namespace velm::bench
