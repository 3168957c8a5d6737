// The code lists as the code pads run them: filled, previewed on the one print path, the lock
// cleared after; the PDF read back as a user would.
#include "app/print/code_list_prints.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/print/pdf_text.h"
#include "app/print/print_output.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/model/flags.h"

namespace velm::app {
namespace {

// Runs the code list items through the registry against a real shell, with a recorder in place of
// the printer. The first test fills the school table, opens the list, checks the recorded preview
// job, then writes that job's document to a PDF and reads its words back page by page. The second
// removes a code table and expects a message and no job. Both end on the menu lock, which the
// fixture's open sets beforehand.
class CodeListPrints : public test::ShellFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startShell()); }
  bool open(const char* name) {
    // Set by hand as a menu choice would leave it; without this, a later check that the lock is
    // clear would pass even if the item never touched it.
    shell->lock().set();
    return Registry::instance().open(name, shell->context());
  }
};

TEST_F(CodeListPrints, SchoolCodesPreviewInCodeOrderAndReadBackFromThePdf) {
  dbf::Table t = model::openTable(inst(), "zjj11");
  t.zap();
  for (int i = 0; i < 120; ++i) {
    const std::size_t r = t.appendBlank();
    char code[16];
    // Codes are stored downward, 1101010120 at i = 0 to 1101010001 at i = 119, so a list printed
    // in stored order fails the check on page one.
    std::snprintf(code, sizeof code, "110101%04d", 120 - i);
    t.setText(r, t.field("xxdm"), code);
    t.setText(r, t.field("xxmc"),
              text::fromUtf8("北京市第" + std::to_string(120 - i) + "职业学校"));
    t.setText(r, t.field("bxlxname"), text::fromUtf8("71中等技术学校"));
  }
  t.save();
  model::writeFlags(inst(), "flag1", {{"level1", "1"}});

  RecordingOutput output;
  ASSERT_TRUE(open("genpxxdm"));
  EXPECT_FALSE(shell->lock().isSet()) << "cleared once the preview closed";
  ASSERT_EQ(output.jobs.size(), 1u);
  EXPECT_EQ(output.jobs[0].kind, RecordingOutput::Kind::Preview);
  EXPECT_EQ(output.jobs[0].path.toStdString(),
            (root.path() / "reports" / "学校代码(格式一).pdf").string())
      << "without a printer the preview writes the list's PDF in reports";

  // A copy, so the document stays valid whatever the recorder does to its job list while the PDF
  // is written.
  const print::Document doc = output.jobs[0].doc;
  ASSERT_GE(doc.pages.size(), 3u) << "120 schools take more than two pages";
  const std::string pdf = (root.path() / "list.pdf").string();
  output.writePdfs = true;
  ASSERT_TRUE(printOutput().toPdf(doc, QString::fromStdString(pdf), {}));
  EXPECT_EQ(test::pdfPages(pdf), static_cast<int>(doc.pages.size()));
  const std::vector<std::string> first = test::pdfWords(pdf, 1);
  auto has = [](const std::vector<std::string>& words, const std::string& w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  EXPECT_TRUE(has(first, "学校代码(格式一)"));
  EXPECT_TRUE(has(first, "学校名称"));
  EXPECT_TRUE(has(first, "1101010001")) << "ascending code order";
  EXPECT_FALSE(has(first, "1101010120"));
  EXPECT_TRUE(has(first, "中等技术学校")) << "the type by name";
  const std::vector<std::string> last = test::pdfWords(pdf, static_cast<int>(doc.pages.size()));
  EXPECT_TRUE(has(last, "1101010120"));
  EXPECT_TRUE(has(last, "学校名称")) << "the heading repeats";
  const std::string n = std::to_string(doc.pages.size());
  EXPECT_NE(test::pdfText(pdf).find("第 " + n + " 页 共 " + n + " 页"), std::string::npos);
}

TEST_F(CodeListPrints, AMissingCodeTablePrintsNothingAndSaysSo) {
  // Removed rather than emptied: the message under test is about the file being absent, not about
  // a table without rows.
  std::filesystem::remove(model::tableFile(inst(), "xxjdm"));
  RecordingOutput output;
  open("genprxxj");
  EXPECT_TRUE(output.jobs.empty());
  EXPECT_TRUE(dialogs.showed("xxjdm.dbf 不存在，未打印"));
  EXPECT_FALSE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app
