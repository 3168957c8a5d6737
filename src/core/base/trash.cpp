#include "core/base/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace velm::trash {

namespace fs = std::filesystem;

const char* const kNoTrash = "无法移到回收站，被替换的旧文件将直接删除。";

namespace {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
fs::path dataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return {};
  return fs::path(home) / ".local" / "share";
}

bool deviceOf(const fs::path& p, dev_t& dev) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return false;
  dev = st.st_dev;
  return true;
}

// The device of a folder that may not exist yet: that of its nearest existing ancestor.
bool deviceOfFolder(fs::path p, dev_t& dev) {
  while (!p.empty()) {
    if (deviceOf(p, dev)) return true;
    if (p == p.parent_path()) return false;
    p = p.parent_path();
  }
  return false;
}

// A folder of the trash owned by the user and private to it, made (with its parents) when
// missing; a symbolic link or a folder of someone else is refused.
bool privateFolder(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    if (p == p.parent_path() || !privateFolder(p.parent_path())) return false;
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(p.c_str(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode);
}

bool ownedFolder(const fs::path& p) {
  if (!privateFolder(p)) return false;
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// A trash folder is usable once its files/ and info/ are.
bool usableTrash(const fs::path& trash) {
  return ownedFolder(trash) && ownedFolder(trash / "files") && ownedFolder(trash / "info");
}

// The top folder of the mounted volume holding `folder`: the highest ancestor on its device.
fs::path volumeTop(const fs::path& folder, dev_t dev) {
  fs::path top = folder;
  while (top != top.parent_path()) {
    dev_t up;
    if (!deviceOf(top.parent_path(), up) || up != dev) break;
    top = top.parent_path();
  }
  return top;
}

// Where a file goes: the trash folder, and the volume's top for a volume's own trash (whose
// records name paths below it); an empty trash when none can be used.
struct Place {
  fs::path trash, top;
};

Place volumeTrash(const fs::path& top) {
  const std::string uid = std::to_string(::getuid());
  // The shared .Trash counts only as the administrator made it: a real folder with the sticky bit.
  struct stat st;
  const fs::path shared = top / ".Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const fs::path mine = shared / uid;
    if (usableTrash(mine)) return {mine, top};
  }
  const fs::path own = top / (".Trash-" + uid);
  if (usableTrash(own)) return {own, top};
  return {};
}

Place locate(const fs::path& abs) {
  dev_t fileDev, homeDev;
  if (!deviceOf(abs, fileDev)) return {};
  const fs::path data = dataHome();
  if (!data.empty() && deviceOfFolder(data, homeDev) && homeDev == fileDev) {
    const fs::path home = data / "Trash";
    if (usableTrash(home)) return {home, {}};
    return {};
  }
  return volumeTrash(volumeTop(abs.parent_path(), fileDev));
}

fs::path absolutePath(const fs::path& file) {
  std::error_code ec;
  fs::path abs = fs::absolute(file, ec);
  return ec ? fs::path() : abs.lexically_normal();
}

// The original path as the record keeps it: percent-encoded bytes, '/' kept.
std::string encodePath(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string localTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// The name in files/ with its record in info/, claimed by creating the record exclusively: a
// name already taken gets a number before its extension ("zjj21.2.dbf").
int claimName(const fs::path& trash, const fs::path& file, std::string& name) {
  const std::string stem = file.stem().string(), ext = file.extension().string();
  for (int n = 1; n < 10000; ++n) {
    name = n == 1 ? file.filename().string() : stem + "." + std::to_string(n) + ext;
    if (fs::exists(fs::symlink_status(trash / "files" / name))) continue;
    const fs::path info = trash / "info" / (name + ".trashinfo");
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

fs::path trashFor(const fs::path& file) {
  const fs::path abs = absolutePath(file);
  return abs.empty() ? fs::path() : locate(abs).trash;
}

bool moveToTrash(const fs::path& file) {
  const fs::path abs = absolutePath(file);
  if (abs.empty()) return false;
  const Place place = locate(abs);
  if (place.trash.empty()) return false;
  std::string name;
  const int fd = claimName(place.trash, abs, name);
  if (fd < 0) return false;
  const fs::path info = place.trash / "info" / (name + ".trashinfo");
  const std::string original =
      place.top.empty() ? abs.string() : abs.lexically_relative(place.top).string();
  const std::string record =
      "[Trash Info]\nPath=" + encodePath(original) + "\nDeletionDate=" + localTime() + "\n";
  const bool written =
      ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  ::close(fd);
  // A rename only: a file on another volume than its trash is never copied.
  if (!written || ::rename(abs.c_str(), (place.trash / "files" / name).c_str()) != 0) {
    ::unlink(info.c_str());
    return false;
  }
  return true;
}

bool replaceTrashingOld(const fs::path& fresh, const fs::path& target) {
  bool trashed = true;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) trashed = moveToTrash(target);
  // rename() replaces a target that could not go to the trash in one step.
  fs::rename(fresh, target);
  return trashed;
}

}  // namespace velm::trash
