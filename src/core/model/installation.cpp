/*
 * Maps the program's relative folder and table names to files below one installation root, and
 * turns paths back into the backslash form shown to the user. resolve does the inward step for
 * tablePath and exists; displayPath does the outward one, and the functions that render errors
 * rely on it. InstallationLock stands apart and holds a lock file in the root for as long as the
 * object lives.
 */
#include "core/model/installation.h"

#include <cstdlib>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"

namespace velm::model {

// Only the address of io is kept, so it has to outlive this object.
Installation::Installation(fs::path root, dbf::Io& io) : root_(std::move(root)), io_(&io) {}

fs::path Installation::defaultRoot() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the current directory.
  return fs::path(home && *home ? home : ".") / "Velmarcorine";
}

const std::vector<std::string>& Installation::folders() {
  static const std::vector<std::string> list{"data", "local", "reports", "graphics", "help",
                                             "temp", "接收",  "上报",    "xls",      "上年数据"};
  return list;
}

// Walks the parts one at a time, with either slash as separator. A part takes the name findEntry
// returns, or its lower-case form if there is none, so a file still to be created gets a
// predictable name.
fs::path Installation::resolve(std::string_view relative) const {
  fs::path p = root_;
  std::size_t pos = 0;
  // A leading "\Velmarcorine\" names the root itself.
  while (pos < relative.size()) {
    std::size_t end = relative.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    // Skipped only directly at the root, and only if no entry of that name exists there; a real
    // folder of that name is entered instead.
    if (p == root_ && text::asciiLower(part) == "velmarcorine" &&
        dbf::findEntry(*io_, p, part).empty())
      continue;
    std::string found = dbf::findEntry(*io_, p, part);
    p /= found.empty() ? text::asciiLower(part) : found;
  }
  return p;
}

fs::path Installation::tablePath(std::string_view folder, std::string_view name) const {
  std::string rel(folder);
  rel += '/';
  rel += name;
  // "zjj24" gains the extension, while "ZJJ24.DBF" is left alone because the test ignores case.
  if (text::asciiLower(name).find(".dbf") == std::string::npos) rel += ".dbf";
  return resolve(rel);
}

std::string Installation::displayPath(const fs::path& p) const {
  std::string rel = p.lexically_relative(root_).generic_string();
  // A path outside the root comes back unchanged; displayPathIn depends on this to tell the two
  // cases apart.
  if (rel.empty() || rel.rfind("..", 0) == 0) return p.string();
  for (char& c : rel)
    if (c == '/') c = '\\';
  return "\\Velmarcorine\\" + rel;
}

std::string Installation::locationPath(const fs::path& p) const {
  std::error_code ec;
  fs::path full = p.is_absolute() ? p : fs::absolute(p, ec);
  // If the current directory cannot be determined, the path is used as given.
  if (ec) full = p;
  full = full.lexically_normal();
  // "dir/" normalises to "dir/" with an empty file name: the separator is dropped.
  if (full.filename().empty() && full.has_relative_path()) full = full.parent_path();
  full.make_preferred();
  return full.string();
}

std::string Installation::displayPathIn(const fs::path& p, const fs::path& folder) const {
  const std::string underRoot = displayPath(p);
  // Any change means that the path lies under the root. Otherwise it is shown from the folder's
  // own name: with folder /mnt/out, the file /mnt/out/a.dbf becomes "out\a.dbf".
  if (underRoot != p.string()) return underRoot;
  const fs::path dir = folder.lexically_normal();
  fs::path name = dir.filename();
  if (name.empty()) name = dir.parent_path().filename();  // a folder given with its separator
  std::string rel = p.lexically_normal().lexically_relative(dir).generic_string();
  if (rel.empty() || rel.rfind("..", 0) == 0 || name.empty()) return p.string();
  for (char& c : rel)
    if (c == '/') c = '\\';
  return name.string() + "\\" + rel;
}

std::string Installation::shownIn(const Error& e, const fs::path& folder) const {
  // An error that carries its path is shown through that path; for others the message text has to
  // be searched for the root.
  if (e.hasPath()) return e.shown(displayPathIn(e.path(), folder));
  return shownText(e.what());
}

std::string Installation::shown(const Error& e) const {
  if (e.hasPath()) return e.shown(displayPath(e.path()));
  return shownText(e.what());
}

std::string Installation::shownFailure(const std::exception& e) const {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return shown(*own);
  return shownText(failureText(e));
}

std::string Installation::shownText(std::string message) const {
  const std::string root = root_.string();
  // An empty search string would match at every position.
  if (root.empty()) return message;
  // Where a path in a message ends: a blank, a line break, a quote, or the full-width colon,
  // comma or bracket that follows a path in our messages.
  auto endsAt = [&](std::size_t i) {
    if (i >= message.size()) return true;
    const char c = message[i];
    if (c == ' ' || c == '\n' || c == '"' || c == '\'') return true;
    // Each of these marks is three bytes long in UTF-8, hence the length in compare.
    for (const char* mark : {"：", "，", "（", "）"})
      if (message.compare(i, 3, mark) == 0) return true;
    return false;
  };
  for (std::size_t at = message.find(root); at != std::string::npos;
       at = message.find(root, at + 1)) {
    std::size_t end = at + root.size();
    // The root itself or a path below it, not a longer folder name that begins alike.
    if (!endsAt(end) && message[end] != '/') continue;
    while (!endsAt(end)) ++end;
    const std::string shownPath = displayPath(fs::path(message.substr(at, end - at)));
    message.replace(at, end - at, shownPath);
    // Resumes behind the inserted text so that it is not searched again: 20 characters put in at 5
    // set at to 24, and the loop goes on from 25.
    at += shownPath.size() - 1;
  }
  return message;
}

bool Installation::exists(std::string_view relative) const {
  return io_->exists(resolve(relative));
}

namespace {
fs::path installationLockFile(const fs::path& root) { return root / ".velmarcorine.lck"; }
}  // namespace

InstallationLock::InstallationLock(const fs::path& root, dbf::Io& io) : root_(root), io_(io) {
  std::error_code ec;
  // The folder must exist before a lock file can be made in it. The error code only keeps this
  // call from throwing; the lock attempt below decides.
  fs::create_directories(root, ec);
  std::string whyNot;
  lock_ = io.tryLock(installationLockFile(root), whyNot);
  if (lock_) return;
  // No lock and no reason is taken to mean that another running program holds it; a reason given
  // is passed on to the user.
  if (whyNot.empty())
    throw Error("安装文件夹 " + root.string() + " 已被另一个正在运行的本程序使用，不能再次启动");
  throw Error("安装文件夹 " + root.string() + " 无法使用：" + whyNot);
}

InstallationLock::~InstallationLock() {
  // An exception leaving a destructor would end the program, so failures of the clean-up stop
  // here.
  try {
    dbf::removeOwnLockFiles(io_, root_);
    // Removed while still held: a program starting meanwhile takes the new file instead.
    io_.remove(installationLockFile(root_));
  } catch (const std::exception&) {
    // A lock file left behind does no harm.
  }
}

}  // namespace velm::model
