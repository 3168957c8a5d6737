// The operations that work on the current school refuse, at school level, while the set-up has
// chosen none; the others open as always.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/model/flags.h"

namespace velm::app {
namespace {

const QString kRefusal =
    QStringLiteral("尚未选择本校(机构)：请先录入本校代码，再在系统设定中选择本校后进行此项操作。");

class CurrentSchool : public test::ShellFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startShell()); }
  // Opens the name as a menu item does (lock set first) over a stub; whether the stub ran.
  bool opens(const char* name) {
    bool ran = false;
    ScopedOpener stub(name, [&](AppContext&) { ran = true; });
    dialogs.clear();
    shell->lock().set();
    bool opened = Registry::instance().open(name, shell->context());
    EXPECT_EQ(opened, ran) << name;
    EXPECT_EQ(dialogs.showed(kRefusal), !ran) << name;
    EXPECT_EQ(shell->lock().isSet(), ran) << name << ": a refusal clears the lock";
    shell->lock().clear();
    return ran;
  }
};

struct Case {
  const char* name;
  bool needsSchool;
};

TEST_F(CurrentSchool, SchoolLevelWithoutASchoolRefusesWhatWorksOnIt) {
  const Case school[] = {
      {"sendzjjask", true}, {"sendzjj", true},   {"sendtabn", true},  {"recej", true},
      {"recewtj", true},    {"excelallj", true}, {"exceljbt", true},  {"excelz1gb", true},
      {"delbxwcd", true},   {"prj1all", true},   {"przjj21fy", true}, {"rececd", false},
      {"zjj21a", false},    {"zjj11a", false},   {"check1", false},   {"dmcheckx", false},
      {"dmprdax", false},   {"velmtj1", false},  {"sd1xxjdm", false}, {"excljbqk", false},
      {"genpxxdm", true},   {"genpxxdm1", true}, {"genprxxj", false},
  };
  const Case training[] = {
      {"sendzpxjask", true}, {"sendzpz", true},     {"recejzp", true},  {"excelalljzp", true},
      {"prj1zpall", true},   {"rececdzp", false},   {"zpxj21a", false}, {"trvset1", false},
      {"genpxxdmzp", true},  {"genprxxjzp", false},
  };
  const model::Installation& inst = shell->installation();
  model::writeFlags(inst, "flag1", {{"level1", "5"}, {"xxdm", ""}});
  model::writeFlags(inst, "flagzp1", {{"level1", "6"}, {"xxdm", ""}});
  for (const Case& c : school) EXPECT_EQ(opens(c.name), !c.needsSchool) << c.name;
  for (const Case& c : training) EXPECT_EQ(opens(c.name), !c.needsSchool) << c.name;

  // Each edition asks its own settings: the school edition's school does not serve training.
  model::writeFlags(inst, "flag1", {{"xxdm", "1101080001"}});
  for (const Case& c : school) EXPECT_TRUE(opens(c.name)) << c.name;
  EXPECT_FALSE(opens("sendzpz"));

  // Above school level there is no current school to need.
  model::writeFlags(inst, "flag1", {{"level1", "4"}, {"xxdm", ""}});
  model::writeFlags(inst, "flagzp1", {{"level1", "4"}});
  for (const Case& c : school) EXPECT_TRUE(opens(c.name)) << c.name;
  for (const Case& c : training) EXPECT_TRUE(opens(c.name)) << c.name;
}

}  // namespace
}  // namespace velm::app
