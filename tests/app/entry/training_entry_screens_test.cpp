// The training edition's entry pairs offscreen, one per variant: the school-base tables keyed by
// institution, the county tables keyed by unit, with their header boxes, protected cells,
// save, chain keys and the check that opens bxxerrzp1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "app/app_test_support.h"
#include "app/entry/entry_screens.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/caption_band.h"
#include "app/ui/dialogs.h"
#include "app/ui/frozen_split.h"
#include "app/ui/input_guard.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

// The two training editions that the tests run against. The county flag picks the expected
// widgets, flag fields and messages, while the remaining strings name the register, its code and
// name columns, the seeded code and the two linked tables.
struct Variant {
  const char *kind, *reg, *codeField, *nameField, *code, *t21, *t31, *codeLabel;
  bool county;
};
const Variant kVariants[] = {
    {"2", "zpxj11", "xxdm", "xxmc", "110105000001", "zpxj21", "zpxj31", "学校代码", false},
    {"1", "zpfj11", "distcode", "distname", "110105001000", "zpfj21", "zpfj31", "单位代码", true},
};

class TrainingEntryScreens : public test::ShellFixtureOf<::testing::TestWithParam<Variant>> {
 protected:
  // Order matters: the register row is saved before the pick list is built from that table, since
  // the chooser later looks for the code in its list. The lock is set by hand, so a test can tell
  // a path that keeps it from one that clears it.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    const Variant& v = GetParam();
    model::writeFlags(inst(), "flagzp1", {{"level1", "1"}, {"level2", v.kind}});
    dbf::Table t = model::openTable(inst(), v.reg);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field(v.codeField), v.code);
    t.setText(r, t.field(v.nameField), text::fromUtf8("朝阳培训中心"));
    t.setText(r, t.field("xz"), "2");
    // Only the county variant has this value in its register row; the test expects it back
    // unchanged in sxcodeBox.
    if (v.county) t.setText(r, t.field("sxcode"), "1010000000");
    t.save();
    model::buildPickList(inst(), model::PickList::TrainingUnits, std::string("data\\") + v.reg);
    shell->lock().set();
    ASSERT_NO_FATAL_FAILURE(activate());
  }
  // Popups go first, then the screens, and pending events run before the entry tables are
  // released, so closing work is finished by then. The shell checks cover a SetUp that failed
  // before a shell existed.
  void TearDown() override {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    // subWindowList() returns a list by value, so closing screens inside the loop does not disturb
    // the iteration.
    if (shell)
      for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
        if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    QApplication::processEvents();
    if (shell) releaseEntryTables(shell->context());
  }
  template <class T>
  T* screen() {
    return test::findShownScreen<T>(shell->mainWindow());
  }
  // Goes through the chooser as a user would: open it, pick the seeded code, leave the list with
  // Tab. Returns the row editor this brings up, or null when the chooser or the editor is not
  // shown.
  RowEditor* choose(const std::string& table) {
    EXPECT_TRUE(Registry::instance().open(table + "a", ctx()));
    EntryChooser* c = screen<EntryChooser>();
    EXPECT_TRUE(c);
    if (!c) return nullptr;
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    grab(c, (table + "a.png").c_str());
    QComboBox* list = c->schoolList();
    // findText() matches the whole item text by default and gives -1 when nothing matches, which
    // would leave the list with no selection.
    list->setCurrentIndex(list->findText(QString::fromLatin1(GetParam().code)));
    list->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(list, Qt::Key_Tab);
    QApplication::processEvents();
    return screen<RowEditor>();
  }
  void grab(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("VELM_GRAB_DIR"))
      w->grab().save(QString::fromUtf8(dir) + "/" + name);
  }
};

// One pass through a unit's work: choose it, check the header and cell protection, save with F7,
// move to the second table with F6, then run the check with F8. Later steps rely on the state left
// by earlier ones.
TEST_P(TrainingEntryScreens, SeedProtectSaveChainAndCheck) {
  const Variant& v = GetParam();
  for (const char* t : {v.t21, v.t31}) {
    EXPECT_TRUE(Registry::instance().has(std::string(t) + "a")) << t;
    EXPECT_TRUE(Registry::instance().has(std::string(t) + "b")) << t;
  }
  RowEditor* e = choose(v.t21);
  ASSERT_TRUE(e);
  grab(e, (std::string(v.t21) + "b.png").c_str());
  EXPECT_EQ(e->codeBox()->text(), QString::fromLatin1(v.code));
  EXPECT_EQ(e->nameBox()->text(), QStringLiteral("朝阳培训中心"));
  EXPECT_EQ(e->typeBox(), nullptr);  // no school-edition type box
  auto* attr = e->findChild<QLineEdit*>(QStringLiteral("sxcodeBox"));
  EXPECT_EQ(attr != nullptr, v.county);
  if (attr) {
    EXPECT_EQ(attr->text(), QStringLiteral("1010000000"));
  }
  EXPECT_EQ(e->button(Qt::Key_F12) != nullptr, !v.county);
  // F11 prints the unit's form.
  EXPECT_TRUE(e->button(Qt::Key_F11)->isEnabled());
  EXPECT_TRUE(e->button(Qt::Key_F4)
                  ->text()
                  .startsWith(v.county ? QStringLiteral("下一个") : QStringLiteral("下一所")));
  // The school variant records the chosen code in xxdm of flagzp1; the county variant leaves that
  // field blank.
  EXPECT_EQ(model::readFlag(inst(), "flagzp1", "xxdm"), v.county ? "" : v.code);

  EntryGrid* g = e->grid();
  ASSERT_EQ(g->gridModel()->rowCount(), 26);
  // Row 18 column "1" is protected, row 17 column "1" and row 18 column "3" are not.
  auto protectedAt = [&](int row, const char* field) {
    // Rows are given counting from 1, so row 18 becomes model row 17. The cell is made current and
    // events run before its flags are read.
    g->setCurrentIndex(g->gridModel()->index(row - 1, e->form().columnOf(field)));
    QApplication::processEvents();
    return !(g->gridModel()->flags(g->currentIndex()) & Qt::ItemIsEditable);
  };
  EXPECT_TRUE(protectedAt(18, "x1"));
  EXPECT_TRUE(protectedAt(26, "x9"));
  EXPECT_FALSE(protectedAt(17, "x1"));
  EXPECT_FALSE(protectedAt(18, "x3"));

  g->gridModel()->setData(g->gridModel()->index(0, e->form().columnOf("x3")), QStringLiteral("15"),
                          Qt::EditRole);
  QTest::keyClick(e, Qt::Key_F7);
  QApplication::processEvents();
  {
    // The table is opened again to read what F7 stored. 26 live records are expected although one
    // cell was edited, so untouched rows are saved too.
    dbf::Table t = model::openTable(inst(), v.t21);
    ASSERT_EQ(t.liveCount(), 26u);
    EXPECT_EQ(t.number(0, t.field("x3")), dbf::Decimal::fromInt(15));
  }
  // F6: the other table's editor on the same unit, seeded with its four rows.
  QTest::keyClick(e, Qt::Key_F6);
  QApplication::processEvents();
  RowEditor* e31 = screen<RowEditor>();
  ASSERT_TRUE(e31);
  EXPECT_EQ(e31->form().table, v.t31);
  EXPECT_EQ(e31->codeBox()->text(), QString::fromLatin1(v.code));
  EXPECT_EQ(e31->grid()->gridModel()->rowCount(), 4);
  EXPECT_TRUE(e31->button(Qt::Key_F11)->isEnabled());
  // F8: the training check for this unit, then bxxerrzp1; the lock stays set.
  QTest::keyClick(e31, Qt::Key_F8);
  QApplication::processEvents();
  // chkform holds the registered name of the editor that F8 was pressed in, such as zpxj31b. The
  // unit code goes to chkxxdm for a school and chkdist for a county.
  EXPECT_EQ(model::readFlag(inst(), "xxdmzp1", "chkform"), std::string(v.t31) + "b");
  EXPECT_EQ(model::readFlag(inst(), "xxdmzp1", v.county ? "chkdist" : "chkxxdm"), v.code);
  EXPECT_EQ(screen<RowEditor>(), nullptr);
  EXPECT_TRUE(shell->lock().isSet());
}

// SetUp built the pick list while the register still held the seeded code. Changing the register
// afterwards leaves the list offering a code that the register no longer has.
TEST_P(TrainingEntryScreens, ACodeMissingFromTheRegisterGivesTheMessageAndClearsTheLock) {
  const Variant& v = GetParam();
  {
    // The inner scope ends the table's life before the chooser opens, so the screen reads the
    // saved change.
    dbf::Table t = model::openTable(inst(), v.reg);
    t.setText(0, t.field(v.codeField), "110105999999");
    t.save();
  }
  choose(v.t21);
  // Stops here when no message came, because back() on an empty list is undefined.
  ASSERT_FALSE(dialogs.texts().empty());
  EXPECT_EQ(dialogs.texts().back(),
            QString::fromUtf8(v.county ? "您所设定的学校代码不存在，请在代码编辑中输入！"
                                       : "您所设定的学校代码不存在，请在学校代码编辑中输入！"));
  EXPECT_FALSE(shell->lock().isSet());
}

// The t21 name becomes the test suffix, zpxj21 or zpfj21. GoogleTest needs these suffixes to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Variants, TrainingEntryScreens, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.t21); });

}  // namespace
}  // namespace velm::app
