// What the entry screens store reads back the same in python3-dbf, an independent dBASE reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/base/text.h"
#include "core/entry/choice.h"
#include "core/entry/entry_tables.h"
#include "core/entry/school_rows.h"
#include "core/entry/subtotal.h"
#include "core/fresh_installation.h"
#include "core/model/form.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::entry {
namespace {

using test::gbk;

// The live rows of a table as python3-dbf reads them, one line each: xxdm, zydm, x1, xxmc.
std::string readWithPython(const std::string& file, int& code) {
  // Exit code 3 is kept for a missing dbf module, so a caller can tell that case from a script
  // that failed. A deleted row prints DELETED instead of being passed over, which makes a leftover
  // one break the comparison. An empty x1 prints as 0.
  const std::string script =
      "import sys\n"
      "try:\n"
      "    import dbf\n"
      "except ImportError:\n"
      "    sys.exit(3)\n"
      "t = dbf.Table(sys.argv[1]); t.open()\n"
      "for r in t:\n"
      "    if dbf.is_deleted(r): print('DELETED'); continue\n"
      "    print('%s|%s|%d|%s' % (r.xxdm.strip(), r.zydm.strip(), int(r.x1 or 0), "
      "r.xxmc.strip()))\n"
      "t.close()\n";
  // The script travels inside double quotes of a shell command, so it may hold single quotes only.
  // Joining stderr to the output puts a Python traceback into the failure message.
  test::CommandOutput r = test::runCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"" +
                                           script + "\" '" + file + "' 2>&1");
  code = r.code;
  return r.out;
}

TEST(EntryInterop, TheSpecialtyTableAfterSaveAndSubtotalReadsTheSameInPythonDbf) {
  test::TempDir dir;
  model::Installation inst(dir.path());
  velm::test::installFresh(inst);
  {
    dbf::Table t = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), "1101050001");
    t.setText(r, t.field("xxmc"), gbk("朝阳职业学校"));
    t.save();
  }
  EntryTables tables(inst);
  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj21", "zydm"));
  SchoolRows rows(tables, model::form("zjj21"), readSelection(inst));
  dbf::Table& w = rows.rows();
  // materialize turns rows of the view into rows of the working table and returns their numbers
  // there; the fields are then set by those numbers, before the save sorts the rows.
  std::size_t a = rows.materialize(0), b = rows.materialize(1);
  w.setText(a, w.field("zydm"), "12099900");
  w.setNumber(a, w.field("x1"), dbf::Decimal::fromInt(30));
  w.setText(b, w.field("zydm"), "11");
  w.setNumber(b, w.field("x1"), dbf::Decimal::fromInt(9));
  rows.materialize(5);  // blank rows between: never stored
  rows.save(gbk("朝阳职业学校"), true);
  // subtotal gets the school's code and not the rows object, so it works on what the save above
  // has stored.
  ASSERT_EQ(subtotal(tables, "1101050001").kind, SubtotalOutcome::Kind::Done);

  int code = 0;
  std::string out = readWithPython(model::tableFile(inst, "zjj21").string(), code);
  if (code == 3) GTEST_SKIP() << "python3-dbf is not installed for /usr/bin/python3";
  ASSERT_EQ(code, 0) << out;
  // The one specialty row, 12099900 with 30, gives 30 to the category total 10 and so to 01. The
  // female row 11 with 9 gives 02 its 9.
  EXPECT_EQ(out,
            "1101050001|01|30|朝阳职业学校\n"
            "1101050001|02|9|朝阳职业学校\n"
            "1101050001|10|30|朝阳职业学校\n"
            "1101050001|11|9|朝阳职业学校\n"
            "1101050001|12099900|30|朝阳职业学校\n");
}

TEST(EntryInterop, TheHistoryOfZjj91ReadsBackExactlyInPythonDbf) {
  test::TempDir dir;
  model::Installation inst(dir.path());
  velm::test::installFresh(inst);
  {
    dbf::Table t = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), "1101050001");
    t.save();
  }
  EntryTables tables(inst);
  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj91", "bh"));
  for (const char* text :
       {"一九五八年建校。", "一九五八年建校。\n一九八五年改为职业学校，校址不变。"}) {
    // Each pass opens the school anew, so the second one replaces a memo that is already stored
    // with a longer text.
    SchoolRows rows(tables, model::form("zjj91"), readSelection(inst));
    rows.rows().setMemo(0, rows.rows().field("x10"), gbk(text));
    rows.save("");
  }
  // The brackets and the missing strip() make stray padding or a lost line break in the memo show
  // up.
  const std::string script =
      "import sys\n"
      "try:\n"
      "    import dbf\n"
      "except ImportError:\n"
      "    sys.exit(3)\n"
      "t = dbf.Table(sys.argv[1]); t.open()\n"
      "for r in t:\n"
      "    sys.stdout.write('[' + r.x10 + ']')\n"
      "t.close()\n";
  const auto [code, out] =
      test::runCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"" + script + "\" '" +
                       model::tableFile(inst, "zjj91").string() + "' 2>&1");
  if (code == 3) GTEST_SKIP() << "python3-dbf is not installed for /usr/bin/python3";
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out, "[一九五八年建校。\n一九八五年改为职业学校，校址不变。]");
}

}  // namespace
}  // namespace velm::entry
