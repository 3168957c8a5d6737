#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/group_commit.h"
#include "core/dbf/write_set.h"
#include "core/fault_io.h"
#include "core/maintenance/walk.h"
#include "core/maintenance/walk_fixture.h"
#include "core/maintenance/walk_run.h"
#include "core/model/run_context.h"
#include "core/test_support.h"

namespace velm::maintenance {
namespace {

// The files a walk over the fixture changes, with their memo file, each as its size and a
// hash of its bytes, after the next start has finished any pending group.
std::map<std::string, std::string> state(const fs::path& root, const fs::path& folder) {
  dbf::WriteSet::finishPending(dbf::systemIo(), root);
  if (!folder.empty()) dbf::WriteSet::finishPending(dbf::systemIo(), folder);
  std::map<std::string, std::string> out;
  for (const fs::path& d : {root / "data", folder}) {
    if (d.empty()) continue;
    for (const auto& e : fs::directory_iterator(d)) {
      const std::string name = text::asciiLower(e.path().filename().string());
      const bool table = name.rfind("zjj11.", 0) == 0 || name.rfind("zjj21.", 0) == 0 ||
                         name.rfind("zjj91.", 0) == 0;
      if (!table || e.path().extension() == ".tmp") continue;
      const std::string bytes = dbf::systemIo().readAll(e.path());
      out[fs::relative(e.path(), root.parent_path()).string()] =
          std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
    }
  }
  return out;
}

// What a run that failed without dying may not leave once the next start is done: new files
// and a marker.
std::vector<std::string> leftBehind(const fs::path& root, const fs::path& folder) {
  std::vector<std::string> out;
  for (const fs::path& d : {root, root / "data", folder}) {
    if (d.empty()) continue;
    for (const auto& e : fs::directory_iterator(d)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".tmp" || name == dbf::detail::kGroupMarker) out.push_back(name);
    }
  }
  return out;
}

// The lock files in a chosen folder.
std::vector<std::string> locksIn(const fs::path& folder) {
  std::vector<std::string> out;
  if (!folder.empty())
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".lck") out.push_back(e.path().filename().string());
  return out;
}

struct Kind {
  const char* walk;
  WalkArgs args;
  bool folder = false;
};

// Each kind of walk, with every create, write, flush, rename and folder flush of one run made
// to fail in turn, once as a single error and once as a crash: after the next start the data
// is all as before or all as after the run, and nothing is left beside it.
TEST_F(WalkFixture, AFailedCallAnywhereLeavesAllBeforeOrAllAfter) {
  auto args = [](const char* code, const char* replacement) {
    WalkArgs a;
    a.code = code;
    a.replacement = replacement;
    a.existsMessage = "已存在";
    return a;
  };
  WalkArgs fields = args("1101050001", "");
  fields.values = {{"xxmc", "X"}};
  const std::vector<Kind> kinds = {
      {"repx10", args("1101050001", "1101050009")},
      {"repx10pl", args("110105", "110106")},
      {"zjj11.replace", fields},
      {"delx.2", args("1101050001", "")},
      {"delall.2", {}},
      {"repx10js", args("1101050001", "1101050009"), true},
  };
  test::TempDir pristine;
  fs::copy(dir.path(), pristine.path() / "root", fs::copy_options::recursive);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.walk);
    test::TempDir work;
    const fs::path root = work.path() / "root", folder = k.folder ? work.path() / "in" : fs::path();
    fs::copy(pristine.path() / "root", root, fs::copy_options::recursive);
    // Back to the seeded tables, without what a crashed run left.
    auto reset = [&] {
      for (const char* name : {"zjj11.dbf", "zjj21.dbf", "zjj91.dbf", "zjj91.fpt"})
        fs::copy_file(pristine.path() / "root" / "data" / name, root / "data" / name,
                      fs::copy_options::overwrite_existing);
      for (const std::string& name : leftBehind(root, {})) {
        fs::remove(root / name);
        fs::remove(root / "data" / name);
      }
      if (k.folder) {
        fs::remove_all(folder);  // lock files too
        fs::create_directory(folder);
        fs::copy_file(root / "data" / "zjj11.dbf", folder / "ZJJ11.DBF");
        fs::copy_file(root / "data" / "zjj21.dbf", folder / "zjj21.dbf");
      }
    };
    auto runOnce = [&](dbf::Io& io) {
      model::Installation inst(root, io);
      model::RunContext ctx(inst);
      WalkArgs a = k.args;
      a.folder = folder;
      a.trash = [](const fs::path&) { return false; };  // never the user's trash
      runWalk(ctx, walk(k.walk), a);
    };
    reset();
    const auto before = state(root, folder);
    test::FaultIo counter;
    runOnce(counter);
    const auto after = state(root, folder);
    ASSERT_NE(after, before);
    int failures = 0;
    for (test::Op op : {test::Op::Create, test::Op::Write, test::Op::Flush, test::Op::Rename,
                        test::Op::SyncDir, test::Op::Remove}) {
      for (int n = 1; n <= counter.calls(op); ++n)
        for (bool crash : {false, true}) {
          SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n) +
                       (crash ? " crash" : ""));
          reset();
          test::FaultIo io;
          io.arm(op, n, crash);
          try {
            runOnce(io);
          } catch (const Error&) {
            ++failures;
          }
          // The run's own lock files go, unless removing them was the call that failed.
          if (!crash && op != test::Op::Remove) {
            EXPECT_EQ(locksIn(folder), std::vector<std::string>{});
          }
          const auto now = state(root, folder);
          if (!crash) {
            EXPECT_EQ(leftBehind(root, folder), std::vector<std::string>{});
          }
          if (now != after) {
            EXPECT_EQ(now, before);
          }
        }
    }
    EXPECT_GT(failures, 0);
  }
}

}  // namespace
}  // namespace velm::maintenance
