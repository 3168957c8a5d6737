/*
 * Installs into temporary folders and checks what is created, repaired and reported, and that a
 * repeated start leaves the files as they are. Whole installations are compared as maps from
 * relative path to file bytes, which also lets a start interrupted by an injected fault be
 * compared with an undisturbed one. Further tests read the shipped code tables through their
 * fields and indexes, and write settings records and read them back.
 */
#include "core/model/installer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/base/text.h"
#include "core/dbf/index.h"
#include "core/fault_io.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

using test::gbk;

// Paths are kept relative to the root so that two installations in different folders can be
// compared. Files whose names begin with a dot, such as the lock file, are left out.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.')
      files[e.path().lexically_relative(root).string()] = dbf::systemIo().readAll(e.path());
  return files;
}

TEST(Installer, AFreshFolderGetsEveryFolderAndTableAndASecondStartChangesNothing) {
  test::TempDir dir;
  Installation inst(dir.path() / "Velmarcorine");
  InstallReport first = install(inst);
  for (const std::string& f : Installation::folders())
    EXPECT_TRUE(fs::is_directory(inst.root() / f)) << f;
  for (const TableDecl& d : tableDecls()) {
    // Tables declared for the temp folder are not expected after an installation.
    if (d.folder == "temp") continue;
    fs::path p = inst.tablePath(d.folder, d.name);
    ASSERT_TRUE(fs::exists(p)) << d.name;
    EXPECT_EQ(dbf::Table::open(p).structure(), d.structure) << d.name;
  }
  EXPECT_TRUE(fs::exists(inst.root() / "graphics" / "aaaa.gif"));
  EXPECT_TRUE(first.notices.empty());

  // Equal bytes, not just equal names: a second start may not rewrite a file even with the same
  // content in a new form.
  auto before = snapshot(inst.root());
  InstallReport second = install(inst);
  EXPECT_TRUE(second.createdFiles.empty());
  EXPECT_TRUE(second.createdFolders.empty());
  EXPECT_EQ(snapshot(inst.root()), before);
}

// A fresh folder's files are each flushed once and each folder once, after its files; a start
// that dies among the renames leaves a start that finishes them.
TEST(Installer, AFreshFolderIsWrittenAsOneGroup) {
  test::TempDir dir;
  test::FaultIo io;
  Installation inst(dir.path() / "a", io);
  const InstallReport rep = install(inst);
  // No more flushes than files created. The next check bounds file and folder flushes together,
  // leaving room for ten beyond the created files.
  EXPECT_LE(io.calls(test::Op::Flush), io.calls(test::Op::Create));
  EXPECT_LE(io.calls(test::Op::Flush) + io.calls(test::Op::SyncDir),
            static_cast<int>(rep.createdFiles.size()) + 10);
  for (const auto& [folder, n] : io.folderFlushes()) EXPECT_EQ(n, 1) << folder;
  EXPECT_GE(io.folderFlushes().size(), 3u);  // data, local, help at least
  // The group's commit file must be gone once all its files are in place.
  EXPECT_FALSE(fs::exists(inst.root() / "group.commit"));
  const auto clean = snapshot(inst.root());

  Installation crashed(dir.path() / "b", io);
  // Makes a rename fail partway through the group. The commit file must already have been written
  // by then, since the next start needs it to finish the work.
  io.arm(test::Op::Rename, 40, true);
  EXPECT_THROW(install(crashed), Error);
  ASSERT_TRUE(io.committed());
  io.disarm();
  // This start gets no fault-injecting io and must complete the folder that the failed one left.
  install(Installation(dir.path() / "b"));
  auto now = snapshot(crashed.root());
  EXPECT_EQ(now.size(), clean.size());
  for (const auto& [name, bytes] : clean) {
    auto it = now.find(name);
    ASSERT_NE(it, now.end()) << name;
    // The header's date of last update aside.
    EXPECT_EQ(it->second.size(), bytes.size()) << name;
    // In a dBASE header the version byte is followed by three date bytes, so the comparison starts
    // at byte 4. The two installations may have been written on either side of midnight.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dbf") == 0 && bytes.size() > 4)
      EXPECT_EQ(it->second.substr(4), bytes.substr(4)) << name;
    else
      EXPECT_EQ(it->second, bytes) << name;
  }
}

TEST(Installer, ShipsTheCodeTables) {
  test::TempDir dir;
  Installation inst(dir.path());
  install(inst);
  dbf::Table prov = openTable(inst, "prov");
  ASSERT_EQ(prov.liveCount(), 32u);
  // The first row stands for all areas and carries the code 00; it is one of the 32.
  EXPECT_EQ(prov.text(0, prov.field("bhm")), gbk("全  部"));
  EXPECT_EQ(prov.text(0, prov.field("uprov")), "00");
  EXPECT_EQ(openTable(inst, "bxlxcode").liveCount(), 6u);

  dbf::Table dept = openTable(inst, "xxjdm");
  const dbf::Index& ix = dept.tag("xxjdm");
  EXPECT_NE(ix.find("0000000000"), dbf::Index::npos) << "the country's own department";
  // The index returns a row number, which is then used to read the name, so tag and rows are
  // checked together.
  std::size_t bj = ix.find("1100000000");
  ASSERT_NE(bj, dbf::Index::npos);
  EXPECT_EQ(dept.text(bj, dept.field("distname")), gbk("北京市"));

  // Register address codes are checked against six-digit division codes.
  dbf::Table div = openTable(inst, "dqdm1");
  EXPECT_NE(div.tag("dqdm1").seek("110101"), dbf::Index::npos);

  dbf::Table reg = openTable(inst, "bhzjj1");
  // Rows count from zero: row 18 is the nineteenth, and the order matters because a folder walk
  // reports missing tables in it.
  EXPECT_EQ(reg.text(0, reg.field("tabcode")), "zjj11");
  EXPECT_EQ(reg.text(18, reg.field("tabcode")), "zjj91");
}

TEST(Installer, ADamagedSettingsTableIsRecreatedAndTheUserTold) {
  test::TempDir dir;
  Installation inst(dir.path());
  install(inst);
  fs::path flag = inst.tablePath("local", "flag1");
  // Truncates the table and leaves text that is no valid header.
  std::ofstream(flag, std::ios::trunc) << "garbage";
  InstallReport rep = install(inst);
  // One notice for the one damaged table, naming it by the path the user knows. The rebuilt table
  // must then pass its check, and the damaged bytes stay beside it with .bad added.
  ASSERT_EQ(rep.notices.size(), 1u);
  EXPECT_NE(rep.notices[0].find("\\Velmarcorine\\local\\flag1.dbf"), std::string::npos);
  EXPECT_EQ(checkFlagTable(inst, "flag1"), "");
  EXPECT_TRUE(fs::exists(flag.string() + ".bad")) << "the damaged file is kept";

  // A settings table removed from an existing installation is recreated, and the user told.
  fs::remove(inst.tablePath("local", "xxdm1"));
  rep = install(inst);
  ASSERT_EQ(rep.notices.size(), 1u);
  EXPECT_EQ(rep.notices[0], "\\Velmarcorine\\local\\xxdm1.dbf 不存在，已按默认值重建");
  EXPECT_EQ(checkFlagTable(inst, "xxdm1"), "");
}

TEST(Flags, SettingsRecordsRoundTrip) {
  test::TempDir dir;
  Installation inst(dir.path());
  install(inst);
  writeFlags(inst, "flag1", {{"level1", "4"}, {"dist3", "1101050000"}, {"distna3", gbk("朝阳区")}});
  // The upper-case name must find the table written as flag1. The county name is stored in GBK and
  // comes back as UTF-8 through utf8.
  FlagRecord f(inst, "FLAG1");
  EXPECT_EQ(f.text("level1"), "4");
  EXPECT_EQ(f.text("dist3"), "1101050000");
  EXPECT_EQ(f.utf8("distna3"), "朝阳区");
  FlagRecord x(inst, "xxflag1");
  x.setLogical("savecod1", true);
  x.save();
  // A new record object reads from disk, so this shows that save wrote the value. The count after
  // it shows that saving updates the single record and does not append another.
  EXPECT_TRUE(FlagRecord(inst, "xxflag1").logical("savecod1"));
  EXPECT_EQ(dbf::Table::open(inst.tablePath("local", "xxflag1")).liveCount(), 1u);
}

}  // namespace
}  // namespace velm::model
