/*
 * Checks the three menu bars against a fixed inventory: how many items of each kind they hold,
 * what sits at chosen positions, and which steps, lock policy and level refusals belong to them.
 * Items form a tree of pads, pop-up bars and cascades, reached by paths of 1-based positions or by
 * recursive walks. The parser is then given malformed bars, which it must reject.
 */
#include "core/model/menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "core/base/error.h"

namespace velm::model {
namespace {

// The item at 1-based positions: pad, then bar of its pop-up, then bar of a cascade's pop-up.
const MenuItem& at(const MenuBar& bar, std::initializer_list<int> path) {
  // Starts at the pads and moves down one list per number. The path {1, 1, 2} means the first pad,
  // the first bar of its pop-up and the second bar of that bar's cascade.
  const std::vector<MenuItem>* items = &bar.pads;
  const MenuItem* item = nullptr;
  for (int n : path) {
    // An item without children has an empty list, so a path that goes too deep ends here with an
    // error just as a position out of range does.
    if (n < 1 || static_cast<std::size_t>(n) > items->size())
      throw Error("no item " + std::to_string(n) + " in " + bar.name);
    item = &(*items)[n - 1];
    items = &item->children;
  }
  // The path must hold at least one number, since item is still null before the first step.
  return *item;
}

// The expected values below are given by position, so the order of these members is part of the
// tables: pads, popups, bars, separators, cascades, actions, keys.
struct Counts {
  int pads = 0, popups = 0, bars = 0, separators = 0, cascades = 0, actions = 0;
  std::string keys;
};

// Adds to the counts passed in and never resets them, so the caller starts with a fresh object.
// Pads are kept apart from bars; a pad that runs an action directly, such as help, is therefore
// not counted among the actions.
void count(const std::vector<MenuItem>& items, Counts& c) {
  for (const MenuItem& m : items) {
    if (m.kind == MenuKind::Pad) {
      ++c.pads;
      // The letters are joined in menu order, so the comparison also catches two pads that swapped
      // keys.
      c.keys += m.key;
    } else {
      ++c.bars;
    }
    if (m.kind == MenuKind::Separator) ++c.separators;
    if (m.kind == MenuKind::Cascade) ++c.cascades;
    if (m.kind == MenuKind::Action) ++c.actions;
    // Counted separately from the kinds, because both pads and cascades can open a pop-up.
    if (m.opensPopup()) ++c.popups;
    count(m.children, c);
  }
}

TEST(MenuInventory, CountsOfEachBar) {
  // The figures can be checked against each other. For velm, 34 separators, 19 cascades and 133
  // actions make the 186 bars, and 29 pop-ups less 19 cascades leave 10 of the 12 pads with a
  // pop-up.
  struct Case {
    const char* bar;
    Counts expected;
  } cases[] = {
      {"velm", {12, 29, 186, 34, 19, 133, "ABCDEFGHIKJR"}},
      // "基表迭加" keeps K; "与EXCEL数据交换", the second pad given K, gets W (X is every
      // screen's "退出").
      {"zpschool", {13, 25, 117, 20, 14, 83, "ABCDEJKFHLWIR"}},
      {"zpnschoo", {10, 19, 92, 16, 11, 65, "ABCDFGHKIR"}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each bar starts from zero.
    Counts got;
    count(menuBar(c.bar).pads, got);
    EXPECT_EQ(got.pads, c.expected.pads) << c.bar;
    EXPECT_EQ(got.popups, c.expected.popups) << c.bar;
    EXPECT_EQ(got.bars, c.expected.bars) << c.bar;
    EXPECT_EQ(got.separators, c.expected.separators) << c.bar;
    EXPECT_EQ(got.cascades, c.expected.cascades) << c.bar;
    EXPECT_EQ(got.actions, c.expected.actions) << c.bar;
    EXPECT_EQ(got.keys, c.expected.keys) << c.bar;
  }
}

TEST(MenuInventory, ItemsAtTheirPositions) {
  // Separators have neither caption nor action, and pads and cascades that open a pop-up have no
  // action. For those the empty strings are expected values, not gaps.
  struct Case {
    const char* bar;
    std::initializer_list<int> path;
    MenuKind kind;
    const char* caption;
    const char* action;
  } cases[] = {
      {"velm", {1}, MenuKind::Pad, "代码管理", ""},
      {"velm", {1, 1, 2}, MenuKind::Action, "学校代码校验", "chkzjj11"},
      {"velm", {1, 13}, MenuKind::Separator, "", ""},
      {"velm", {1, 14}, MenuKind::Action, "代码表中多余代码检测", "chkzzddm"},
      {"velm", {2, 1}, MenuKind::Cascade, "中职基2X 学生情况", ""},
      {"velm",
       {2, 2, 2},
       MenuKind::Action,
       "中职基32 专任教师、聘请校外教师岗位分类情况",
       "zjj32a"},
      {"velm", {4, 4, 5}, MenuKind::Action, "基本情况结果传送到EXCEL导出", "excljbqk"},
      // One grouping screen serves transcription and overlay; the two number screens differ.
      {"velm", {5, 1}, MenuKind::Action, "选择按何种代码过录", "djgllevl"},
      {"velm", {6, 1}, MenuKind::Action, "选择按何种代码迭加", "djgllevl"},
      {"velm", {8, 9, 1}, MenuKind::Action, "过录表打印编号设定与零值选择", "glbh1"},
      {"velm", {8, 10, 1}, MenuKind::Action, "过录表打印编号设定与零值选择", "glbh"},
      {"velm", {8, 11, 3}, MenuKind::Action, "基表迭加表选定表预览打印", "prjdtabn"},
      {"velm", {9, 6, 7}, MenuKind::Action, "查看A盘中.dbf文件的内容", "dabrowa"},
      {"velm",
       {10, 14},
       MenuKind::Action,
       "全部综表数据传送到EXCEL(带表头)并打印(只传送打印有数据的综表)",
       "exclzbtpnk"},
      {"velm", {10, 22, 2}, MenuKind::Action, "从EXCEL装入选定基表数据", "xls1tabn"},
      {"velm", {12}, MenuKind::Pad, "返    回", "return"},
      {"zpschool", {1, 1, 3}, MenuKind::Action, "学校基表代码打印", "genpxxdmzp"},
      {"zpschool", {2, 1}, MenuKind::Action, "职技培训基21 学生及教职工情况", "zpxj21a"},
      {"zpschool", {9, 1}, MenuKind::Action, "全部县级基表生成", "genzpfjall"},
      {"zpschool", {10, 4, 1}, MenuKind::Action, "县级综表转换为县级基表并上报", "convzpzask"},
      {"zpschool", {10, 6, 5}, MenuKind::Separator, "", ""},
      {"zpschool", {11, 13, 1}, MenuKind::Action, "从EXCEL装入全部基表数据", "xls_dbfzp"},
      {"zpschool", {13}, MenuKind::Pad, "返    回", "return"},
      {"zpnschoo", {1, 1, 1}, MenuKind::Action, "县级基表代码编辑", "zpfj11a"},
      {"zpnschoo", {2, 2}, MenuKind::Action, "职技培训31基表 资产情况", "zpfj31a"},
      {"zpnschoo", {3, 4}, MenuKind::Action, "与上年数据对照", "chkzpfhis1ask"},
      {"zpnschoo", {7, 2, 5}, MenuKind::Action, "删除一个省(地、县)的全部基表数据", "delsdxzpx1"},
      {"zpnschoo", {7, 6, 3}, MenuKind::Action, "查看综表过录表内容", "dabrowzgzp"},
      {"zpnschoo", {8, 11}, MenuKind::Action, "启动EXCEL", "startexcel"},
      {"zpnschoo", {9}, MenuKind::Pad, "系统帮助", "help"},
  };
  for (const Case& c : cases) {
    const MenuItem& m = at(menuBar(c.bar), c.path);
    // Kind, caption and action are checked together: an item inserted or removed above a listed
    // one shifts the positions and makes the captions disagree.
    EXPECT_EQ(m.kind, c.kind) << c.bar << " " << c.caption;
    EXPECT_EQ(m.caption, c.caption) << c.bar;
    EXPECT_EQ(m.action, c.action) << c.bar << " " << c.caption;
  }
}

TEST(MenuInventory, StepsOfSampleItems) {
  using K = MenuFollow::Kind;
  // Describes what surrounds an action: its arguments, the pick list shown for it, a picture, and
  // the screen, viewer or preview that follows. An empty string or K::None means that the item has
  // no such step.
  struct Case {
    const char* bar;
    std::initializer_list<int> path;
    std::vector<std::string> args;
    const char* builder;  // "" for none
    const char* source;
    const char* picture;
    K then;
    const char* thenName;
  } cases[] = {
      {"velm", {1, 1, 1}, {}, "combtemp", "data\\zjj11", "", K::None, ""},
      {"velm", {1, 1, 2}, {"true", "true"}, "", "", "cccc.gif", K::Viewer, "xxerr1"},
      {"velm", {1, 1, 3}, {"data\\zjj11"}, "", "", "", K::Preview, "pxxjdm"},
      {"velm", {1, 2, 4}, {"local\\xxjdm"}, "combtemz", "local\\xxjdm", "", K::None, ""},
      {"velm", {1, 3, 1}, {}, "combtem2", "local\\xxjbz", "", K::None, ""},
      {"velm", {1, 14}, {}, "", "", "", K::Screen, "zzddm"},
      {"velm", {3, 2}, {}, "", "", "", K::Viewer, "xxerr9"},
      {"velm", {9, 5, 7}, {"xxjdm", "主管代码"}, "", "", "", K::None, ""},
      {"velm", {12}, {"velmtj1", "Velmarcorine"}, "", "", "", K::None, ""},
      {"zpschool", {1, 2, 1}, {}, "combtemzp1", "local\\xxjdmzp", "", K::None, ""},
      {"zpschool", {1, 1, 2}, {"true", "true"}, "", "", "codechec.gif", K::Viewer, "xxerr1"},
      {"zpschool", {10, 10}, {"zpxj", "职业技术培训机构学校"}, "", "", "", K::None, ""},
      {"zpnschoo", {6, 5, 1}, {"data\\zpfj11"}, "combtempzp", "data\\zpfj11", "", K::None, ""},
  };
  for (const Case& c : cases) {
    const MenuItem& m = at(menuBar(c.bar), c.path);
    // Several cases differ only in their path, so the bar and caption are added to any failure.
    SCOPED_TRACE(std::string(c.bar) + " " + m.caption);
    EXPECT_EQ(m.args, c.args);
    // The first character of the builder tells whether a pick list is expected; an empty string
    // starts with the terminating zero.
    EXPECT_EQ(m.pickList.has_value(), *c.builder != 0);
    // The optional may be read only when it holds a value. A wrong presence has already been
    // reported by the line above.
    if (m.pickList) {
      EXPECT_EQ(m.pickList->builder, c.builder);
      EXPECT_EQ(m.pickList->source, c.source);
    }
    EXPECT_EQ(m.picture, c.picture);
    EXPECT_EQ(m.then.kind, c.then);
    EXPECT_EQ(m.then.name, c.thenName);
  }
  // The builder's name also decides which list is offered: combtemp gives the schools and combtem2
  // the sponsors.
  EXPECT_EQ(at(menuBar("velm"), {1, 1, 1}).pickList->list, PickList::Schools);
  EXPECT_EQ(at(menuBar("velm"), {1, 3, 1}).pickList->list, PickList::Sponsors);
}

// Samples cover all five policies that appear in the table, on pads as well as on bars and
// cascaded bars. Changing the lock word of a listed item in the menu definition has to be matched
// here.
TEST(MenuLock, PolicyOfEachKind) {
  struct Case {
    const char* bar;
    std::initializer_list<int> path;
    LockPolicy lock;
  } cases[] = {
      {"velm", {2, 1, 1}, LockPolicy::First},  // 中职基21: lock, pick list, chooser
      {"velm", {4, 1}, LockPolicy::First},     // 全部数据汇总, a batch
      {"velm", {7, 3}, LockPolicy::First},  // 全部综表过录: locks, then refuses in its report
      {"velm", {3, 8}, LockPolicy::Question},      // 与上年数据核查(格式一)
      {"velm", {9, 4, 1}, LockPolicy::Question},   // 全部基表数据上报
      {"velm", {9, 2, 2}, LockPolicy::Level},      // 删除本省以外代码和基表数据
      {"velm", {1, 14}, LockPolicy::After},        // 代码表中多余代码检测
      {"velm", {4, 4, 5}, LockPolicy::None},       // 基本情况结果传送到EXCEL导出
      {"velm", {10, 23}, LockPolicy::None},        // 启动EXCEL
      {"velm", {11}, LockPolicy::None},            // help
      {"velm", {12}, LockPolicy::First},           // return
      {"zpschool", {9, 1}, LockPolicy::Question},  // 全部县级基表生成
      {"zpschool", {5, 3}, LockPolicy::First},     // 全部综表过录, gated inside its batch
      {"zpnschoo", {3, 4}, LockPolicy::Question},  // 与上年数据对照
      {"zpnschoo", {1, 2, 3}, LockPolicy::First},  // 主管代码打印
  };
  for (const Case& c : cases)
    EXPECT_EQ(at(menuBar(c.bar), c.path).lock, c.lock)
        << c.bar << " " << at(menuBar(c.bar), c.path).caption;
}

// Everything not listed here sets the lock in one way or another, and only help is usable
// while the lock is set.
TEST(MenuLock, OnlyHelpAndTheSpreadsheetStartsLeaveTheLockAlone) {
  // A std::function is used because the lambda calls itself through the variable, which it
  // captures by reference; a lambda held in an auto variable could not name itself in its own
  // initializer.
  std::function<void(const std::vector<MenuItem>&, std::vector<std::string>&)> walk =
      [&](const std::vector<MenuItem>& items, std::vector<std::string>& out) {
        for (const MenuItem& m : items) {
          // Cascades, separators and pads with a pop-up have no action and are passed over, so
          // their lock value does not matter here.
          if (!m.action.empty() && m.lock == LockPolicy::None) out.push_back(m.action);
          walk(m.children, out);
        }
      };
  struct Case {
    const char* bar;
    std::vector<std::string> untouched;
  } cases[] = {
      {"velm", {"excljbqk", "startexcel", "help"}},
      {"zpschool", {"startexcel", "help"}},
      {"zpnschoo", {"startexcel", "help"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // Actions are collected in menu order, parents before children, and the expected lists follow
    // the same order.
    walk(menuBar(c.bar).pads, got);
    EXPECT_EQ(got, c.untouched) << c.bar;
    // Only the top level is checked for this flag: every pad is skipped while the lock is set,
    // except the one whose action is help.
    for (const MenuItem& pad : menuBar(c.bar).pads)
      EXPECT_EQ(pad.skippedWhileLocked, pad.action != "help") << c.bar << " " << pad.caption;
  }
}

TEST(MenuLevelGate, RefusalPerLevel) {
  // The three texts differ in whom they turn away, so a gate that uses the wrong one fails even if
  // it refuses at the right levels.
  const char* province = "国家级没有此功能！";
  const char* school = "国家级、省地县级没有此功能！";
  const char* report = "学校级用户没有此功能！";
  struct Case {
    const char* bar;
    std::initializer_list<int> path;
    // For example, the third bar of the velm cascade at {9, 2} is refused at levels 1 to 4 and
    // runs at 5 and 6, while {7, 3} is refused at level 5 alone.
    std::vector<const char*> perLevel;  // levels "1" to "6"; nullptr: runs
  } cases[] = {
      {"velm", {9, 2, 2}, {province, nullptr, nullptr, nullptr, nullptr, nullptr}},
      {"velm", {9, 2, 3}, {school, school, school, school, nullptr, nullptr}},
      {"velm", {7, 3}, {nullptr, nullptr, nullptr, nullptr, report, nullptr}},
      {"velm", {9, 2, 1}, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
      {"zpschool", {6, 1}, {nullptr, nullptr, nullptr, nullptr, nullptr, report}},
      {"zpnschoo", {5, 3}, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    const MenuItem& m = at(menuBar(c.bar), c.path);
    for (int level = 1; level <= 6; ++level) {
      std::optional<std::string> got = refusal(m, std::to_string(level));
      // Levels start at 1 and the vector at 0, so each list needs exactly six entries.
      const char* want = c.perLevel[level - 1];
      EXPECT_EQ(got.has_value(), want != nullptr) << c.bar << " " << m.caption << " " << level;
      // Both must be present before the texts are compared. If just one is, the check above has
      // already failed, and reading an empty optional would be undefined.
      if (got && want) {
        EXPECT_EQ(*got, want);
      }
    }
  }
  // The level as read from a padded character field.
  EXPECT_EQ(refusal(at(menuBar("velm"), {9, 2, 2}), " 1 "), province);
}

// Each body is built from a valid pad and a valid bar with one thing wrong, so that a refusal can
// be traced to that one rule.
TEST(MenuParse, RejectsMalformedBars) {
  const std::string head =
      "depth\tkind\tcaption\tkey\tskip\taction\targs\tlock\tlevels\tpicklist\tpicture\tthen\n";
  // Cells at the end of a line may be left out: this pad stops after the skip column, and the bar
  // below stops after the lock column.
  const std::string pad = "0\tpad\t甲\tA\tyes\n";
  const std::string bar = "1\taction\t乙\t\t\tx1\t\tfirst\n";
  // The name in what is for the failure message, except for the missing column case, which the
  // loop recognises by it. In the repeated letter case both pads have a bar of their own, so that
  // the second A is the only thing left to object to.
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"unknown kind", pad + "1\tmenu\t乙\n"},
      {"bar before any pad", bar + pad + bar},
      {"depth skips a level", pad + "2\taction\t乙\t\t\tx1\t\tfirst\n"},
      {"cascade without bars", pad + "1\tcascade\t乙\n"},
      {"pad with neither pop-up nor action", pad},
      {"bars under an action", pad + bar + "2\taction\t丙\t\t\tx2\t\tfirst\n"},
      {"action without operation", pad + "1\taction\t乙\t\t\t\t\tfirst\n"},
      {"unknown lock word", pad + "1\taction\t乙\t\t\tx1\t\tlater\n"},
      {"lock level without a gate", pad + "1\taction\t乙\t\t\tx1\t\tlevel\n"},
      {"gate without message", pad + "1\taction\t乙\t\t\tx1\t\tlevel\t1,2\n"},
      {"unknown pick-list builder", pad + "1\taction\t乙\t\t\tx1\t\tfirst\t\tcombx(data\\a)\n"},
      {"unknown follow-up", pad + "1\taction\t乙\t\t\tx1\t\tfirst\t\t\t\tdialog:x\n"},
      {"separator with a caption", pad + "1\tseparator\t乙\n" + bar},
      {"access letter twice", pad + bar + "0\tpad\t丁\tA\tyes\n" + bar},
      {"missing column", "depth\tkind\tcaption\n0\tpad\t甲\n"},
  };
  // The missing column case brings its own shortened header line and must not get the full one in
  // front. Comparing with a std::string compares the characters and not the addresses of two
  // literals.
  for (const Case& c : cases)
    EXPECT_THROW(
        parseMenuBar(c.what == std::string("missing column") ? c.body : head + c.body, "test"),
        Error)
        << c.what;
  // The counterpart to the cases above: the same pad and bar, unaltered, parse without an error,
  // so the shared parts are not what gets rejected.
  EXPECT_NO_THROW(parseMenuBar(head + pad + bar, "test"));
  // A name that belongs to no menu bar is an error and does not yield an empty bar.
  EXPECT_THROW(menuBar("zpxj"), Error);
}

}  // namespace
}  // namespace velm::model
