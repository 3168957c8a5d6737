// A failed rename while an export puts a workbook in place: the old workbook stays where it was
// (or, where it could go to the trash, in the trash) and no half-written file is left beside it.
#include <gtest/gtest.h>

#include <fstream>

#include "core/fault_io.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "core/spreadsheet/header_export.h"
#include "core/spreadsheet/plain_export.h"

namespace velm::spreadsheet {
namespace {

using exchange::test::ScriptHost;

struct ExportFaults : test::InstalledTest {
  std::string contents(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  bool leftBeside(const std::string& name) {
    for (const auto& e : fs::directory_iterator(out))
      if (e.path().filename().string().rfind(name + ".", 0) == 0) return true;
    return false;
  }
};

TEST_F(ExportFaults, AFailedRenameKeepsTheOldWorkbook) {
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  const struct {
    const char* name;
    const char* file;
    bool header;
  } exports[] = {{"excelallz", "zjz11.xlsx", false}, {"excelzbt", "dzjz11.xlsx", true}};
  for (const auto& x : exports) {
    for (int n : {1, 2}) {
      for (bool trashWorks : {false, true}) {
        SCOPED_TRACE(std::string(x.name) + " rename " + std::to_string(n) + (trashWorks ? " trash" : ""));
        fs::remove_all(out);
        fs::create_directories(out);
        { std::ofstream(out / x.file) << "old"; }
        test::FaultIo io;
        model::Installation faulty(inst.root(), io);
        ScriptHost host;
        host.trashWorks = trashWorks;
        host.fileAnswers = {true, true};  // header: OK; plain: the file question after No
        host.allAnswers = {exchange::Host::Answer::No};
        io.arm(test::Op::Rename, n, false);
        std::string closing;
        if (x.header) closing = runHeaderExport(faulty, headerExport(x.name), out, host).closing();
        else closing = runPlainExport(faulty, plainExport(x.name), out, host).closing();
        ASSERT_TRUE(io.fired());
        EXPECT_EQ(closing, "下列表未传送：zjz11");
        if (trashWorks && fs::exists(out / x.file) == false) {
          EXPECT_EQ(host.trashed, std::vector<fs::path>{out / x.file}) << "kept in the trash";
        } else {
          EXPECT_EQ(contents(out / x.file), "old");
        }
        EXPECT_FALSE(leftBeside(x.file));
        EXPECT_TRUE(fs::exists(out / (x.header ? "dzjz12.xlsx" : "zjz12.xlsx"))) << "the run goes on";
      }
    }
  }
}

}  // namespace
}  // namespace velm::spreadsheet
