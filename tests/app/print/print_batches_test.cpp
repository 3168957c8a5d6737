// The menus' print batches as a user meets them: with a printer each layout is one job; without
// one, one PDF of the batch in reports\ and a box saying where.
#include "app/print/print_batches.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPrintPreviewDialog>
#include <QToolBar>

#include <algorithm>

#include "app/app_test_support.h"
#include "app/print/pdf_text.h"
#include "app/print/print_output.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

// Opens the menus' print batches and checks where their pages go. The recorder is told whether a
// printer exists: with one, each layout becomes its own printer job; without one, the batch
// becomes a single PDF job whose file is read back with the PDF tools. Other cases cover a name
// already taken, a missing source table and the preview window on a small screen. The shared open
// sets the menu lock first, so that finding it clear afterwards means the batch released it.
class PrintBatches : public test::ShellFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startShell()); }
  void open(const char* name) {
    shell->lock().set();
    Registry::instance().open(name, shell->context());
  }
};

TEST_F(PrintBatches, WithAPrinterEachBlankFormIsOneJob) {
  RecordingOutput output(true);
  open("prjkall");
  EXPECT_FALSE(shell->lock().isSet());
  // An assertion, not an expectation: jobs[2] below must not be read when fewer jobs were
  // recorded.
  ASSERT_EQ(output.jobs.size(), 19u);
  for (const RecordingOutput::Job& j : output.jobs)
    EXPECT_EQ(j.kind, RecordingOutput::Kind::Printer);
  EXPECT_NE(output.jobs[2].doc.title.find("在校学生分年龄情况"), std::string::npos)
      << "zjj22 third";
}

TEST_F(PrintBatches, WithoutAPrinterOnePdfOfTheWholeBatchAndABoxSayingWhere) {
  RecordingOutput output(false);
  output.writePdfs = true;
  open("prjkall");
  ASSERT_EQ(output.jobs.size(), 1u);
  // Copied because the later rounds add jobs to the recorder's list, which can move its elements.
  const RecordingOutput::Job job = output.jobs[0];
  EXPECT_EQ(job.kind, RecordingOutput::Kind::Pdf);
  const std::string pdf = (root.path() / "reports" / "全部基表空表打印.pdf").string();
  EXPECT_EQ(job.path.toStdString(), pdf);
  EXPECT_TRUE(dialogs.showed(QString::fromStdString("已输出到文件 " + pdf)))
      << "where the user goes to open it";
  EXPECT_EQ(test::pdfPages(pdf), static_cast<int>(job.doc.pages.size()));
  // A lower bound: each of the 19 forms has at least a page, and a long one may take more.
  EXPECT_GE(job.doc.pages.size(), 19u);
  const std::string words = test::pdfText(pdf);
  for (const char* title : {"基本情况", "在校学生分年龄情况", "分科专任教师数"})
    EXPECT_NE(words.find(title), std::string::npos) << title;
  // The register's blank card is portrait, the wide forms landscape: each page keeps its own.
  const std::string info =
      velm::test::runCommand("pdfinfo -f 1 -l 3 " + test::shellQuoted(pdf)).out;
  // A4 in points, upright and then lying. Both must occur within the first three pages, so a PDF
  // that gives all its pages one orientation fails.
  EXPECT_NE(info.find("595 x 842"), std::string::npos);
  EXPECT_NE(info.find("842 x 595"), std::string::npos);

  // The file already there is replaced only when the user says so; else the next free name.
  const std::string second = (root.path() / "reports" / "全部基表空表打印(2).pdf").string();
  // No comes first: it leaves the first PDF in place and writes the (2) file, making two jobs. Yes
  // then writes over the first PDF, making three.
  for (const Answer a : {Answer::No, Answer::Yes}) {
    dialogs.clear();
    // Queued before the batch opens, since the question is asked and answered inside that call.
    dialogs.queueAnswer(a);
    open("prjkall");
    ASSERT_EQ(output.jobs.size(), a == Answer::No ? 2u : 3u);
    EXPECT_TRUE(dialogs.showed(QString::fromStdString("文件 " + pdf + " 已存在，是否替换？")));
    EXPECT_EQ(output.jobs.back().path.toStdString(), a == Answer::No ? second : pdf);
    EXPECT_TRUE(
        dialogs.showed(QString::fromStdString("已输出到文件 " + (a == Answer::No ? second : pdf))));
  }
  EXPECT_EQ(test::pdfPages(second), test::pdfPages(pdf));
}

TEST_F(PrintBatches, AllSummaryTablesGoToOnePdfTheCoverFirst) {
  const model::Installation& inst = shell->installation();
  {
    // The block ends the life of both tables before the batch reads their files.
    dbf::Table cover = model::openTable(inst, "zjz11");
    cover.zap();
    const std::size_t r = cover.appendBlank();
    cover.setFromText(r, cover.field("provname"), text::fromUtf8("某某县教育局"));
    cover.setFromText(r, cover.field("tbr"), text::fromUtf8("王填表"));
    cover.save();
    dbf::Table t = model::openTable(inst, "zjz22");
    t.zap();
    for (const char* bh : {"01", "02"}) {
      const std::size_t row = t.appendBlank();
      t.setFromText(row, t.field("provname"), text::fromUtf8("某某县"));
      t.setFromText(row, t.field("bh"), bh);
      // The second character of bh picks the caption: 01 gets 总计, 02 gets 其中：女.
      t.setFromText(row, t.field("bhname"), text::fromUtf8(bh[1] == '1' ? "总计" : "其中：女"));
      t.setFromText(row, t.field("x17"), "4217");
    }
    t.save();
  }
  RecordingOutput output(false);
  output.writePdfs = true;
  open("przall");
  ASSERT_EQ(output.jobs.size(), 1u);
  const std::string pdf = (root.path() / "reports" / "全部综表打印.pdf").string();
  EXPECT_TRUE(dialogs.showed(QString::fromStdString("已输出到文件 " + pdf)));
  // 86 is the cover plus 85 forms.
  EXPECT_GE(output.jobs[0].doc.pages.size(), 86u) << "the cover and one page at least a form";
  EXPECT_EQ(test::pdfPages(pdf), static_cast<int>(output.jobs[0].doc.pages.size()));
  const std::vector<std::string> cover = test::pdfWords(pdf, 1);
  auto on = [](const std::vector<std::string>& words, const std::string& w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  // The first two words come from the row stored above; 填表人 does not, so it shows that the cover's
  // own layout was printed.
  EXPECT_TRUE(on(cover, "某某县教育局") && on(cover, "王填表") && on(cover, "填表人"))
      << "the cover sheet first";
  const std::string words = test::pdfText(pdf);
  for (const char* s :
       {"中等职业学校机构数", "中等职业学校分办学类型及举办者的中职学生及教职工情况",
        "填报单位：某某县", "聘请校外", "4217", "资产情况（其他机构）", "补充资料"})
    EXPECT_NE(words.find(s), std::string::npos) << s;
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(PrintBatches, AFormWhoseSourceIsMissingIsSkippedAndNamed) {
  model::writeFlags(shell->installation(), "flag1", {{"level1", "4"}});
  model::writeFlags(shell->installation(), "xxdm1", {{"xxdm", "1101010001"}});
  // The source is taken away after the shell has started, so it is the batch that meets the gap.
  std::filesystem::remove(model::tableFile(shell->installation(), "zjj24"));
  RecordingOutput output(true);
  open("prj1all");
  EXPECT_EQ(output.jobs.size(), 18u) << "the other forms print";
  EXPECT_TRUE(dialogs.showed("\\Velmarcorine\\data\\zjj24.dbf 不存在，未打印"));
  EXPECT_FALSE(shell->lock().isSet());
}

// At 1024×720 the preview keeps its print button in view; a PDF its print button writes is
// named after the report and the preview says where it went.
TEST_F(PrintBatches, ThePreviewFitsASmallScreenAndSaysWhereItsPdfWent) {
  shell->mainWindow()->showNormal();
  shell->mainWindow()->resize(1024, 720);
  QCoreApplication::processEvents();
  bool printVisible = false;
  QSize size;
  // The checks on the window have to run inside this hook, while the preview is open; it only
  // records what it sees, and the expectations follow once the listing has returned.
  dialogs.onPreview = [&](QPrintPreviewDialog& preview) {
    preview.show();
    QCoreApplication::processEvents();
    size = preview.size();
    // The button is found by Qt's own translated text, so the search holds in whatever language
    // the dialog shows.
    for (QToolBar* bar : preview.findChildren<QToolBar*>())
      for (QAction* a : bar->actions())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) {
          // An action can be on the bar and still have no visible button when the bar is too
          // narrow. The geometry is relative to the bar, so it is compared with the bar's own
          // rectangle.
          const QWidget* button = bar->widgetForAction(a);
          printVisible = button && button->isVisible() && bar->rect().contains(button->geometry());
        }
    if (qEnvironmentVariableIsSet("VELM_GRAB"))
      preview.grab().save(qEnvironmentVariable("VELM_GRAB") + "/preview.png");
    if (printOutput().hasPrinter()) return;          // the PDF case needs a system without printers
    emit preview.paintRequested(preview.printer());  // as its print button does
    preview.accept();
  };
  // The first line serves as the report's name: its leading spaces and brackets are dropped for
  // the file name, while the printed text keeps the brackets.
  printListing(shell->context(),
               QStringList{QStringLiteral("      [综表过录表生成报告]"), QStringLiteral("一行")});
  // Starts as false, so this also fails when no preview opened or no print button was found.
  EXPECT_TRUE(printVisible);
  EXPECT_LE(size.width(), 1024);
  EXPECT_LE(size.height(), 720);
  if (printOutput().hasPrinter()) return;
  const std::string pdf = (root.path() / "reports" / "综表过录表生成报告.pdf").string();
  EXPECT_TRUE(dialogs.showed(QString::fromStdString("已输出到文件 " + pdf)));
  EXPECT_NE(test::pdfText(pdf).find("[综表过录表生成报告]"), std::string::npos);
}

}  // namespace
}  // namespace velm::app
