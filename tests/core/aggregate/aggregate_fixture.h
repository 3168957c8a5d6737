/*
 * Gives the aggregate tests their way to write source rows, run generators and read the results
 * back from disk. The table helpers open a table for each call and save it at once if they write,
 * so a run sees what was added before it and a reader sees what the run saved. Rows pile up over
 * successive add() calls until clear() empties the table. fillCountry builds one broad data set
 * from the same row builders, for tests that compare whole runs.
 */
#pragma once
// A fresh installation with an empty row catalogue of its own, and helpers to add base-table
// rows and to read summary tables and the message report.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/aggregate/generate.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fresh_installation.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::aggregate::testing {

using Fields = std::map<std::string, std::string>;  // UTF-8 values

class AggregateTest : public ::testing::Test {
 public:
  // Leaves level 4 in force with no department registered, so a test that expects an empty report
  // has to call department() first.
  void SetUp() override {
    velm::test::installFresh(inst);
    clear("bhzjj");
    clear("xxjdm");  // the shipped division stand-ins
    level("4");
  }

  void level(const std::string& l) { model::writeFlags(inst, "flag1", {{"level1", l}}); }

  void clear(const std::string& table) {
    dbf::Table t = model::openTable(inst, table);
    t.zap();
    t.save();
  }

  // Rows are appended in the order given, which matters to tests where the first or last row
  // decides. Columns a row does not name stay as the blank record has them.
  void add(const std::string& table, const std::vector<Fields>& rows) {
    dbf::Table t = model::openTable(inst, table);
    for (const Fields& f : rows) {
      std::size_t r = t.appendBlank();
      for (const auto& [k, v] : f) t.setFromText(r, t.field(k), text::fromUtf8(v));
    }
    t.save();
  }

  // A base-table row of a school: code, type, sponsor, row code and x1.. values.
  static Fields row(const std::string& xxdm, const std::string& bxlx, const std::string& bh,
                    const std::vector<std::string>& xs, const std::string& xxjbz = "911") {
    Fields f{{"xxdm", xxdm}, {"bxlx", bxlx}, {"xxjbz", xxjbz}, {"bh", bh}};
    // xs[0] goes to x1: {"10", "4"} sets x1 = 10 and x2 = 4 and leaves the later value columns
    // blank.
    for (std::size_t i = 0; i < xs.size(); ++i) f["x" + std::to_string(i + 1)] = xs[i];
    return f;
  }
  static Fields zrow(const std::string& xxdm, const std::string& bxlx, const std::string& zydm,
                     const std::vector<std::string>& xs, const std::string& xxjbz = "911") {
    // Built like row(), but keyed by zydm instead of bh, as the rows of zjj21 are.
    Fields f{{"xxdm", xxdm}, {"bxlx", bxlx}, {"xxjbz", xxjbz}, {"zydm", zydm}};
    for (std::size_t i = 0; i < xs.size(); ++i) f["x" + std::to_string(i + 1)] = xs[i];
    return f;
  }

  // The address is always filled in, so a test of a blank address has to add its xxjdm row by
  // hand.
  void department(const std::string& code, const std::string& name, const std::string& xz = "1") {
    add("xxjdm", {{{"distcode", code},
                   {"distname", name},
                   {"xz", xz},
                   {"yzbm", "100000"},
                   {"xxdz", "某路1号"}}});
  }

  // With provFlag true the tests expect a new report titled for this code. With false the lines
  // join the report already started, which lets many single runs be compared with one batch.
  void run(const std::string& code, bool provFlag = true) {
    model::RunContext ctx(inst);
    generateOne(ctx, code, provFlag);
  }
  void runAll() {
    model::startReport(inst, text::fromUtf8("[数据汇总报告]"), 45);
    model::RunContext ctx(inst);
    generateAll(ctx);
  }

  // The report lines after the title, UTF-8.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::vector<std::string> all = model::readReport(inst);
    for (std::size_t i = 1; i < all.size(); ++i) out.push_back(text::toUtf8(all[i]));
    return out;
  }
  std::string title() { return text::toUtf8(model::readReport(inst).at(0)); }

  dbf::Table table(const std::string& code) { return model::openTable(inst, code); }
  // Every record's bytes, in stored order: a table left exactly as it was.
  std::string bytes(const std::string& code) {
    dbf::Table t = table(code);
    std::string b;
    for (std::size_t r = 0; r < t.size(); ++r) b += t.record(r);
    return b;
  }
  // Value x<col> of output row <row> (both from 1) as text.
  std::string cell(const std::string& code, std::size_t row, int col) {
    // Output rows count from 1 and records from 0. Row 0 is not allowed, as row - 1 would wrap
    // round to a huge index.
    dbf::Table t = table(code);
    return t.number(row - 1, t.field("x" + std::to_string(col))).toString();
  }
  std::string text(const std::string& code, std::size_t row, const std::string& field) {
    dbf::Table t = table(code);
    return velm::text::toUtf8(t.text(row - 1, t.field(field)));
  }
  // Column <col> of every output row, in units of the column's decimals.
  std::vector<long long> column(const std::string& code, int col) {
    dbf::Table t = table(code);
    std::vector<long long> out;
    int f = t.field("x" + std::to_string(col));
    int dec = t.structure().field(f).decimals;
    // Rescaling to the column's own decimals first makes the units comparable as integers: 64 in a
    // column with two decimals gives 6400.
    for (std::size_t r = 0; r < t.size(); ++r) out.push_back(t.number(r, f).rescaled(dec).units());
    return out;
  }

  // Appends a row of a school whose value column x<col> holds text that is no number.
  void badCell(const std::string& table, const std::string& xxdm, const std::string& bh, int col) {
    dbf::Table t = model::openTable(inst, table);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), xxdm);
    t.setText(r, t.field("bxlx"), "70");
    t.setText(r, t.field("bh"), bh);
    std::string rec(t.record(r));
    // The bytes are put straight into the raw record at the field's offset. The field must be at
    // least three wide, or the next column would change too; the record keeps its length.
    rec.replace(
        static_cast<std::size_t>(t.structure().field(t.field("x" + std::to_string(col))).offset), 3,
        "1a2");
    t.setRecord(r, rec);
    t.save();
  }

  // Stands before inst because members are initialised in declaration order and inst takes its
  // path from here.
  test::TempDir dir;
  model::Installation inst{dir.path()};
};

// Builds a data set touching every definition, with warnings of several kinds.
inline void fillCountry(AggregateTest&,
                        std::function<void(const std::string&, const std::vector<Fields>&)> add) {
  // Seven types and five sponsors run out of step over the fourteen schools, so the pairs vary:
  // schools 0 and 7 both have type "70", but sponsors "911" and "999". Type "75" and sponsor "866"
  // are out of range and bring the warnings.
  const char* types[] = {"70", "71", "72", "73", "74", "79", "75"};
  const char* sponsors[] = {"911", "811", "999", "100", "866"};
  std::map<std::string, int> rowsOf{
      {"zjj22", 14}, {"zjj231", 12}, {"zjj232", 6}, {"zjj24", 8},  {"zjj25", 11}, {"zjj26", 10},
      {"zjj31", 14}, {"zjj32", 7},   {"zjj33", 17}, {"zjj34", 7},  {"zjj35", 24}, {"zjj36", 2},
      {"zjj37", 4},  {"zjj411", 4},  {"zjj412", 4}, {"zjj42", 15}, {"zjj91", 1}};
  for (const auto& [table, n] : rowsOf) {
    std::vector<Fields> rows;
    for (int s = 0; s < 14; ++s) {
      std::string code = (s % 2 ? "1101" : "1201") + std::string("01") + std::to_string(1000 + s);
      for (int b = 1; b <= n; ++b) {
        char bh[12];
        std::snprintf(bh, sizeof bh, "%02d", b);
        std::vector<std::string> xs;
        // k ends as the number of consecutive x columns the table declares, so the rows follow the
        // declared structure.
        int k = 0;
        while (model::tableDecl(table).structure.find("x" + std::to_string(k + 1)) >= 0) ++k;
        // School s = 2, row b = 3, column x = 4 gets 3 * 3 + 4 = 13.
        for (int x = 1; x <= k; ++x) xs.push_back(std::to_string((s + 1) * b + x));
        if (table == "zjj91") xs.resize(9);  // x10 is the history memo
        rows.push_back(AggregateTest::row(code, types[s % 7], bh, xs, sponsors[s % 5]));
      }
    }
    add(table, rows);
  }
  std::vector<Fields> z;
  for (int s = 0; s < 14; ++s) {
    std::string code = (s % 2 ? "1101" : "1201") + std::string("01") + std::to_string(1000 + s);
    for (const char* k : {"01", "02", "10", "11", "12", "21", "22", "31", "32", "41", "42", "51",
                          "52", "61", "62"}) {
      // Kinds ending in 2, except "02", are specialty rows and need a code behind them: "12" with
      // s = 3 becomes "12130100", which is class 13. The other kinds stay bare.
      std::string zydm =
          std::string(k) + (k[1] == '2' && k[0] != '0' ? std::to_string(10 + s % 10) + "0100" : "");
      z.push_back(AggregateTest::zrow(code, types[s % 7], zydm,
                                      {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
                                      sponsors[s % 5]));
    }
  }
  add("zjj21", z);
}

}  // namespace velm::aggregate::testing
