/*
 * Runs work inside an Operation, which turns whatever the work throws into one warning and a false
 * result. The body registers clean-ups with onFailure() as it goes; a throw runs them newest first
 * and clears the menu lock, while a normal return drops them. failure() holds the last run's
 * message and is empty after a success. The later tests look at the wording: paths under the
 * installation's root are rewritten to begin with \Velmarcorine, and some standard exceptions get
 * a Chinese text.
 */
#include "app/ui/operation.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <stdexcept>

#include "app/app_test_support.h"
#include "app/shell/main_window.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "core/base/error.h"

namespace velm::app {
namespace {

TEST(Operation, AFailureRunsTheCleanUpClearsTheLockAndShowsTheMessage) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    QString message;
  } cases[] = {
      {"project error", [] { throw velm::Error("\\Velmarcorine\\data\\zjj21.dbf 不存在"); },
       "\\Velmarcorine\\data\\zjj21.dbf 不存在"},
      {"standard exception", [] { throw std::runtime_error("磁盘已满"); }, "磁盘已满"},
      {"anything else", [] { throw 42; }, "发生未知错误，操作已中止。"},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    MenuLock lock;
    // Counts the lock's signals: a failure must announce the cleared lock exactly once.
    QSignalSpy changed(&lock, &MenuLock::changed);
    QStringList undone;
    bool after = false;
    Operation op(dialogs, lock);
    const bool ok = op.run([&](Operation& o) {
      o.onFailure([&] { undone << "buffer reverted"; });
      o.onFailure([&] { undone << "table closed"; });
      c.fail();
      after = true;
    });
    EXPECT_FALSE(ok) << c.name;
    EXPECT_FALSE(after) << c.name;
    // Clean-ups run in reverse order of registration, so a later step is undone before the earlier
    // one it may rest on.
    EXPECT_EQ(undone, (QStringList{"table closed", "buffer reverted"})) << c.name;
    EXPECT_FALSE(lock.isSet()) << c.name;
    EXPECT_EQ(changed.count(), 1) << c.name;
    ASSERT_EQ(dialogs.shown().size(), 1u) << c.name;
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::Warning) << c.name;
    EXPECT_EQ(dialogs.shown()[0].text, c.message) << c.name;
    EXPECT_EQ(op.failure(), c.message) << c.name;
  }
}

TEST(Operation, ACleanUpThatFailsItselfIsReportedWithTheFailure) {
  ScriptedDialogs dialogs;
  MenuLock lock;
  bool firstUndone = false;
  Operation op(dialogs, lock);
  op.run([&](Operation& o) {
    o.onFailure([&] { firstUndone = true; });
    // Registered last, so it runs first. Its own throw must not keep the earlier clean-up from
    // running, and its message is put on a second line below the original failure in the same
    // dialog.
    o.onFailure([] { throw velm::Error("local\\xxerr1 无法关闭"); });
    throw velm::Error("data\\zjj21 写入失败");
  });
  EXPECT_TRUE(firstUndone);
  EXPECT_FALSE(lock.isSet());
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "data\\zjj21 写入失败\nlocal\\xxerr1 无法关闭");
}

TEST(Operation, ASuccessDropsTheCleanUpAndLeavesTheLockToTheScreens) {
  ScriptedDialogs dialogs;
  MenuLock lock;
  bool undone = false;
  Operation op(dialogs, lock);
  EXPECT_TRUE(op.run([&](Operation& o) { o.onFailure([&] { undone = true; }); }));
  // A later failure of the same boundary must not undo the earlier, completed work.
  EXPECT_FALSE(op.run([](Operation&) { throw velm::Error("x"); }));
  EXPECT_FALSE(undone);
  EXPECT_TRUE(op.run([](Operation&) {}));
  // The success just before has emptied the message left by the failed run. The single dialog
  // counted next belongs to that failed run.
  EXPECT_TRUE(op.failure().isEmpty());
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST(Operation, AFailedOperationPutsTheRestingPictureBack) {
  test::TempRoot root;
  model::Installation inst(root.path());
  ScriptedDialogs dialogs;
  MenuLock lock;
  MainWindow window(inst);
  // The context carries the window, which is how runOperation() can reach the picture that the
  // body changed.
  AppContext ctx{inst, dialogs, lock, &window};
  EXPECT_FALSE(runOperation(ctx, [&](Operation&) {
    window.setPicture("graphics\\cccc.gif");
    throw velm::Error("校验中止");
  }));
  EXPECT_EQ(window.picture(), "graphics\\aaaa.gif");
  EXPECT_FALSE(lock.isSet());
  EXPECT_TRUE(dialogs.showed("校验中止"));
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

TEST(OperationPaths, AFileOfTheInstallationIsNamedAsTheUsersKnowIt) {
  ScriptedDialogs dialogs;
  MenuLock lock;
  model::Installation inst(std::filesystem::path("/tmp/velm-root"));
  Operation op(dialogs, lock, inst);
  op.run([](Operation&) {
    // The root is replaced and the slashes are turned: /tmp/velm-root/data/zjj21.dbf becomes
    // \Velmarcorine\data\zjj21.dbf, and the words after it stay.
    throw velm::Error("/tmp/velm-root/data/zjj21.dbf 不是有效的数据表：记录长度不符");
  });
  EXPECT_EQ(op.failure(), "\\Velmarcorine\\data\\zjj21.dbf 不是有效的数据表：记录长度不符");
}

TEST(OperationPaths, AFailureOfTheProgramIsToldInChinese) {
  ScriptedDialogs dialogs;
  MenuLock lock;
  model::Installation inst(std::filesystem::path("/tmp/velm-root"));
  Operation op(dialogs, lock, inst);
  op.run([](Operation&) { throw std::bad_alloc(); });
  // Running out of memory gets a fixed sentence, whereas the out_of_range below keeps its
  // technical text in brackets.
  EXPECT_EQ(op.failure(), "内存不足，操作未能完成");
  op.run([](Operation&) { throw std::out_of_range("vector::_M_range_check"); });
  EXPECT_EQ(op.failure(), "程序内部错误，操作未能完成（vector::_M_range_check）");
}

TEST(OperationPaths, ARootWhoseNameHoldsABlank) {
  ScriptedDialogs dialogs;
  MenuLock lock;
  model::Installation inst(std::filesystem::path("/home/li ming/Velmarcorine"));
  Operation op(dialogs, lock, inst);
  // A path cut at its first blank would end at "/home/li". The root must be recognised whole, both
  // in an error built from a path and in plain text from a standard exception.
  op.run([&](Operation&) {
    throw velm::Error::atPath(inst.root() / "data" / "zjj21.dbf", " 不存在");
  });
  EXPECT_EQ(op.failure(), "\\Velmarcorine\\data\\zjj21.dbf 不存在");
  op.run([](Operation&) {
    throw std::runtime_error(
        "/home/li ming/Velmarcorine/local/flag1.dbf 正被其他程序使用，请稍后再试");
  });
  EXPECT_EQ(op.failure(), "\\Velmarcorine\\local\\flag1.dbf 正被其他程序使用，请稍后再试");
}

}  // namespace
}  // namespace velm::app
