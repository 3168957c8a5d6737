#pragma once
// A fresh installation for a test case, copied from one the installer made once per build of
// the test program: the first case of a build installs into a folder kept beside the test
// binary (under a lock, as ctest runs cases side by side), every case copies that folder. A
// case then costs a folder copy, not an installation, however many tables are declared.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/base/error.h"
#include "core/dbf/io.h"
#include "core/history/basic_list_template.h"
#include "core/model/installation.h"
#include "core/model/installer.h"
#include "core/spreadsheet/template_install.h"

namespace velm::test {

namespace fresh_detail {

namespace fs = std::filesystem;

// The folder the installer filled for this build of the test program.
inline const fs::path& templateFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path home = ec ? fs::temp_directory_path() : exe.parent_path();
    const std::string name =
        ".fresh-installation-" + (ec ? std::string("x") : exe.filename().string());
    std::string build = "0";
    if (!ec) {
      auto when = fs::last_write_time(exe, ec).time_since_epoch().count();
      build = std::to_string(fs::file_size(exe, ec)) + "-" + std::to_string(when);
    }
    const fs::path ready = home / (name + "-" + build);
    // One case installs; the others wait for it.
    std::unique_ptr<dbf::FileLock> lock;
    for (std::string why; !(lock = dbf::systemIo().tryLock(home / (name + ".lck"), why));) {
      if (!why.empty()) throw Error("test installation: " + why);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fs::is_directory(ready)) return ready;
    for (const auto& e : fs::directory_iterator(home, ec))  // earlier builds' folders
      if (e.path().filename().string().rfind(name + "-", 0) == 0) fs::remove_all(e.path(), ec);
    const fs::path building = home / (name + ".building");
    fs::remove_all(building, ec);
    fs::create_directories(building);
    model::install(model::Installation(building));
    const model::Installation built(building);
    spreadsheet::installTemplates(built, {history::basicListPlacedTemplate(built)});
    fs::rename(building, ready);
    return ready;
  }();
  return folder;
}

}  // namespace fresh_detail

// Makes `root` (created when missing; expected empty) a fresh installation, file for file what
// the installer makes on a first start.
inline void installFresh(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const fs::path& from = fresh_detail::templateFolder();
  fs::create_directories(root);
  for (const auto& e : fs::directory_iterator(from))
    fs::copy(e.path(), root / e.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

inline void installFresh(const model::Installation& inst) { installFresh(inst.root()); }

}  // namespace velm::test
