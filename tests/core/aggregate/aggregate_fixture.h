#pragma once
// A fresh installation with an empty row catalogue of its own, and helpers to add base-table
// rows and to read summary tables and the message report.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/fresh_installation.h"
#include "aggregate/generate.h"
#include "base/text.h"
#include "core/test_support.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/installer.h"
#include "model/report.h"
#include "model/run_context.h"
#include "model/structures.h"

namespace velm::aggregate::testing {

using Fields = std::map<std::string, std::string>;  // UTF-8 values

class AggregateTest : public ::testing::Test {
 public:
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
    for (std::size_t i = 0; i < xs.size(); ++i) f["x" + std::to_string(i + 1)] = xs[i];
    return f;
  }
  static Fields zrow(const std::string& xxdm, const std::string& bxlx, const std::string& zydm,
                     const std::vector<std::string>& xs, const std::string& xxjbz = "911") {
    Fields f{{"xxdm", xxdm}, {"bxlx", bxlx}, {"xxjbz", xxjbz}, {"zydm", zydm}};
    for (std::size_t i = 0; i < xs.size(); ++i) f["x" + std::to_string(i + 1)] = xs[i];
    return f;
  }

  void department(const std::string& code, const std::string& name, const std::string& xz = "1") {
    add("xxjdm", {{{"distcode", code}, {"distname", name}, {"xz", xz}, {"yzbm", "100000"}, {"xxdz", "某路1号"}}});
  }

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
  // Value x<col> of output row <row> (both from 1) as text.
  std::string cell(const std::string& code, std::size_t row, int col) {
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
    for (std::size_t r = 0; r < t.size(); ++r) out.push_back(t.number(r, f).rescaled(dec).units());
    return out;
  }

  test::TempDir dir;
  model::Installation inst{dir.path()};
};

}  // namespace velm::aggregate::testing
