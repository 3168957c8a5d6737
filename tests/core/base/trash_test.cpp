/*
 * Moves real files to the trash and checks the stored bytes, the .trashinfo record and what is
 * left at the old place. DataHome points XDG_DATA_HOME at a folder below the test's own, so it has
 * to be constructed before the first call into the trash code. The last test works in /dev/shm and
 * clears up there itself.
 */
#include "core/base/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/test_support.h"

namespace velm::trash {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& p, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are written out
  // before the caller goes on.
  std::ofstream(p, std::ios::binary) << bytes;
}
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Keeps the permission bits with setuid, setgid and sticky; a path that cannot be read gives 0,
// which fails a comparison with 0700.
unsigned mode(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The user's data folder pointed elsewhere for one test.
class DataHome {
 public:
  explicit DataHome(const fs::path& p) {
    // The text is copied before setenv, which may invalidate the pointer from getenv. had_ tells a
    // variable set to nothing from one not set, so the destructor restores either state.
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old, had_ = true;
    ::setenv("XDG_DATA_HOME", p.c_str(), 1);
  }
  ~DataHome() {
    if (had_)
      ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(Trash, AFreshAccountGetsItsTrashMadeAndEveryFileItsRecord) {
  test::TempDir tmp;
  const fs::path data = tmp / "home/.local/share";  // none of it exists yet
  DataHome env(data);
  // The non-ASCII folder name makes the record show its percent encoding, three escaped bytes for
  // each character.
  const fs::path folder = tmp / "上报";
  fs::create_directories(folder);
  writeFile(folder / "zjj21.dbf", "old");

  ASSERT_TRUE(moveToTrash(folder / "zjj21.dbf"));
  const fs::path trash = data / "Trash";
  EXPECT_FALSE(fs::exists(folder / "zjj21.dbf"));
  EXPECT_EQ(readFile(trash / "files/zjj21.dbf"), "old");
  // The empty name stands for the Trash folder itself, so its mode is checked with those of its
  // two subfolders.
  for (const char* sub : {"", "files", "info"}) EXPECT_EQ(mode(trash / sub), 0700u) << sub;
  const std::string info = readFile(trash / "info/zjj21.dbf.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + tmp.path().string() +
                           "/%E4%B8%8A%E6%8A%A5/zjj21.dbf\nDeletionDate=",
                       0),
            0u)
      << info;
  // The time varies, so only its length is held: any date in this form has as many characters as
  // the sample. The temporary path is counted unescaped.
  EXPECT_EQ(info.size(),
            std::string("[Trash Info]\nPath=\nDeletionDate=2026-12-28T01:02:03\n").size() +
                tmp.path().string().size() + std::string("/%E4%B8%8A%E6%8A%A5/zjj21.dbf").size());

  // A second file of the same name keeps the first.
  writeFile(folder / "zjj21.dbf", "newer");
  ASSERT_TRUE(moveToTrash(folder / "zjj21.dbf"));
  EXPECT_EQ(readFile(trash / "files/zjj21.dbf"), "old");
  // The counter goes before the extension, and the record takes the stored name, not the original
  // one.
  EXPECT_EQ(readFile(trash / "files/zjj21.2.dbf"), "newer");
  EXPECT_TRUE(fs::exists(trash / "info/zjj21.2.dbf.trashinfo"));
}

TEST(Trash, WhereNoTrashCanBeMadeTheFileStays) {
  test::TempDir tmp;
  writeFile(tmp / "plain", "");
  DataHome env(tmp / "plain/share");  // below a file: no folder can be made there
  writeFile(tmp / "zjj21.dbf", "old");
  EXPECT_TRUE(trashFor(tmp / "zjj21.dbf").empty());
  EXPECT_FALSE(moveToTrash(tmp / "zjj21.dbf"));
  EXPECT_EQ(readFile(tmp / "zjj21.dbf"), "old");
  EXPECT_FALSE(moveToTrash(tmp / "missing.dbf"));
}

// A file on another mounted volume goes to that volume's own trash, with the path below its top.
TEST(Trash, AFileOnAnotherVolumeGoesToThatVolumesTrash) {
  test::TempDir tmp;
  DataHome env(tmp / "share");
  struct stat here, shm;
  if (::stat(tmp.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable volume";
  const fs::path own = "/dev/shm/.Trash-" + std::to_string(::getuid());
  // Noted before anything is moved, because the clean-up at the end depends on it.
  const bool hadTrash = fs::exists(own);
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/dev/shm/velm-trash-XXXXXX";
  ASSERT_TRUE(::mkdtemp(tmpl));
  const fs::path folder = tmpl;
  const std::string name = folder.filename().string() + ".dbf";  // unique in a trash already there
  writeFile(folder / name, "old");
  const fs::path trash = trashFor(folder / name);
  const bool moved = moveToTrash(folder / name);
  // Results are held in variables and the folder is removed before the first ASSERT, which would
  // leave the test early; the error code keeps a failed removal from throwing.
  std::error_code ec;
  fs::remove_all(folder, ec);
  EXPECT_FALSE(fs::exists(tmp / "share/Trash"));
  ASSERT_TRUE(moved);
  EXPECT_EQ(trash, fs::exists("/dev/shm/.Trash") ? trash : own);
  EXPECT_EQ(readFile(trash / "files" / name), "old");
  const std::string info = readFile(trash / "info" / (name + ".trashinfo"));
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + folder.filename().string() + "/" + name + "\n", 0),
            0u)
      << info;
  // A trash that was there before may hold other files, so only this test's two entries are taken
  // out of it.
  if (!hadTrash) {
    fs::remove_all(own, ec);
  } else {
    fs::remove(trash / "files" / name, ec);
    fs::remove(trash / "info" / (name + ".trashinfo"), ec);
  }
}

}  // namespace
}  // namespace velm::trash
