/*
 * Checks the declared structures of the print work tables and the files made from them. A work
 * table unites the fields of its source tables by name, each at its largest size, so that a record
 * from each source fits. The installer creates the files, and on a later run it replaces one whose
 * stored structure differs from the declaration. The tests first compare declarations with their
 * sources, then run the installer over altered files.
 */
#include "core/print/work_tables.h"

#include <gtest/gtest.h>

#include "core/dbf/table.h"
#include "core/fresh_installation.h"
#include "core/model/installer.h"
#include "core/test_support.h"

namespace velm::print {
namespace {
namespace fs = std::filesystem;

const dbf::Field& fieldOf(const WorkTableDecl& w, const char* name) {
  const int i = w.decl.structure.find(name);
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value. Field 0 then
  // stands in for the missing one, so the reference stays valid and the test goes on with the
  // failure recorded.
  EXPECT_GE(i, 0) << w.decl.name << " lacks " << name;
  return w.decl.structure.field(i < 0 ? 0 : i);
}

TEST(WorkTables, UnionTakesEveryFieldByNameAtTheWidestWidthAndDecimals) {
  model::TableDecl a, b;
  a.structure = dbf::Structure({{"bh", 'C', 2, 0}, {"x1", 'N', 6, 0}, {"xxdm", 'C', 10, 0}});
  b.structure = dbf::Structure({{"bh", 'C', 2, 0}, {"bhname", 'C', 60, 0}, {"x1", 'N', 8, 1}});
  const dbf::Structure u = unionOfFields({&a, &b});
  // Three fields of the first source and bhname, the only new one of the second, make four.
  ASSERT_EQ(u.fieldCount(), 4);
  EXPECT_EQ(u.field(0).name, "bh");
  EXPECT_EQ(u.field(1).name, "x1");
  // Width and decimals are both the larger of the two: N(6,0) and N(8,1) give N(8,1).
  EXPECT_EQ(u.field(1).width, 8);
  EXPECT_EQ(u.field(1).decimals, 1);
  EXPECT_EQ(u.field(3).name, "bhname") << "a twin's own field comes after the first source's";
}

TEST(WorkTables, EveryPrintableTableHasOneWithItsSourcesFields) {
  struct Case {
    const char* work;
    const char* source;
  };
  // pzjz231 stands here twice, since both the summary table and its transcription must fit it.
  // pzpfj21 takes its fields from zpz21, so the source cannot be derived from the work table's
  // name.
  const Case cases[] = {{"pzjj11", "zjj11"},   {"pzjj21", "zjj21"},   {"pzjj91", "zjj91"},
                        {"pzjz11", "zjz11"},   {"pzjz231", "zjz231"}, {"pzjz231", "glzjz231"},
                        {"pzjz91", "glzjz91"}, {"pzpxj21", "zpxj21"}, {"pzpfj21", "zpz21"},
                        {"pzpfj11", "zpfj11"}};
  for (const Case& c : cases) {
    const WorkTableDecl* w = findWorkTable(c.work);
    ASSERT_TRUE(w) << c.work;
    for (const dbf::Field& f : model::tableDecl(c.source).structure.fields()) {
      const dbf::Field& g = fieldOf(*w, f.name.c_str());
      EXPECT_GE(g.width, f.width) << c.work << "." << f.name << " holds " << c.source << "'s";
    }
  }
  EXPECT_TRUE(findWorkTable("pzjj91")->decl.structure.hasMemo()) << "the history memo";
  std::size_t summaries = 0;
  // rfind at position 0 tests for the prefix, and each match adds one.
  for (const WorkTableDecl& w : workTableDecls()) summaries += w.decl.name.rfind("pzjz", 0) == 0;
  EXPECT_EQ(summaries, 86u) << "the cover sheet and the 85 summary tables";
}

TEST(WorkTables, CodeListTablesNumberTheRowsAndHoldTheCutNames) {
  const WorkTableDecl* pxdm = findWorkTable("pxdm");
  ASSERT_TRUE(pxdm);
  EXPECT_EQ(pxdm->decl.structure.field(0).name, "xh");
  EXPECT_EQ(fieldOf(*pxdm, "bxlxname").width, 40);
  EXPECT_EQ(fieldOf(*pxdm, "xxjbzname").width, 26);
  // Called only for its check; the returned field is not needed.
  fieldOf(*pxdm, "tbrdzxx");  // the second format's fields share the table
  const WorkTableDecl* pfdmzp = findWorkTable("pfdmzp");
  ASSERT_TRUE(pfdmzp);
  fieldOf(*pfdmzp, "dwfzr");
  EXPECT_LT(pfdmzp->decl.structure.find("xz"), 0) << "no nature in the training department list";
}

TEST(WorkTables, StartCreatesThemAndRewritesAStoredOneUnlikeItsDeclarationEmpty) {
  test::TempDir dir;
  test::installFresh(dir.path());
  const model::Installation inst(dir.path());
  const fs::path p = workTablePath(inst, "pzjj22");
  ASSERT_TRUE(fs::exists(p));
  EXPECT_EQ(dbf::Table::readStructure(p), findWorkTable("pzjj22")->decl.structure);

  // An older work table with another field list, holding rows.
  dbf::Table old(dbf::Structure({{"bh", 'C', 2, 0}}));
  // The row shows whether the rewrite empties the table or carries old records over.
  old.appendBlank();
  old.save(p);
  // A current one with rows is left as it is.
  const fs::path same = workTablePath(inst, "pzjj24");
  dbf::Table kept(findWorkTable("pzjj24")->decl.structure);
  kept.appendBlank();
  kept.save(same);

  // A second install over the same directory, which now holds one work table that differs and one
  // that matches.
  const model::InstallReport rep = model::install(inst);
  EXPECT_EQ(dbf::Table::readStructure(p), findWorkTable("pzjj22")->decl.structure);
  EXPECT_EQ(dbf::Table::open(p).size(), 0u);
  EXPECT_EQ(dbf::Table::open(same).size(), 1u);
  // A rewritten table is reported like a newly created one, by its path relative to the
  // installation.
  EXPECT_NE(std::find(rep.createdFiles.begin(), rep.createdFiles.end(), "local/pzjj22.dbf"),
            rep.createdFiles.end());
}

}  // namespace
}  // namespace velm::print
