#pragma once
// The installation folder: one root (by default $HOME/Velmarcorine) whose subfolders keep
// their names. Paths are given in the system's own form ("local\bhzjj", "DATA\zjj31.DBF"):
// separators and letter case don't matter, an existing file is found whatever its case, and
// new files are written in lower case.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/io.h"

namespace velm::model {

namespace fs = std::filesystem;

class Installation {
 public:
  explicit Installation(fs::path root, dbf::Io& io = dbf::systemIo());

  // $HOME/Velmarcorine (the current folder's Velmarcorine when HOME is unset).
  static fs::path defaultRoot();

  const fs::path& root() const { return root_; }
  dbf::Io& io() const { return *io_; }

  // The file or folder a path of the system's own form names under the root. Each existing
  // component is matched without regard to letter case; missing ones are lower-cased.
  fs::path resolve(std::string_view relative) const;
  // The table file of a table name in a folder: resolve(folder + "\" + name + ".dbf").
  fs::path tablePath(std::string_view folder, std::string_view name) const;
  // How messages name a file: "\Velmarcorine\data\zjj21.dbf" (UTF-8).
  std::string displayPath(const fs::path& p) const;
  // How messages name a file of a folder the user chose (an incoming or outgoing folder): as
  // displayPath() does under the root, elsewhere by the folder's own name, "接收\zjj21.dbf".
  std::string displayPathIn(const fs::path& p, const fs::path& folder) const;
  // How a message that sends the user to a place names it (where a file went, where to put
  // one): the absolute path in the platform's form, without a trailing separator, so it can
  // be found whatever the installation folder is ("/home/li/Velmarcorine/xls"). Never for a
  // report line or a stored value.
  std::string locationPath(const fs::path& p) const;
  // locationPath() of a file or folder named in the system's own form ("xls", "上年数据").
  std::string location(std::string_view relative) const { return locationPath(resolve(relative)); }
  bool exists(std::string_view relative) const;

  // The message of an error as the users read it: the file it names shown by displayPath().
  // An error without a path field has each full path under the root in its text shown so
  // (the root's name may hold blanks; the rest of such a path ends at a blank).
  std::string shown(const Error& e) const;
  // The same for an error about a file of a folder the user chose (displayPathIn()).
  std::string shownIn(const Error& e, const fs::path& folder) const;
  std::string shownText(std::string message) const;
  // Any failure of an operation as its boundary shows it (velm::failureText for others).
  std::string shownFailure(const std::exception& e) const;

  // The folders every start makes sure of, in the order they are created.
  static const std::vector<std::string>& folders();

 private:
  fs::path root_;
  dbf::Io* io_;
};

// One program at a time per installation folder: held from start to end, on a lock file in
// the root (two windows on one folder are what make lost updates reachable).
class InstallationLock {
 public:
  // Creates the root when missing. Throws velm::Error when another program holds the folder.
  explicit InstallationLock(const fs::path& root, dbf::Io& io = dbf::systemIo());
  // At the end the lock files this program made beside its tables go (dbf::removeOwnLockFiles,
  // with the root as the folder no other program uses), and then the root's own.
  ~InstallationLock();
  InstallationLock(const InstallationLock&) = delete;
  InstallationLock& operator=(const InstallationLock&) = delete;

 private:
  fs::path root_;
  dbf::Io& io_;
  std::unique_ptr<dbf::FileLock> lock_;
};

}  // namespace velm::model
