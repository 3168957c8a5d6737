// A second program on the same installation folder is refused while the first runs.
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "core/fault_io.h"
#include "core/test_support.h"
#include "model/installation.h"

namespace velm::model {
namespace {

TEST(InstallationLock, ASecondStartOnTheSameFolderIsRefused) {
  test::TempDir dir;
  const fs::path root = dir / "Velmarcorine";
  {
    InstallationLock first(root);
    EXPECT_TRUE(fs::is_directory(root));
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
  io.failLocks(test::FaultIo::LockFault::CannotCreate);
  try {
    InstallationLock lock(dir.path(), io);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("没有访问权限"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velm::model
