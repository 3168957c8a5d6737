// A second program on the same installation folder is refused while the first runs.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/dbf/lock.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/model/installation.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

TEST(InstallationLock, ASecondStartOnTheSameFolderIsRefused) {
  test::TempDir dir;
  // The folder does not exist yet; taking the lock creates it.
  const fs::path root = dir / "Velmarcorine";
  {
    InstallationLock first(root);
    EXPECT_TRUE(fs::is_directory(root));
    // The second lock is tried within the same process, so the refusal cannot depend on the holder
    // being another process. Reaching the line after it means that nothing was thrown.
    try {
      InstallationLock second(root);
      ADD_FAILURE() << "two programs on one folder";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("不能再次启动"), std::string::npos) << e.what();
    }
    InstallationLock elsewhere(dir / "other");  // another folder is another installation
  }
  InstallationLock again(root);  // the first program has ended
}

TEST(InstallationLock, AFolderThatCannotBeLockedIsRefusedWithTheReason) {
  test::TempDir dir;
  test::FaultIo io;
  // The lock file cannot be created, which must end in an error giving the reason and not in
  // running unlocked.
  io.failLocks(test::FaultIo::LockFault::CannotCreate);
  try {
    InstallationLock lock(dir.path(), io);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("没有访问权限"), std::string::npos) << e.what();
  }
}

TEST(InstallationLock, AtTheEndTheLockFilesOfItsTablesGo) {
  test::TempDir dir;
  const fs::path root = dir / "Velmarcorine";
  const fs::path table = root / "data" / "zjj11.dbf";
  {
    InstallationLock held(root);
    fs::create_directories(table.parent_path());
    dbf::Table t(dbf::Structure({{"xxdm", 'C', 10}}));
    t.appendBlank();
    // Saving leaves the table's lock file in place while the installation lock is held. The
    // assertion below makes sure of that; otherwise its absence after the block would prove
    // nothing.
    t.save(table);
    t.save(table);
    ASSERT_TRUE(fs::exists(dbf::TableLock::lockFileFor(table)));
  }
  EXPECT_TRUE(fs::exists(table));
  EXPECT_FALSE(fs::exists(dbf::TableLock::lockFileFor(table)));
  EXPECT_FALSE(fs::exists(root / ".velmarcorine.lck"));
  // Removing the lock files must not hinder the next start.
  InstallationLock again(root);
}

}  // namespace
}  // namespace velm::model
