/*
 * Runs named maintenance walks against a seeded installation and checks what they leave in the
 * tables, what they refuse and what they report. The run helper turns a walk name and its
 * arguments into a run over a fresh context, and codeArgs fills in arguments that carry a code.
 * Table contents are compared as short letter strings, so a changed or removed row shows up as a
 * different or absent letter. Refusals are checked by their message and by comparing the bytes of
 * the data folder before and after. Reindexing is tested last, on an installation of its own.
 */
#include "core/maintenance/walk_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/maintenance/walk.h"
#include "core/maintenance/walk_fixture.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::maintenance {
namespace {

using test::messageOf;

// The arguments are taken by value, so filling in the trash callback does not alter the caller's
// copy, and one WalkArgs can serve several runs. A test that sets its own callback keeps it.
WalkResult run(const model::Installation& inst, const std::string& name, WalkArgs args) {
  model::RunContext ctx(inst);
  if (!args.trash) args.trash = [](const fs::path&) { return false; };  // never the user's trash
  return runWalk(ctx, walk(name), std::move(args));
}

// The message set here is the one the refusal test expects word for word when the new code is
// already in use. Walks that only delete leave the replacement empty.
WalkArgs codeArgs(const std::string& code, const std::string& replacement = "") {
  WalkArgs a;
  a.code = code;
  a.replacement = replacement;
  a.existsMessage = "置换的学校代码已存在，请重新输入！";
  return a;
}

TEST(Walks, TheShippedWalksParseAndBadLinesNameTheirPlace) {
  // Pins the number of steps of two shipped walks, so a line lost from or added to their
  // definitions shows here.
  EXPECT_EQ(walk("delall.4").steps.size(), 6u);
  EXPECT_EQ(walk("zpfj11.delete").steps.size(), 2u);
  struct Case {
    const char* line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"w bhzjj1/zjj - data xxdm equal",
       "t.txt 第1行: 行应为: <名> <表> <跳过> <路径> <代码字段> <行> <改动> [optional|trash]"},
      {"w bhzjj1 - data xxdm equal delete",
       "t.txt 第1行: 表应为 <目录表>/<前缀>、chosen 或 fixed: bhzjj1"},
      {"w bhzjj1/zjj - disk xxdm equal delete", "t.txt 第1行: 未知的路径: disk"},
      {"w bhzjj1/zjj - data xxdm like delete", "t.txt 第1行: 未知的行条件: like"},
      {"w bhzjj1/zjj - data - blank delete", "t.txt 第1行: 此行需要代码字段"},
      {"w bhzjj1/zjj - data - all empty sometimes",
       "t.txt 第1行: 末列只能是 optional 或 trash: sometimes"},
      {"w bhzjj1/zjj - data - all empty\nv chosen - data - all empty\nw chosen - data - all empty",
       "t.txt 第3行: 同名的步骤应当相连: w"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messageOf([&] { parseWalks(c.line, "t.txt"); }), c.message) << c.line;
  // An unknown walk name must be reported with some message; its wording is left open.
  EXPECT_NE(messageOf([] { walk("nothing"); }), "");
}

class WalkCases : public WalkFixture {};

// Every kind of row rule and change over the register, a base table and the memo table.
TEST_F(WalkCases, EachWalkTakesItsRowsInEveryTableOfItsFamily) {
  // The last three members are the letters expected in the register zjj11, the base table zjj21
  // and the memo table zjj91 after the walk.
  struct Case {
    const char* walk;
    WalkArgs args;
    const char* zjj11;
    const char* zjj21;
    const char* zjj91;
  };
  // The table names are given with a trailing blank here and in upper case below, yet both must
  // find their table: the expected letters show zjj21 losing its rows and zjj91 emptied.
  WalkArgs chosen21 = codeArgs("1101050001");
  chosen21.chosen = {"zjj21 "};
  WalkArgs chosen91;
  chosen91.chosen = {"ZJJ91"};
  // The seed is ABC_SA: A is 1101050001, B 1101050002, C 1201010001, _ a blank code and S the
  // short code 110105. Replacing A's code gives N, hence NBC_SN. Replacing the prefix 110105 by
  // 110106 turns A, B and S into P, Q and R and leaves C and the blank alone. The nine-digit code
  // 110105000 matches no row, because repx10 compares whole codes, while blanks around a code are
  // ignored. An empty code given to delx.2 deletes nothing, not even the blank row.
  const std::vector<Case> cases = {
      {"repx10", codeArgs("1101050001", "1101050009"), "NBC_SN", "NBC_SN", "NBC_SN"},
      {"repx10", codeArgs(" 1101050001 ", "1101050009"), "NBC_SN", "NBC_SN", "NBC_SN"},
      {"repx10", codeArgs("110105000", "1101050009"), "ABC_SA", "ABC_SA", "ABC_SA"},
      {"repx10pl", codeArgs("110105", "110106"), "PQC_RP", "PQC_RP", "PQC_RP"},
      {"repx10pl", codeArgs("110105", "110105"), "ABC_SA", "ABC_SA", "ABC_SA"},
      {"delx.1", codeArgs("1101050001"), "ABC_SA", "BC_S", "BC_S"},
      {"delx.2", codeArgs("1101050001"), "BC_S", "BC_S", "BC_S"},
      {"delx.2", codeArgs(""), "ABC_SA", "ABC_SA", "ABC_SA"},
      {"del1tabn", chosen21, "ABC_SA", "BC_S", "ABC_SA"},
      {"del1kall", {}, "ABCSA", "ABCSA", "ABCSA"},
      {"delbswda", codeArgs("11"), "ABSA", "ABSA", "ABSA"},
      {"delbxwcd", codeArgs("1101050002"), "B", "ABC_SA", "ABC_SA"},
      {"delall.1", {}, "ABC_SA", "", ""},
      {"delall.2", {}, "", "", ""},
      {"deltabn", chosen91, "ABC_SA", "ABC_SA", ""},
  };
  // The bytes of the seeded files are kept so that every case can start from the same data.
  const auto seeded = filesUnder(dir.path() / "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walk);
    // Without this restore a case would run on what the previous one left, and the expected
    // letters would depend on the order of the table.
    for (const auto& [name, bytes] : seeded) {
      auto out = inst.io().create(dir.path() / "data" / name);
      out->write(bytes);
    }
    run(inst, c.walk, c.args);
    EXPECT_EQ(letters("zjj11"), c.zjj11);
    EXPECT_EQ(letters("zjj21"), c.zjj21);
    EXPECT_EQ(letters("zjj91"), c.zjj91);
    dbf::Table t91 = model::openTable(inst, "zjj91");
    // Equal counts mean that no row is merely marked as deleted: the walk has removed the rows
    // from the file. The memo check that follows shows that the surviving rows still point at
    // their own text after packing.
    EXPECT_EQ(t91.size(), t91.liveCount()) << "packed";
    t91.forEachLive([&](std::size_t r) { EXPECT_EQ(t91.memo(r, t91.field("x10")), "memo"); });
  }
}

TEST_F(WalkCases, ClearingTheDerivedTablesPassesOverMissingOnes) {
  const std::vector<fs::path> derived = {
      inst.tablePath("data", "zjz211"), inst.tablePath("local", "pzjj21"),
      inst.tablePath("local", "glzjz211"), inst.tablePath("local", "pzjz11")};
  // The tables get a row first, since a size of zero afterwards would prove nothing for a table
  // that was empty all along.
  for (const fs::path& p : derived) {
    dbf::Table t = dbf::Table::open(p);
    t.appendBlank();
    t.save();
  }
  // This table belongs to the walk but is gone. The run must list it as missing, go on with the
  // others and not create it.
  const fs::path gl21 = model::tableFile(inst, "glzjj21");
  fs::remove(gl21);
  WalkResult r = run(inst, "delall.4", {});
  for (const fs::path& p : derived) EXPECT_EQ(dbf::Table::open(p).size(), 0u) << p;
  // The base table beside the derived ones keeps its rows.
  EXPECT_EQ(letters("zjj21"), "ABC_SA");
  EXPECT_NE(std::find(r.missing.begin(), r.missing.end(), gl21), r.missing.end());
  EXPECT_FALSE(fs::exists(gl21));
}

// A table that is held, missing, without the code field, or rows that already carry the new
// code: the run is refused and no file has changed.
TEST_F(WalkCases, ARefusedRunChangesNothing) {
  seed("zjj22", "D");
  // Taken after the extra seed, so the later comparisons cover that row too.
  const auto before = filesUnder(dir.path() / "data");
  {
    // The exclusive handle lives in this block only. It has to be closed before the next cases,
    // which would otherwise be refused for the held table and not for their own reason.
    dbf::Table held = model::openTable(inst, "zjj42", dbf::OpenMode::Exclusive);
    EXPECT_EQ(messageOf([&] { run(inst, "delx.2", codeArgs("1101050001")); }),
              "\\Velmarcorine\\data\\zjj42.dbf 正被其他程序使用，请稍后再试");
  }
  EXPECT_EQ(messageOf([&] { run(inst, "repx10", codeArgs("1101050001", "1101050005")); }),
            "置换的学校代码已存在，请重新输入！");
  // Moving 110105 to 120101 would turn 1101050001 into 1201010001, which row C already carries, so
  // the message names that resulting code and not the prefix typed.
  EXPECT_EQ(messageOf([&] { run(inst, "repx10pl", codeArgs("110105", "120101")); }),
            "置换后的学校代码[1201010001]已存在，请重新输入！");
  // A blank code is refused by this walk, whereas delx.2 above accepts an empty one and deletes
  // nothing.
  EXPECT_EQ(messageOf([&] { run(inst, "delbxwcd", codeArgs(" ")); }), "代码为空，无法删除");
  // Four digits against five: a prefix of another length would shift the remaining digits of the
  // code.
  EXPECT_EQ(messageOf([&] { run(inst, "repx10pl", codeArgs("1101", "11010")); }),
            "置换前后的代码前几位位数不同，无法置换");
  // One comparison covers all the refusals above. A walk that wrote some tables before meeting the
  // bad one would fail here.
  EXPECT_EQ(filesUnder(dir.path() / "data"), before);

  // The table is moved out of the data folder, not deleted, so that it can be put back unchanged.
  // For this walk a missing table is a refusal, unlike delall.4, which passes over it.
  const fs::path zjj91 = model::tableFile(inst, "zjj91");
  fs::rename(zjj91, dir.path() / "zjj91.keep");
  EXPECT_EQ(messageOf([&] { run(inst, "delall.2", {}); }),
            "\\Velmarcorine\\data\\zjj91.dbf 不存在");
  fs::rename(dir.path() / "zjj91.keep", zjj91);

  const fs::path zjj32 = model::tableFile(inst, "zjj32");
  // Overwrites zjj32 with the register's structure, a valid table that has no xxdm field.
  dbf::Table::create(zjj32, model::tableDecl("bhzjj1").structure);
  EXPECT_EQ(messageOf([&] { run(inst, "delx.2", codeArgs("1101050001")); }),
            "\\Velmarcorine\\data\\zjj32.dbf 缺少字段 xxdm");
  fs::remove(zjj32);
  // Writes back every saved file whose name contains zjj32, so that the final comparison is about
  // the walks and not about this setup.
  for (const auto& [name, bytes] : before)
    if (name.find("zjj32") != std::string::npos)
      inst.io().create(dir.path() / "data" / name)->write(bytes);
  EXPECT_EQ(filesUnder(dir.path() / "data"), before);
}

// An incoming folder: files found whatever their case, missing ones reported in the register's
// order and passed over, other files untouched, nothing left behind; a file that is not a
// table with the code field, or a symbolic link, refuses the run.
TEST_F(WalkCases, AFolderWalkChangesOnlyTheRegisteredTablesThere) {
  test::TempDir incoming;
  const fs::path data = dir.path() / "data";
  // The copy gets an upper-case name; the walk must find it and keep that name, as the listing at
  // the end shows.
  fs::copy_file(data / "zjj11.dbf", incoming.path() / "ZJJ11.DBF");
  fs::copy_file(data / "zjj21.dbf", incoming.path() / "zjj21.dbf");
  // Holds the same rows as zjj21, matching code included, so only its unregistered name protects
  // it from the change.
  fs::copy_file(data / "zjj21.dbf", incoming.path() / "other.dbf");
  WalkArgs args = codeArgs("1101050001", "1101050009");
  args.folder = incoming.path();

  {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the walk looks at it.
    std::ofstream(incoming.path() / "zjj22.dbf") << "not a table";
    EXPECT_EQ(messageOf([&] { run(inst, "repx10js", args); }),
              "[" + incoming.path().filename().string() +
                  "\\zjj22.dbf] 不是有效的表文件，未做任何置换！");
    fs::remove(incoming.path() / "zjj22.dbf");
    // The link points at a real table of the database. Following it would change data outside the
    // incoming folder.
    fs::create_symlink(data / "zjj22.dbf", incoming.path() / "zjj22.dbf");
    EXPECT_NE(messageOf([&] { run(inst, "repx10js", args); }).find("不是有效的表文件"),
              std::string::npos);
    fs::remove(incoming.path() / "zjj22.dbf");
  }
  const auto listing = filesUnder(incoming.path());
  WalkResult r = run(inst, "repx10js", args);
  // The register lists 19 tables and two of them are present, which leaves 17. The first missing
  // one is zjj22, as zjj11 and zjj21 were found.
  ASSERT_EQ(r.missing.size(), 17u);
  EXPECT_EQ(r.missing.front(), incoming.path() / "zjj22.dbf");
  EXPECT_EQ(r.missing.back(), incoming.path() / "zjj91.dbf");
  model::Installation folder(incoming.path());
  dbf::Table reg = dbf::Table::open(incoming.path() / "ZJJ11.DBF");
  dbf::Table t21 = dbf::Table::open(incoming.path() / "zjj21.dbf");
  // The first and last rows change; the blank code and the short 110105 stay as they were.
  for (const dbf::Table* t : {&reg, &t21}) {
    std::string codes;
    t->forEachLive(
        [&](std::size_t row) { codes += std::string(t->text(row, t->field("xxdm"))) + ","; });
    EXPECT_EQ(codes, "1101050009,1101050002,1201010001,,110105,1101050009,");
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(incoming.path()))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted. The exact list also rules out
  // temporaries and lock files left by the refused runs.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ZJJ11.DBF", "other.dbf", "zjj21.dbf"}));
  EXPECT_EQ(filesUnder(incoming.path())["other.dbf"], listing.at("other.dbf"));
  EXPECT_EQ(letters("zjj11"), "ABC_SA") << "the database is not touched";
}

// What a run of deletions, a replacement and a clearing leaves is read alike by an independent
// dBASE reader (Debian's python3-dbf): the packed memo table with its memos, the emptied table.
TEST_F(WalkCases, AnIndependentReaderReadsWhatTheWalksLeave) {
  run(inst, "delx.1", codeArgs("1101050001"));
  run(inst, "repx10", codeArgs("1101050002", "1101050009"));
  WalkArgs chosen;
  chosen.chosen = {"zjj21"};
  run(inst, "deltabn", chosen);
  // Prints name, code and memo for each live row, in the same layout as the text built from our
  // own reader below. Only zjj91 has its memo read.
  const std::string script =
      "import dbf\n"
      "for name in ('zjj11', 'zjj21', 'zjj91'):\n"
      "    t = dbf.Table(r'" +
      (dir.path() / "data").string() +
      "/' + name + '.dbf', codepage='cp936')\n"
      "    t.open(dbf.READ_ONLY)\n"
      "    for r in t:\n"
      "        if dbf.is_deleted(r): continue\n"
      "        memo = r.x10.rstrip() if name == 'zjj91' else ''\n"
      "        print('%s|%s|%s' % (name, r.xxdm.rstrip(), memo))\n"
      "    t.close()\n";
  const fs::path py = dir.path() / "read.py";
  { std::ofstream(py) << script; }
  // Error output is merged into the captured text so that a Python failure shows in the assertion
  // message.
  const test::CommandOutput peer = test::runCommand("/usr/bin/python3 '" + py.string() + "' 2>&1");
  ASSERT_EQ(peer.code, 0) << peer.out << " (apt-get install python3-dbf)";
  std::string ours;
  for (const char* name : {"zjj11", "zjj21", "zjj91"}) {
    const dbf::Table t = model::openTable(inst, name);
    t.forEachLive([&](std::size_t r) {
      // Converted to UTF-8 and trimmed, to match what the script prints.
      ours += std::string(name) + "|" + text::toUtf8(text::trim(t.text(r, t.field("xxdm")))) + "|" +
              (std::string(name) == "zjj91" ? text::toUtf8(t.memo(r, t.field("x10"))) : "") + "\n";
    });
  }
  // The first walk spares the register, so both A rows remain here, and the second turns B into N.
  // In zjj91 the A rows are gone, leaving NC_S.
  EXPECT_EQ(letters("zjj11"), "ANC_SA");
  EXPECT_EQ(letters("zjj21"), "");
  EXPECT_EQ(letters("zjj91"), "NC_S");
  EXPECT_EQ(peer.out, ours);
}

// Reindexing rebuilds the tags in memory and writes nothing: temporaries a crashed save left
// beside a table (the memo's too) are gone, a row marked deleted stays marked, and a damaged
// table is named with its reason while the others are still done.
TEST(Reindexing, DropsStaleTemporariesKeepsRowsAndNamesADamagedTable) {
  test::TempDir dir;
  model::Installation inst{dir.path()};
  test::installFresh(inst);
  {
    dbf::Table t = model::openTable(inst, "zpxj21");
    for (const char* code : {"1101050001", "1101050002"}) {
      const std::size_t r = t.appendBlank();
      t.setText(r, t.field("xxdm"), code);
      t.setText(r, t.field("bh"), "01");
    }
    // Rows count from zero, so this marks the second one, 1101050002.
    t.setDeleted(1, true);
    t.save();
  }
  const fs::path data = dir.path() / "data";
  // The list mixes upper and lower case extensions and includes a leftover of zpxj31, the table
  // damaged below, whose temporary must go as well.
  const std::vector<fs::path> stale = {data / "zpxj21.dbf.tmp", data / "zpxj21.fpt.tmp",
                                       data / "zpxj11.FPT.tmp", data / "zpxj11.dbf.tmp",
                                       data / "zpxj31.fpt.tmp"};
  for (const fs::path& p : stale) std::ofstream(p) << "half written";
  const std::string kept = dbf::systemIo().readAll(data / "zpxj21.dbf");
  // Forty bytes keep the 32-byte dBASE header but cut the first field descriptor short, so the
  // file exists and cannot be read as a table.
  fs::resize_file(data / "zpxj31.dbf", 40);

  model::RunContext ctx(inst);
  const Reindexed done = reindexTables(ctx, walk("reindex1.zpxj"));
  const std::vector<std::string>& failures = done.failures;
  ASSERT_EQ(failures.size(), 1u);
  // The damaged table is counted too: the number is of tables visited, not of successes.
  EXPECT_EQ(done.tables, 3u) << "zpxj11, zpxj21 and zpxj31, each once";
  // A search from the end limited to position 0 is a prefix test. The size check after it demands
  // that a reason follows the prefix.
  EXPECT_EQ(failures[0].rfind("\\Velmarcorine\\data\\zpxj31.dbf 无法重新索引：", 0), 0u)
      << failures[0];
  EXPECT_GT(failures[0].size(),
            std::string("\\Velmarcorine\\data\\zpxj31.dbf 无法重新索引：").size());
  for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(dbf::systemIo().readAll(data / "zpxj21.dbf"), kept);
  // Two rows, because size also counts the one marked as deleted.
  EXPECT_EQ(model::openTable(inst, "zpxj21").size(), 2u);
}

}  // namespace
}  // namespace velm::maintenance
