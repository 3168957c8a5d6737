// The print pad's small screens as a user meets them: the transcription number and zero choice,
// and the summary tables that hold data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "app/app_test_support.h"
#include "app/print/number_screen.h"
#include "app/print/page_print_screen.h"
#include "app/print/pdf_text.h"
#include "app/print/print_output.h"
#include "app/print/selection_screen.h"
#include "app/print/unit_choice_screen.h"
#include "app/print/with_data_screen.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/choice_screen.h"
#include "app/ui/dialogs.h"
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/model/flags.h"
#include "core/model/menus.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

// Drives the print pad's small screens with clicks and keys, then checks the recorded jobs, the
// flag records and the tables. Each test stores its data first, opens a screen by its item name,
// finds the widget, makes a choice and presses a button; event processing in between lets screens
// open and close before the next lookup. The flag records carry the current school and the
// transcription number from the tests to the prints, and the selection buffer mirrors what is
// chosen on a list. Several tests read the finished PDF back to check the pages themselves.
class PrintScreens : public test::ShellFixture {
 protected:
  void open(const char* name) {
    openItem(name);
    QCoreApplication::processEvents();
  }
  void summaryRow(const char* table, const char* x1) {
    dbf::Table t = model::openTable(inst(), table);
    t.zap();
    const std::size_t r = t.appendBlank();
    t.setFromText(r, t.field("bh"), "01");
    t.setFromText(r, t.field("x1"), x1);
    t.save();
  }
  // The current school with n rows of zjj21, specialty codes 12100000 upward.
  void currentSchoolWithSpecialties(int n) {
    model::writeFlags(inst(), "xxdm1", {{"xxdm", "1101010001"}});
    model::writeFlags(inst(), "flag1", {{"xxdm", "1101010001"}});
    dbf::Table t = model::openTable(inst(), "zjj21");
    // Rows go in by ascending code with x1 rising alongside: i = 0 gives 12100000 and 500, i = 119
    // gives 12100119 and 619. A code read from a page therefore tells which row it was. The table
    // is not emptied first.
    for (int i = 0; i < n; ++i) {
      const std::size_t r = t.appendBlank();
      t.setFromText(r, t.field("xxdm"), "1101010001");
      t.setFromText(r, t.field("zydm"), std::to_string(12100000 + i));
      t.setFromText(r, t.field("x1"), std::to_string(500 + i));
    }
    t.save();
  }
};

TEST_F(PrintScreens, EveryItemOfThePrintPadsIsProvided) {
  const struct {
    const char* bar;
    // The expected number of entries that carry an action, submenus included, so an item dropped
    // from or added to a pad shows up here.
    std::size_t items;
  } bars[] = {{"velm", 28}, {"zpschool", 16}, {"zpnschoo", 11}};  // the printer set-up included
  for (const auto& b : bars) {
    std::size_t items = 0;
    // A std::function, because the lambda has to call itself for the children; it captures itself
    // by reference and so must not outlive this loop round.
    std::function<void(const model::MenuItem&)> walk = [&](const model::MenuItem& item) {
      // A heading without an action is not counted, but its children are still walked.
      if (!item.action.empty()) {
        ++items;
        EXPECT_TRUE(Registry::instance().has(item.action)) << b.bar << ": " << item.action;
      }
      for (const model::MenuItem& c : item.children) walk(c);
    };
    for (const model::MenuItem& pad : model::menuBar(b.bar).pads)
      if (pad.caption == "预览打印报表") walk(pad);
    EXPECT_EQ(items, b.items) << b.bar;
  }
}

TEST_F(PrintScreens, TheNumberScreenRecordsItsOwnNumberAndZeroChoiceOnly) {
  // Screens share a record in pairs: in xxdm1, glbh1 and glbh each have a number and a zero choice
  // of their own. The last two columns are what the record must hold afterwards; a zero choice of
  // 1 leaves zeros out, 2 keeps them.
  const struct {
    const char* screen;
    const char* record;
    const char* field;      // its number
    const char* zeroField;  // its zero choice
    const char* other;      // the other screen's number and zero choice, left alone
    const char* otherZero;
    const char* typed;
    bool keep;
    const char* number;
    const char* zero;
  } cases[] = {
      {"glbh1", "xxdm1", "glbh1", "glzero1", "glbh", "glzero", "5", false, "05", "1"},
      {"glbh", "xxdm1", "glbh", "glzero", "glbh1", "glzero1", "99", true, "99", "2"},
      {"glbh", "xxdm1", "glbh", "glzero", "glbh1", "glzero1", "", false, "", "1"},
      {"glbhzp1", "xxdmzp1", "glbh1", "glzero1", "glbh", "glzero", "12", true, "12", "2"},
      {"glbhzp", "xxdmzp1", "glbh", "glzero", "glbh1", "glzero1", "3", false, "03", "1"},
  };
  for (const auto& c : cases) {
    // The other screen's fields get known values, 07 and 2, so that a screen writing to the wrong
    // pair is noticed.
    model::writeFlags(inst(), c.record, {{c.other, "07"}, {c.otherZero, "2"}});
    open(c.screen);
    auto* s = find<NumberScreen>();
    ASSERT_TRUE(s) << c.screen;
    EXPECT_TRUE(s->dropZeros()->isChecked()) << "opens on leaving the zeros out";
    s->numberBox()->clear();
    // The letter and the dash are typed after the digits and must be refused: 5x- is recorded as
    // 05, with a leading zero, and 99x- as 99.
    QTest::keyClicks(s->numberBox(), QString::fromUtf8(c.typed) + QStringLiteral("x-"));
    if (c.keep) s->keepZeros()->setChecked(true);
    grab(QString::fromUtf8(c.screen) + ".png");
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<NumberScreen>()) << c.screen;
    EXPECT_EQ(text::trim(model::readFlag(inst(), c.record, c.field)), c.number)
        << c.screen << " digits only, two";
    EXPECT_EQ(text::trim(model::readFlag(inst(), c.record, c.zeroField)), c.zero) << c.screen;
    EXPECT_EQ(text::trim(model::readFlag(inst(), c.record, c.other)), "07") << c.screen;
    EXPECT_EQ(text::trim(model::readFlag(inst(), c.record, c.otherZero)), "2")
        << c.screen << " keeps the other's choice";
    EXPECT_FALSE(shell->lock().isSet());
  }
}

TEST_F(PrintScreens, OnlyTheSummaryTablesWithDataPrintAndNothingStoredChanges) {
  // A zero alone does not count as data. zjz22 gets its one non-zero value in the row added below,
  // while zjz12 is left with a zero only and must not print.
  summaryRow("zjz22", "0");
  summaryRow("zjz316", "8");
  summaryRow("zjz91", "3");
  {
    // The second line holds its value in x17, not x1, so a check of just the first row or the
    // first column would miss this table.
    dbf::Table t = model::openTable(inst(), "zjz22");  // data in its second line only
    const std::size_t r = t.appendBlank();
    t.setFromText(r, t.field("bh"), "02");
    t.setFromText(r, t.field("x17"), "1");
    t.save();
  }
  summaryRow("zjz12", "0");
  RecordingOutput output(true);
  open("prznetabn");
  auto* s = find<WithDataScreen>();
  ASSERT_TRUE(s);
  grab("prznetabn.png");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  // zjz22, zjz316 and zjz91, in that order; zjz12 is left out.
  ASSERT_EQ(output.jobs.size(), 3u);
  for (const RecordingOutput::Job& j : output.jobs)
    EXPECT_EQ(j.kind, RecordingOutput::Kind::Preview);
  EXPECT_NE(output.jobs[0].doc.title.find("中等职业学校分办学类型"), std::string::npos);
  EXPECT_NE(output.jobs[1].doc.title.find("教职工情况（其他机构）"), std::string::npos);
  EXPECT_NE(output.jobs[2].doc.title.find("补充资料"), std::string::npos);
  EXPECT_EQ(model::openTable(inst(), "zjz12").liveCount(), 1u)
      << "a table without data is not emptied";
  EXPECT_FALSE(shell->lock().isSet());

  // The direct twin: to the printer; "返回" prints nothing.
  open("prznetabnp");
  QTest::mouseClick(find<WithDataScreen>()->backButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(output.jobs.size(), 3u);
  EXPECT_FALSE(shell->lock().isSet());
  open("prznetabnp");
  QTest::mouseClick(find<WithDataScreen>()->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  // Three previews from the first run and three printer jobs from this one; the run left by 返回
  // added none.
  ASSERT_EQ(output.jobs.size(), 6u);
  EXPECT_EQ(output.jobs[5].kind, RecordingOutput::Kind::Printer);
}

// Selects the entries by their texts, as Ctrl+Click does.
void choose(MultiSelectList* list, const QStringList& texts, bool on = true) {
  for (int i = 0; i < list->list()->count(); ++i)
    if (texts.contains(list->list()->item(i)->text())) list->list()->item(i)->setSelected(on);
  QCoreApplication::processEvents();
}

TEST_F(PrintScreens, TheChosenTablesPrintInListOrderAndTheBufferMirrorsTheChoice) {
  RecordingOutput output(true);
  open("prz1tabn");
  auto* s = find<SelectionPrintScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->list()->list()->count(), 85);
  // Pressed with nothing chosen: the screen must ask for a choice and stay open for the steps that
  // follow.
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("请选择要打印的表！"));
  EXPECT_TRUE(find<SelectionPrintScreen>()) << "the screen stays";
  choose(s->list(), {"zjz26", "zjz22"});
  // Taking one entry out again shows that the buffer follows deselection too: of two tables only
  // zjz26 remains, and the count box says 1.
  choose(s->list(), {"zjz22"}, false);
  EXPECT_EQ(exchange::readSelection(inst()), std::vector<std::string>{"zjz26"});
  EXPECT_EQ(s->list()->countBox()->text(), QStringLiteral("1"));
  grab("prz1tabn.png");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(output.jobs.size(), 1u);
  EXPECT_NE(output.jobs[0].doc.title.find("中职在校学生中其他情况"), std::string::npos);
  EXPECT_FALSE(find<SelectionPrintScreen>());
  // A finished run empties the buffer, so the next selection starts from nothing.
  EXPECT_TRUE(exchange::readSelection(inst()).empty());
  EXPECT_FALSE(shell->lock().isSet());

  // One school's tables to the printer: the register first, whatever the order of choosing.
  model::writeFlags(inst(), "xxdm1", {{"xxdm", "1101010001"}, {"delxxdm", "1101010001"}});
  model::writeFlags(inst(), "flag1", {{"xxdm", "1101010001"}});
  open("prj1tabnp");
  s = find<SelectionPrintScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->list()->promptLabel()->text(),
            QStringLiteral("请选择要预览打印学校1101010001的哪些表?"));
  // Chosen one at a time and against the list order, zjj31 before zjj11; the jobs must still come
  // out with zjj11 first.
  choose(s->list(), {"zjj31"});
  choose(s->list(), {"zjj11"});
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  // One job from the summary table above and two from this school.
  ASSERT_EQ(output.jobs.size(), 3u);
  EXPECT_EQ(output.jobs[1].kind, RecordingOutput::Kind::Printer);
  EXPECT_NE(output.jobs[1].doc.title.find("基本情况"), std::string::npos);
  EXPECT_NE(output.jobs[2].doc.title.find("教职工情况"), std::string::npos);
}

TEST_F(PrintScreens, ATranscriptionNumberWithoutALineEndsTheRunThereScreenOpen) {
  for (const char* t : {"glzjz12", "glzjz361", "glzjz91"}) {
    dbf::Table g = model::openTable(inst(), t);
    // All three tables get a row 03, the number chosen below, so a row missing from the file is
    // not what ends the run.
    for (const char* bh : {"01", "02", "03"}) g.setFromText(g.appendBlank(), g.field("bh"), bh);
    g.save();
  }
  model::writeFlags(inst(), "xxdm1", {{"glbh1", "03"}, {"glzero1", "2"}});
  RecordingOutput output(true);
  open("przgtabn");
  auto* s = find<SelectionPrintScreen>();
  ASSERT_TRUE(s);
  choose(s->list(), {"glzjz91", "glzjz361", "glzjz12"});
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  // The tables run in list order, not in the order given to choose: zjz12 prints, zjz361 stops the
  // run, and zjz91 is not reached.
  ASSERT_EQ(output.jobs.size(), 1u)
      << "zjz12's third line; zjz361 has two lines: the run ends there";
  // A run that stops leaves everything as it was for another try: screen, lock and buffer. Giving
  // up then closes the screen and clears the lock.
  EXPECT_TRUE(find<SelectionPrintScreen>());
  EXPECT_TRUE(shell->lock().isSet());
  EXPECT_EQ(exchange::readSelection(inst()).size(), 3u) << "the buffer keeps its rows";
  QTest::mouseClick(s->giveUpButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(find<SelectionPrintScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(PrintScreens, ChosenPagesOfTheSpecialtyFormGoToThePrinterInPageOrder) {
  currentSchoolWithSpecialties(120);
  RecordingOutput output(true);
  open("przjj21fy");
  auto* s = find<PagePrintScreen>();
  ASSERT_TRUE(s);
  grab("przjj21fy.png");
  // Given out of order and with one page too many; the jobs must be page 1, then page 2.
  choose(s->list(), {"2", "15", "1"});
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(output.jobs.size(), 2u) << "page 15 lies past the form's end";
  // Each chosen page is a job of its own, so the range starts and ends on the same page.
  EXPECT_EQ(output.jobs[0].range.first, 1u);
  EXPECT_EQ(output.jobs[0].range.last, 1u);
  EXPECT_EQ(output.jobs[1].range.first, 2u);
  EXPECT_EQ(output.jobs[1].kind, RecordingOutput::Kind::Printer);
  EXPECT_FALSE(find<PagePrintScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

// Without a printer the chosen pages go to one PDF, each the school's form page it stands for:
// its rows, its number among the form's pages, the survey year.
TEST_F(PrintScreens, ChosenPagesOfTheSpecialtyFormReadBackFromThePdf) {
  currentSchoolWithSpecialties(120);
  RecordingOutput output(false);
  output.writePdfs = true;
  open("przjj21fy");
  auto* s = find<PagePrintScreen>();
  ASSERT_TRUE(s);
  // Page 2 is left out on purpose: the PDF then has two pages whose printed numbers are 1 and 3,
  // which tells the form's numbering from the PDF's.
  choose(s->list(), {"3", "1"});
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  const std::string pdf =
      (root.path() / "reports" / "分专业表分页打印(直接输出到打印机).pdf").string();
  EXPECT_TRUE(dialogs.showed(QString::fromStdString("已输出到文件 " + pdf)));
  ASSERT_EQ(test::pdfPages(pdf), 2);

  // The codes of a PDF page, as numbers, and the footer's page number.
  auto codesOn = [&](int page, std::string& footer) {
    std::vector<int> codes;
    const std::vector<std::string> words = test::pdfWords(pdf, page);
    for (std::size_t i = 0; i < words.size(); ++i) {
      // Eight characters beginning with 121 fit the stored codes, 12100000 to 12100119, and keep
      // out the three-digit x1 values.
      if (words[i].size() == 8 && words[i].rfind("121", 0) == 0)
        codes.push_back(std::stoi(words[i]));
      // The footer prints its number as a separate word after 第; if that word occurs more than
      // once, the last one on the page is kept.
      if (words[i] == "第" && i + 1 < words.size()) footer = words[i + 1];
    }
    EXPECT_NE(std::find(words.begin(), words.end(), "2026年"), words.end())
        << "the year on page " << page;
    return codes;
  };
  std::string first, second;
  const std::vector<int> one = codesOn(1, first), three = codesOn(2, second);
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(three.empty());
  EXPECT_EQ(first, "1");
  EXPECT_EQ(second, "3") << "the form's third page comes second";
  EXPECT_EQ(one.front(), 12100000);
  // The rows per page are taken from page one instead of being fixed here, so a change of layout
  // does not break the test. With 40 rows, page one would end at 12100039 and page three begin at
  // 12100080.
  const int perPage = static_cast<int>(one.size());
  EXPECT_EQ(one.back(), 12100000 + perPage - 1);
  // Holds only while the pages before it are equally full, which the rows of this form are
  // expected to be.
  EXPECT_EQ(three.front(), 12100000 + 2 * perPage)
      << "the rows of the third page, none of the second";
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(PrintScreens, OneBlankFormPreviewsFromItsBatchRow) {
  RecordingOutput output(true);
  open("prjk1");
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  auto* s = find<ChoiceScreen>();
  ASSERT_TRUE(s);
  grab("prjk1.png");
  // Asserted before entry 12 is used; it counts from 0, so it is the thirteenth of the 19.
  ASSERT_EQ(s->list()->count(), 19);
  EXPECT_EQ(s->list()->itemText(12), QStringLiteral("zjj35   分科专任教师数"));
  // Run is pressed before anything is chosen: it must ask for a table and leave the screen usable
  // for the choice below.
  QTest::mouseClick(s->runButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("请选择表！"));
  s->list()->setCurrentIndex(12);
  QTest::mouseClick(s->runButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(output.jobs.size(), 1u);
  EXPECT_EQ(output.jobs[0].kind, RecordingOutput::Kind::Preview);
  EXPECT_NE(output.jobs[0].doc.title.find("分科专任教师数"), std::string::npos);
  EXPECT_FALSE(shell->lock().isSet());
  // The county forms preview through their blank layouts.
  open("prjkfzp1");
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  auto* t = find<ChoiceScreen>();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->list()->itemText(0), QStringLiteral("zpfj11   基本情况"));
  t->list()->setCurrentIndex(0);
  QTest::mouseClick(t->runButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(output.jobs.size(), 2u);
}

TEST_F(PrintScreens, TheSchoolChoiceRecordsARegisteredSchoolOnly) {
  // The drop list is filled from combtemp and the register is zjj11. Both schools can be picked,
  // but only the first is registered, so picking the second must be refused.
  test::addRecord(inst(), "zjj11", {{"xxdm", "1101010001"}, {"xxmc", "一中"}});
  test::addRecord(inst(), "combtemp", {{"xxdm", "1101010001"}, {"xxmc", "一中"}});
  test::addRecord(inst(), "combtemp", {{"xxdm", "1101010009"}, {"xxmc", "不在册"}});
  model::writeFlags(inst(), "xxflag1", {{"combxxdm", "1101010001"}});
  // An index of -1 leaves the list untouched and so tests the school preset through combxxdm;
  // index 1 picks the unregistered one.
  struct Case {
    int index;  // -1: the preset
    const char* recorded;
    bool refused;
  } cases[] = {{-1, "1101010001", false}, {1, "1101010001", true}};
  // The accepted case runs first. The boxes shown are not cleared between rounds, so a refusal in
  // the first round would still be found in the second.
  for (const Case& c : cases) {
    // Reset each round, so the school recorded by the accepted case cannot pass for the refused
    // one's.
    model::writeFlags(inst(), "xxdm1", {{"xxdm", ""}, {"chkxxdm", ""}, {"delxxdm", ""}});
    shell->lock().set();
    // The table is passed as an argument of the item and is expected back in deltab at the end of
    // the round.
    Registry::instance().open("dmprdax", shell->context(), Invocation{{"data\\zjj11"}, {}});
    QCoreApplication::processEvents();
    auto* s = find<UnitChoiceScreen>();
    ASSERT_TRUE(s);
    s->list()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    if (c.index < 0) grab("dmprdax.png");
    if (c.index >= 0) s->list()->setCurrentIndex(c.index);
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<UnitChoiceScreen>());
    EXPECT_FALSE(shell->lock().isSet());
    EXPECT_EQ(dialogs.showed("您所设定的学校代码不存在，请在代码编辑中输入！"), c.refused);
    const std::string expected = c.refused ? "" : c.recorded;
    for (const char* f : {"xxdm", "chkxxdm", "delxxdm"})
      EXPECT_EQ(text::trim(model::readFlag(inst(), "xxdm1", f)), expected) << f;
    if (!c.refused) {
      EXPECT_EQ(text::trim(model::readFlag(inst(), "flag1", "xxdm")), "1101010001");
    }
    // Checked in both rounds: the table name is recorded even when the school is refused.
    EXPECT_EQ(text::trim(model::readFlag(inst(), "xxflag1", "deltab")), "data\\zjj11");
  }
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

// A summary transcription prints under a name and title of its own, never the summary's, and a
// page that starts inside a line's areas repeats the line's caption first, as read from the PDF.
TEST_F(PrintScreens, ATranscriptionPrintHasItsOwnNameAndRepeatsItsLinesCaption) {
  // Both tables get the same caption row, but just glzjz22 gets the 60 area rows, enough to carry
  // its one line past the first page.
  for (const char* table : {"zjz22", "glzjz22"}) {
    dbf::Table t = model::openTable(inst(), table);
    t.zap();
    auto add = [&](const char* caption, const char* x1) {
      const std::size_t r = t.appendBlank();
      t.setFromText(r, t.field("bh"), "01");
      t.setFromText(r, t.field("bhname"), text::fromUtf8(caption));
      t.setFromText(r, t.field("x1"), x1);
    };
    add("培训学生", "9999");
    for (int a = 0; a < 60 && std::string(table) == "glzjz22"; ++a) add(" 长安区", "12");
    t.save();
  }
  // Not taken as the number of a single line: the rows all carry bh 01 and are still printed.
  model::writeFlags(inst(), "xxdm1", {{"glbh1", "99"}});
  RecordingOutput output(true);
  for (const char* screen : {"prz1tabn", "przgtabn"}) {
    open(screen);
    auto* s = find<SelectionPrintScreen>();
    ASSERT_TRUE(s) << screen;
    // The fourth letter tells the screens apart: g in przgtabn takes the transcription table, 1 in
    // prz1tabn the summary.
    choose(s->list(), {screen[3] == 'g' ? "glzjz22" : "zjz22"});
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(output.jobs.size(), 2u);
  // Both jobs are copied, since writing the PDF below goes through the same recorder.
  const RecordingOutput::Job summary = output.jobs[0], transcription = output.jobs[1];
  EXPECT_NE(transcription.doc.title, summary.doc.title);
  EXPECT_NE(transcription.path, summary.path) << "the summary's PDF is not overwritten";
  EXPECT_TRUE(transcription.path.endsWith(QStringLiteral("过录表.pdf")))
      << transcription.path.toStdString();

  const std::string pdf = (root.path() / "t.pdf").string();
  output.writePdfs = true;
  ASSERT_TRUE(printOutput().toPdf(transcription.doc, QString::fromStdString(pdf), {}));
  ASSERT_GE(test::pdfPages(pdf), 2);
  const std::string all = test::pdfText(pdf);
  EXPECT_NE(all.find("过录表"), std::string::npos) << "titled as the transcription";
  const std::vector<std::string> second = test::pdfWords(pdf, 2);
  const auto caption = std::find(second.begin(), second.end(), "培训学生");
  const auto area = std::find(second.begin(), second.end(), "长安区");
  // Order is compared only after both words are found. The areas are stored with a leading space,
  // but the words of the PDF come without it.
  EXPECT_TRUE(caption != second.end() && area != second.end() && caption < area)
      << "the line's caption, then its areas, read exactly";
  // 9999 belongs to the caption's own row on page one; repeated here, it would look like a second
  // total.
  EXPECT_EQ(std::count(second.begin(), second.end(), "9999"), 0)
      << "the caption repeats without its total";
  if (qEnvironmentVariableIsSet("VELM_GRAB"))
    velm::test::runCommand("pdftoppm -r 60 -png " + test::shellQuoted(pdf) + " " +
                           qEnvironmentVariable("VELM_GRAB").toStdString() + "/transcription");
}

}  // namespace
}  // namespace velm::app
