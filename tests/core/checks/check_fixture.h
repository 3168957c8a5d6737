#pragma once
// A fresh installation with a register and base-table rows for the check tests, and the lines
// a check leaves in the message report (UTF-8).
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/checks/engine.h"
#include "core/checks/programs.h"
#include "core/dbf/table.h"
#include "core/fresh_installation.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::checks::test {

using Fields = std::map<std::string, std::string>;  // UTF-8 values; numbers as text
using Lines = std::vector<std::string>;

inline const std::string kSchool = "1101050001";

// A number as the lines show it: right-aligned in ten characters.
inline std::string n10(long v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 10 ? 10 - s.size() : 0, ' ') + s;
}

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velm::test::installFresh(inst);
    model::writeFlags(inst, "flag1", {{"level1", "1"}});
  }

  // Appends rows to a table; each row's fields are set from text.
  void add(const std::string& table, const std::vector<Fields>& rows) {
    dbf::Table t = model::openTable(inst, table);
    for (const Fields& f : rows) {
      std::size_t r = t.appendBlank();
      for (const auto& [k, v] : f) {
        int fi = t.field(k);
        if (t.structure().field(fi).type == 'M')
          t.setMemo(r, fi, text::fromUtf8(v));
        else
          t.setFromText(r, fi, text::fromUtf8(v));
      }
    }
    t.save();
  }
  // A register entry with the header fields the frame compares.
  void school(const std::string& code = kSchool, const Fields& more = {}) {
    Fields f{{"xxdm", code},
             {"bxlx", "71"},
             {"xxjbz", "211"},
             {"xxszd", "1城市"},
             {"xxqhm", code.substr(0, 6)}};
    for (const auto& [k, v] : more) f[k] = v;
    add("zjj11", {f});
  }
  // A base-table row of the school with matching header fields.
  Fields row(const std::string& bh, std::initializer_list<std::pair<int, long>> values,
             const std::string& code = kSchool) const {
    Fields f{{"xxdm", code},   {"bh", bh},     {"bxlx", "71"},
             {"xxjbz", "211"}, {"xxszd", "1"}, {"xxqhm", code.substr(0, 6)}};
    for (auto [k, v] : values) f["x" + std::to_string(k)] = std::to_string(v);
    return f;
  }

  // Runs one program by name and returns the lines after the title.
  Lines run(const std::string& name, bool chkFlag = true, bool flag = true) {
    {
      model::RunContext ctx(inst);
      CheckRun r(ctx);
      runCheck(name, r, chkFlag, flag);
      ctx.saveReport();
    }
    return lines(chkFlag ? 1 : 0);
  }
  Lines lines(std::size_t skip = 0) {
    Lines out;
    std::vector<std::string> all = model::readReport(inst);
    for (std::size_t i = skip; i < all.size(); ++i) out.push_back(text::toUtf8(all[i]));
    return out;
  }

  velm::test::TempDir dir;
  model::Installation inst{dir.path()};
};

}  // namespace velm::checks::test
