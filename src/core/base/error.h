#pragma once
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

namespace velm {

// The one error type of the project. Its message is UTF-8 text meant for the user.
//
// An error about a file carries the file's path apart from the words around it, so the
// program can name the file as its users know it ("\Velmarcorine\data\zjj21.dbf 不存在")
// without searching the text for a folder name: what() holds the full path, shown() the
// message with the path given by the caller. Its kind tells a passing failure (a lock held by
// another program, a read refused) from a file that is damaged.
class Error : public std::runtime_error {
 public:
  enum class Kind {
    General,
    Io,         // the system refused a read, write, rename, ...
    Busy,       // another program holds the file
    Malformed,  // the file is not what it claims to be
  };

  explicit Error(const std::string& message, Kind kind = Kind::General)
      : std::runtime_error(message), after_(message), kind_(kind) {}

  // before + path + after, e.g. atPath(p, " 不存在") or atPath(p, "：磁盘已满", Kind::Io, "写入").
  // Without a path (a table made in memory) the words stand alone.
  static Error atPath(const std::filesystem::path& path, const std::string& after,
                      Kind kind = Kind::General, const std::string& before = {}) {
    if (path.empty()) {
      std::string words = before + after;
      if (!words.empty() && words.front() == ' ') words.erase(0, 1);
      return Error(words, kind);
    }
    return Error(before, path, after, kind);
  }

  // The same error naming another file: a failure on a scratch file (a table's new version
  // written beside it) is told to the user as one on the file they know.
  Error naming(const std::filesystem::path& other) const {
    return hasPath() ? Error(before_, other, after_, kind_) : *this;
  }

  Kind kind() const { return kind_; }
  bool hasPath() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  // The message with the file named by shownPath (UTF-8) instead of its full path; the message
  // itself for an error without a path.
  std::string shown(const std::string& shownPath) const {
    return hasPath() ? before_ + shownPath + after_ : std::string(what());
  }

 private:
  Error(const std::string& before, const std::filesystem::path& path, const std::string& after,
        Kind kind)
      : std::runtime_error(before + path.string() + after),
        before_(before),
        after_(after),
        path_(path),
        kind_(kind) {}

  std::string before_, after_;
  std::filesystem::path path_;
  Kind kind_;
};

// The message of a failure that is not one of ours, in the user's words: memory that ran out,
// or a fault of the program named with its English detail. Our own errors give their message.
inline std::string failureText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return "内存不足，操作未能完成";
  const std::string what = e.what();
  if (dynamic_cast<const Error*>(&e)) return what;
  for (char c : what)
    if (static_cast<unsigned char>(c) >= 0x80) return what;  // already in the user's words
  return "程序内部错误，操作未能完成（" + what + "）";
}

}  // namespace velm
