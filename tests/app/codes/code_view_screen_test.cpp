/*
 * Runs the code-view screens inside a started shell, from the option screen through the listing to
 * the print output. Each test fills small source tables, opens a view through the registry with
 * the menu lock set, picks an option and then looks at the listing that replaces the screen. Three
 * pieces of state outlive a single screen and are checked throughout: the menu lock, the
 * remembered province and the flag that receives the listing's current code. Windows close and
 * print through posted events, so a lookup or check has to come after the matching events have
 * been delivered.
 */
#include "app/codes/code_view_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "app/app_test_support.h"
#include "app/print/pdf_text.h"
#include "app/print/print_output.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

// Holds the helpers that the tests share. They find screens by type in the MDI workspace, so a
// test keeps no pointer to a window that may have closed itself.
class CodeViewScreenTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    registerCodeViews(Registry::instance());
    // The remembered province is reached without the shell or its context, so a choice made in one
    // test could carry into the next. Without the reset the first test could not expect "全  部" on
    // opening.
    rememberedProvince().reset();
    // Two provinces and a deleted row are mixed on purpose: with province 11 chosen, 1201010001
    // drops out by its prefix and 1101050003 by its deletion mark, leaving two codes in table
    // order.
    fill("zjj11", "xxdm", {"1201010001", "1101050002", "*1101050003", "1101010001"});
    fill("zpxj11", "xxdm", {"110105000001", "120105000001"});
  }

  // Replaces a table's rows; a code starting with '*' is stored as a deleted row.
  void fill(const char* table, const char* field, const std::vector<std::string>& codes) {
    // The old rows are zapped first, so a test knows the exact contents of the table. An empty
    // code is allowed: c[0] then reads the terminating null character and the row is stored
    // undeleted.
    dbf::Table t = model::openTable(inst(), table);
    t.zap();
    for (const std::string& c : codes) {
      std::size_t r = t.appendBlank();
      t.setText(r, t.field(field), c[0] == '*' ? c.substr(1) : c);
      // The star is only a marker and is cut off before storing: "*1101050003" becomes the text
      // 1101050003 with the deletion mark set.
      t.setDeleted(r, c[0] == '*');
    }
    t.save();
  }
  template <class T>
  T* find() {
    // A screen closed with deleteLater() stays in the workspace list until its deferred delete is
    // delivered. Flushing those events first keeps a closed screen from being returned, and makes
    // a null result mean that it is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* w = qobject_cast<T*>(sub->widget())) return w;
    return nullptr;
  }
  // Opens a view as its menu item does: the lock first.
  CodeViewScreen* open(const char* action) {
    // The result of the registry call is not looked at. An action that opens nothing shows up as a
    // null pointer, which the tests assert on before they use it.
    shell->lock().set();
    Registry::instance().open(action, shell->context());
    return find<CodeViewScreen>();
  }
  void choose(QComboBox* box, const char* code) {
    // Looks the province up by its code, held as item data, and not by the name shown. findData()
    // gives -1 for an unknown code, and the assertion then leaves this helper only, not the
    // calling test.
    int i = box->findData(QString::fromLatin1(code));
    ASSERT_GE(i, 0) << code;
    box->setCurrentIndex(i);
  }
  QStringList column(const CodeListing* l, int c) {
    // Collects the display text from the top row down, so comparing with a list checks the order
    // and the number of rows as well as the values.
    QStringList out;
    for (int r = 0; r < l->model()->rowCount(); ++r)
      out << l->model()->index(r, c).data().toString();
    return out;
  }
};

TEST_F(CodeViewScreenTest, ChoosingAProvinceFiltersTheRowsAndClosingClearsTheLock) {
  CodeViewScreen* s = open("cdxx");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "请选择查看内容");
  EXPECT_EQ(s->okButton()->text(), "确定(&Y)");
  EXPECT_EQ(s->backButton()->text(), "返回(&R)");
  EXPECT_EQ(s->provinceList()->currentText(), "全  部");
  EXPECT_TRUE(s->optionButton(0)->isChecked());
  // Options are numbered from 0 and an index past the last one gives null, so a button at 5 and
  // none at 6 pin the count at six.
  ASSERT_TRUE(s->optionButton(5));
  EXPECT_EQ(s->optionButton(5)->text(), "行政区划代码");
  EXPECT_FALSE(s->optionButton(6));

  choose(s->provinceList(), "11");
  EXPECT_EQ(text::toUtf8(rememberedProvince().text()), "北京市") << "stored at once";
  // The counter stands in for the real printing and must be hooked up before OK is clicked,
  // because the option screen is gone afterwards. It has to stay 0 when the listing is left with
  // Esc.
  int printed = 0;
  s->setPrinter([&](AppContext&, const print::Listing&) { ++printed; });
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_FALSE(find<CodeViewScreen>()) << "the screen closes before the listing shows";

  CodeListing* l = find<CodeListing>();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->windowTitle(), "按 Ctrl Q 键打印");
  EXPECT_EQ(l->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "xxdm");
  EXPECT_EQ(column(l, 0), QStringList({"1101050002", "1101010001"}));
  EXPECT_TRUE(shell->lock().isSet()) << "the lock stays while the listing is open";

  // The row that is current on closing decides the code written to the flag. Row 1 holds
  // 1101010001, the value read back from xxflag2 below; row 0 would give 1101050002.
  l->grid()->setCurrentIndex(l->model()->index(1, 0));
  QTest::keyClick(l->grid(), Qt::Key_Escape);
  EXPECT_FALSE(find<CodeListing>());
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_EQ(printed, 0) << "Esc never prints";
  EXPECT_EQ(model::readFlag(inst(), "xxflag2", "xxdmcd"), "1101010001");

  // The choice carries over to the next opening; the back button clears the lock and the
  // scratch table.
  s = open("cdxx");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->provinceList()->currentText(), "北京市");
  // The scratch table must be seen to exist while the screen is open, or its absence after the
  // back button would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(inst().tablePath("temp", "t1")));
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  EXPECT_FALSE(find<CodeViewScreen>());
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_FALSE(std::filesystem::exists(inst().tablePath("temp", "t1")));
}

TEST_F(CodeViewScreenTest, TrainingViewSharesTheChoiceAndPrintsOnCtrlQ) {
  // Sets the choice by name, without a screen, to show that the training view reads the same
  // remembered province as the other view.
  rememberedProvince().remember(text::fromUtf8("天津市"));
  CodeViewScreen* s = open("cdzpxj");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->provinceList()->currentText(), "天津市");
  EXPECT_EQ(s->optionButton(0)->text(), "主管代码");
  EXPECT_EQ(s->optionButton(1)->text(), "职业技术培训机构学校代码");
  // The listing prints through the one print path, recorded here.
  RecordingOutput output;
  bool listingGoneAtPrint = false, lockSetAtPrint = false;
  dialogs.onPreview = [&](QPrintPreviewDialog&) {};
  s->optionButton(1)->click();
  QTest::mouseClick(s->okButton(), Qt::LeftButton);

  CodeListing* l = find<CodeListing>();
  ASSERT_TRUE(l);
  EXPECT_EQ(column(l, 0), QStringList({"120105000001"}));
  EXPECT_EQ(l->model()->headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), "Xz(性质代码)");
  // Taken while the listing is open, since Ctrl+Q closes it and l must not be used after that.
  const int shownColumns = l->model()->columnCount();
  QTest::keyClick(l->grid(), Qt::Key_Q, Qt::ControlModifier);
  // Printing is queued, not done inside the key press. The three checks before processEvents()
  // catch the state in between: no job yet, the listing gone, the lock still set.
  EXPECT_TRUE(output.jobs.empty()) << "nothing prints while the listing is closing";
  listingGoneAtPrint = !find<CodeListing>();
  lockSetAtPrint = shell->lock().isSet();
  QCoreApplication::processEvents();
  EXPECT_TRUE(listingGoneAtPrint) << "the list closes first, then the preview opens";
  EXPECT_TRUE(lockSetAtPrint);
  EXPECT_FALSE(shell->lock().isSet()) << "cleared once the preview has closed";
  ASSERT_EQ(output.jobs.size(), 1u);
  EXPECT_EQ(output.jobs[0].kind, RecordingOutput::Kind::Preview);
  EXPECT_EQ(model::readFlag(inst(), "xxflagzp2", "xxdmcd"), "120105000001");

  // Read back as a user would: the PDF holds every field of the register, the hidden ones too.
  const print::Document doc = output.jobs[0].doc;
  const std::string pdf = (root.path() / "listing.pdf").string();
  output.writePdfs = true;
  ASSERT_TRUE(printOutput().toPdf(doc, QString::fromStdString(pdf), {}));
  const std::string words = test::pdfText(pdf);
  const dbf::Table reg = model::openTable(inst(), "zpxj11");
  // The register must have more fields than the grid has columns. Otherwise the loop over the
  // field names could pass without a hidden field being printed.
  EXPECT_GT(reg.structure().fieldCount(), shownColumns);
  for (const dbf::Field& f : reg.structure().fields())
    EXPECT_NE(words.find(f.name), std::string::npos) << f.name << " is printed";
  EXPECT_NE(words.find("120105000001"), std::string::npos);
  EXPECT_EQ(test::pdfPages(pdf), static_cast<int>(doc.pages.size()));

  // Closing by the window's close box prints nothing and clears the lock too.
  output.jobs.clear();
  s = open("cdzpxj");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  l = find<CodeListing>();
  ASSERT_TRUE(l);
  // The listing's parent is its MDI subwindow, so this closes the frame as the close box does,
  // without going through the listing's own keys.
  l->parentWidget()->close();
  // Gives a queued print the chance to run, so that the empty job list below means none was asked
  // for.
  QCoreApplication::processEvents();
  EXPECT_FALSE(find<CodeListing>());
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_TRUE(output.jobs.empty());
}

// The specialty codes are listed as the specialty table takes them: the student category's two
// characters, the catalogue code, the suffix (01 for a catalogue code ending in 99).
TEST_F(CodeViewScreenTest, SpecialtyCodesAreListedInTheFormTheSpecialtyTableTakes) {
  CodeViewScreen* s = open("cdxx");
  ASSERT_TRUE(s);
  s->optionButton(3)->click();
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  CodeListing* l = find<CodeListing>();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            "中等职业学校专业代码");
  EXPECT_EQ(l->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "学生类别");
  const QStringList codes = column(l, 0);
  // 114 rows. A code such as 12019901 reads as category 12, catalogue code 0199 and suffix 01,
  // which gives the eight characters checked for each row further down.
  ASSERT_EQ(codes.size(), 6 * 19);
  EXPECT_EQ(codes.front(), "12019901");
  const qsizetype at = codes.indexOf("62099901");
  // indexOf() gives -1 when the code is not listed, so the test stops here before using it as a
  // row number.
  ASSERT_GE(at, 0);
  EXPECT_EQ(l->model()->index(static_cast<int>(at), 1).data().toString(), "信息技术类其他专业");
  EXPECT_EQ(l->model()->index(static_cast<int>(at), 2).data().toString(), "职业高中学生");
  for (const QString& c : codes) EXPECT_EQ(c.size(), 8) << c.toStdString();
  QTest::keyClick(l->grid(), Qt::Key_Escape);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(CodeViewScreenTest, MissingSourceGivesAMessageAndFreesTheMenu) {
  // The source is removed before the screen opens, yet the screen still has to come up: the
  // missing file is reported only when OK asks for the listing. The lock must then be cleared
  // although no listing exists to clear it on closing.
  std::filesystem::remove(model::tableFile(inst(), "zpfj11"));
  CodeViewScreen* s = open("cdzpfj");
  ASSERT_TRUE(s);
  s->optionButton(1)->click();
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_FALSE(find<CodeListing>());
  EXPECT_TRUE(dialogs.showed("zpfj11.dbf 不存在"));
  EXPECT_FALSE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app
